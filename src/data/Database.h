#pragma once

#include <QString>
#include <memory>

class Connection; // engine

enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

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

    Connection &connection() const { return *m_connection; }

private:
    std::unique_ptr<Connection> m_connection;
    TTransIsolation m_isolation = tiReadCommitted;
};
