#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "engine/Isolation.h"

class Connection; // engine

using TTransIsolation = Isolation;
inline constexpr TTransIsolation tiDirtyRead = Isolation::DirtyRead;
inline constexpr TTransIsolation tiReadCommitted = Isolation::ReadCommitted;
inline constexpr TTransIsolation tiRepeatableRead = Isolation::RepeatableRead;

// An open database of the session, named by its alias. Owned by the Session;
// lives until the program ends.
class Database {
public:
    explicit Database(std::unique_ptr<Connection> connection);
    ~Database();

    QString DatabaseName() const;
    TTransIsolation TransIsolation() const { return m_isolation; }
    void setTransIsolation(TTransIsolation level) { m_isolation = level; }

    // Each raises EDatabaseError with the engine's message when refused.
    // A refused Commit leaves the transaction running where the engine allows it;
    // where the engine ended it anyway the message says the changes were lost.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The connection broke: the transaction is gone, every statement fails
    // until the session connects again.
    bool ConnectionLost() const;
    // Takes a fresh connection in place of a lost one. The old one is kept for
    // tables still open on it: their statements fail at once as lost.
    void reconnect(std::unique_ptr<Connection> connection);

    Connection &connection() const { return *m_connection; }

private:
    std::unique_ptr<Connection> m_connection;
    std::vector<std::unique_ptr<Connection>> m_retired;
    TTransIsolation m_isolation = tiReadCommitted;
};
