#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <chrono>
#include <memory>

#include "engine/Isolation.h"
#include "engine/TableSchema.h"

class QSqlError;
class SqlDialect;
class Statement;

// One open Qt SQL connection under a name of its own, and the dialect that
// speaks to its engine. Removes the Qt connection when destroyed: every
// Statement made on it must be gone by then.
class Connection {
public:
    Connection(QString aliasName, QString connectionName, std::unique_ptr<SqlDialect> dialect);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // A connection name no other connection of the process uses.
    static QString uniqueConnectionName();

    const QString &aliasName() const { return m_aliasName; }
    QSqlDatabase database() const;
    SqlDialect &dialect() const { return *m_dialect; }

    QString quoteIdentifier(const QString &identifier) const;

    // One-off statements (catalog queries, transaction control). Values are bound.
    void execute(const QString &sql, const QVariantList &values = {}, const QString &what = {});
    QList<QVariantList> select(const QString &sql, const QVariantList &values = {}, const QString &what = {});

    QStringList tableNames(bool systemTables);
    // Raises EDatabaseError when there is no such table.
    TableSchema describeTable(const QString &tableName);

    // Each raises EDatabaseError when the engine refuses. After a refused commit
    // inTransaction() says whether the engine kept the transaction; when it did
    // not, the message says that the changes were not saved. A connection lost
    // once COMMIT was sent, before its answer came, says that whether they were
    // saved is unknown (a frozen server carries COMMIT out when it runs again).
    // Where the dialect defers BEGIN, the transaction runs (inTransaction() is
    // true) from startTransaction() on, but the engine hears of it only at the
    // first write.
    void startTransaction(Isolation level);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // Called before every write: sends a deferred BEGIN. Before it, and
    // before a commit, raises EConnectionLost when the database is no longer
    // the alias's (SqlDialect::replacedDatabase); the connection is then lost.
    void beforeWrite();

    // How long one statement may take before the connection counts as lost:
    // a little above the server-side limits the dialect sets. Tests shorten it.
    static void setStatementDeadline(std::chrono::milliseconds deadline);
    static std::chrono::milliseconds statementDeadline();

    // A lost connection (the server went away, or a statement outlived its
    // deadline) stays lost: its transaction is gone, every further statement
    // raises EConnectionLost, and the session connects again in its place.
    bool isLost() const { return m_lost; }
    // Raises EConnectionLost when the connection is lost.
    void checkUsable() const;
    // Turns a failed statement into the program's error: EConnectionLost when
    // the connection broke (or the deadline shut it), EDatabaseError otherwise.
    [[noreturn]] void raiseFailure(const QString &what, const QSqlError &error, bool deadlinePassed);
    // A statement the deadline stopped while the session went on: its
    // failure, saying it outlived the deadline; the connection stays usable.
    [[noreturn]] void raiseOverdue(const QString &what, const QSqlError &error);
    // The socket a statement's deadline shuts down; -1 when the engine has none.
    int socket() const;

    // Runs `work` so that a failure undoes only what `work` did: inside a
    // savepoint while a transaction runs (PostgreSQL aborts the whole
    // transaction after a failed statement otherwise).
    template <class Work> void inSavepoint(Work &&work)
    {
        beforeWrite();
        const bool guarded = beginSavepoint();
        try {
            work();
        } catch (...) {
            if (guarded)
                rollbackSavepoint();
            throw;
        }
        if (guarded)
            releaseSavepoint();
    }

    // Whether the engine has heard of the transaction (a deferred BEGIN
    // has been sent), so a savepoint can be set in it.
    bool transactionBegun() const { return m_inTransaction && !m_beginPending && !m_lost; }
    // Runs a long statement's `work` inside a savepoint of its own while a
    // transaction has begun, without beginning a deferred one (a read
    // needs none): a failure or a cancel rolls back to it, and the
    // transaction with everything posted in it stays.
    template <class Work> void inLongSavepoint(Work &&work)
    {
        const bool guarded = beginLongSavepoint();
        try {
            work();
        } catch (...) {
            if (guarded)
                undoLongSavepoint();
            throw;
        }
        if (guarded)
            releaseLongSavepoint();
    }

private:
    bool beginLongSavepoint();
    void releaseLongSavepoint();
    void undoLongSavepoint();
    bool beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();
    enum SavepointStep { Begin, Release, RollbackTo };
    Statement &savepointStatement(SavepointStep step);
    QString lostMessage() const;
    static QString overdueText();
    void markLost(const QString &reason);
    void checkSameDatabase();

    QString m_aliasName;
    QString m_connectionName;
    std::unique_ptr<SqlDialect> m_dialect;
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_transactionLost = false;
    QString m_lostReason;
    // startTransaction() has run but BEGIN has not been sent yet.
    bool m_beginPending = false;
    Isolation m_pendingLevel = Isolation::ReadCommitted;
    // Every post runs these; kept ready rather than built each time.
    std::array<std::unique_ptr<Statement>, 3> m_savepointStatements;
};
