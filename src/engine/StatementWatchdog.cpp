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
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::uint64_t StatementWatchdog::arm(int socket, Clock::time_point deadline)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        ticket = m_nextTicket++;
        m_watches.emplace(ticket, Watch{socket, deadline, false});
    }
    m_wake.notify_all();
    return ticket;
}

bool StatementWatchdog::disarm(std::uint64_t ticket)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_watches.find(ticket);
    if (found == m_watches.end())
        return false;
    const bool fired = found->second.fired;
    m_watches.erase(found);
    return fired;
}

void StatementWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (auto &[ticket, watch] : m_watches) {
            if (watch.fired)
                continue;
            if (watch.deadline <= now) {
                // The blocked call then sees the connection end and returns.
                ::shutdown(watch.socket, SHUT_RDWR);
                watch.fired = true;
            } else if (watch.deadline < next) {
                next = watch.deadline;
            }
        }
        if (next == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}
