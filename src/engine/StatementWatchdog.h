#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Ends a statement that outlives its deadline. Where the engine can stop a
// statement from outside (MariaDB's KILL QUERY from a second connection) that
// is tried first and the session goes on; when it cannot, fails, or the
// statement still runs a grace period later, the connection's socket is shut
// down. A stopped server process still has the kernel answer TCP for it, and
// the server's own statement_timeout runs inside that very process, so only
// the client can give up. The one thread besides the GUI thread: it touches
// nothing but what it is handed, and shuts a socket only under its mutex, so
// never after end() has returned.
class StatementWatchdog {
public:
    static StatementWatchdog &instance();
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog &) = delete;
    StatementWatchdog &operator=(const StatementWatchdog &) = delete;

    using Clock = std::chrono::steady_clock;
    // Asks the engine to stop the statement; true when it took the request.
    // Runs on the watchdog's thread, so it must hold its own copies of what
    // it needs.
    using Interrupt = std::function<bool()>;
    // How long a stopped statement may take to end before the socket is shut.
    static constexpr std::chrono::milliseconds grace{2000};

    // Watches `socket` until end(ticket) or disarm(ticket). Returns the ticket.
    std::uint64_t arm(int socket, Clock::time_point deadline, Interrupt interrupt = {});
    enum class Ending { InTime, Interrupted, Shut };
    // Stops watching and tells what the deadline did. Waits for an interrupt
    // under way, so it never reaches a later statement.
    Ending end(std::uint64_t ticket);
    // Stops watching; true when the deadline had passed and the socket was shut.
    bool disarm(std::uint64_t ticket) { return end(ticket) == Ending::Shut; }

private:
    StatementWatchdog() = default;
    void run();

    struct Watch {
        int socket;
        Clock::time_point deadline;
        Interrupt interrupt;
        Ending ending;
        bool interrupting;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_interrupted;
    std::map<std::uint64_t, Watch> m_watches;
    std::uint64_t m_nextTicket = 1;
    bool m_stopping = false;
    std::thread m_thread; // started by the first arm()
};
