/*
 * Keeps watched sockets in a map by ticket, while one thread sleeps until the nearest deadline.
 * arm() adds an entry and wakes the thread; run() tries the entry's interrupt first, if it has
 * one, and shuts the socket when that fails or the grace runs out too; end() removes the entry and
 * reports how far this went. They share the map under m_mutex, which run() gives up only while
 * waiting or calling an interrupt.
 */
#include "engine/StatementWatchdog.h"

#include <sys/socket.h>

StatementWatchdog &StatementWatchdog::instance()
{
    static StatementWatchdog watchdog;
    return watchdog;
}

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the notify cannot fall between run()'s test of the flag and its
        // wait, which would leave join() blocked.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::uint64_t StatementWatchdog::arm(int socket, Clock::time_point deadline, Interrupt interrupt)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        ticket = m_nextTicket++;
        m_watches.emplace(ticket, Watch{socket, deadline, std::move(interrupt), Ending::InTime, false});
    }
    m_wake.notify_all();
    return ticket;
}

StatementWatchdog::Ending StatementWatchdog::end(std::uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    auto found = m_watches.find(ticket);
    if (found == m_watches.end())
        return Ending::InTime;
    m_interrupted.wait(lock, [&] {
        found = m_watches.find(ticket);
        return !found->second.interrupting;
    });
    const Ending ending = found->second.ending;
    m_watches.erase(found);
    return ending;
}

void StatementWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (auto &[ticket, watch] : m_watches) {
            if (watch.ending == Ending::Shut)
                continue;
            if (watch.deadline > now) {
                next = std::min(next, watch.deadline);
                continue;
            }
            if (watch.ending == Ending::InTime && watch.interrupt) {
                // Asked without the mutex: end() of other watches goes on
                // meanwhile, and this one's end() waits for the answer.
                watch.interrupting = true;
                const Interrupt interrupt = watch.interrupt;
                const std::uint64_t id = ticket;
                lock.unlock();
                const bool stopped = interrupt();
                lock.lock();
                // Looked up again by id: other entries may have come and gone meanwhile, but end()
                // does not erase this one while interrupting is set.
                Watch &same = m_watches.at(id);
                same.interrupting = false;
                same.ending = Ending::Interrupted;
                // Answered at 10 s, the watch is due again at 12 s; its ending is then no longer
                // InTime, so the socket is shut without a second interrupt.
                same.deadline = Clock::now() + grace;
                if (!stopped) {
                    ::shutdown(same.socket, SHUT_RDWR);
                    same.ending = Ending::Shut;
                }
                m_interrupted.notify_all();
                next = Clock::now(); // the map may have changed: look again
                break;
            }
            // The blocked call then sees the connection end and returns.
            ::shutdown(watch.socket, SHUT_RDWR);
            watch.ending = Ending::Shut;
        }
        // No deadline is pending: sleep until arm() or the destructor notifies.
        if (next == Clock::time_point::max())
            m_wake.wait(lock);
        else if (next > Clock::now())
            m_wake.wait_until(lock, next);
    }
}
