#pragma once

#include <memory>
#include <string>

class Connection;
struct st_mysql;

// Stops the statement a MariaDB or MySQL session is running, the one way the
// server offers: KILL QUERY from a second connection of the same login. The
// session's server, login and id are copied once when it opens, so the kill
// may come from any thread while the session's own thread waits on it.
class MariaDbKiller {
public:
    // Null when `connection` is no open QMYSQL session.
    static std::shared_ptr<const MariaDbKiller> of(const Connection &connection);
    explicit MariaDbKiller(st_mysql *session);
    ~MariaDbKiller();
    MariaDbKiller(const MariaDbKiller &) = delete;
    MariaDbKiller &operator=(const MariaDbKiller &) = delete;

    // Connects (for at most about a second: a server that does not answer
    // at once cannot stop anything either) and sends KILL QUERY. True when
    // the server took it; the statement then ends with an error, or with its
    // result when it was finishing. The session and its transaction stay.
    bool killQuery() const;

private:
    std::string m_host;
    std::string m_user;
    std::string m_password;
    std::string m_socket;
    unsigned int m_port = 0;
    unsigned long long m_sessionId = 0;
    bool m_tls = false;
};
