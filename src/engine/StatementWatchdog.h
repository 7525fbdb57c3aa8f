#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

// Ends a statement that outlives its deadline by shutting its connection's
// socket down. A stopped server process still has the kernel answer TCP for
// it, and the server's own statement_timeout runs inside that very process,
// so only the client can give up. The one thread besides the GUI thread: it
// touches nothing but the socket numbers it is handed, under its mutex, so a
// socket is never shut after disarm() has returned.
class StatementWatchdog {
public:
    static StatementWatchdog &instance();
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog &) = delete;
    StatementWatchdog &operator=(const StatementWatchdog &) = delete;

    using Clock = std::chrono::steady_clock;
    // Watches `socket` until disarm(ticket). Returns the ticket.
    std::uint64_t arm(int socket, Clock::time_point deadline);
    // Stops watching; true when the deadline had passed and the socket was shut.
    bool disarm(std::uint64_t ticket);

private:
    StatementWatchdog() = default;
    void run();

    struct Watch {
        int socket;
        Clock::time_point deadline;
        bool fired;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Watch> m_watches;
    std::uint64_t m_nextTicket = 1;
    bool m_stopping = false;
    std::thread m_thread; // started by the first arm()
};
