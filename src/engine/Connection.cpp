/*
 * Tracks the state of a transaction and of the connection under it, leaving what is
 * engine-specific to the dialect. Callers see m_inTransaction; m_beginPending means the engine has
 * not heard of the transaction yet; m_lost is set by markLost() and never cleared. Failed
 * statements become exceptions in raiseFailure() or raiseOverdue(), and when the connection itself
 * is gone they pass through markLost(), which ends the transaction too. A write calls
 * beforeWrite() before setting its savepoint, while commit() and rollback() send nothing as long
 * as BEGIN is pending.
 */
#include "engine/Connection.h"

#include <QAtomicInt>
#include <utility>

#include "engine/ConnectionLost.h"
#include "engine/SqlDialect.h"
#include "engine/SqlFailure.h"
#include "engine/Statement.h"
#include "platform/Exceptions.h"

namespace {

// The server gives up on a statement after 30 s (statement_timeout) and on a
// lock after 5 s (lock_timeout); the client waits a little longer.
std::chrono::milliseconds deadline{35000};

QString notSaved()
{
    return QString::fromUtf8("トランザクションは終了しました。変更は保存されませんでした。");
}

// The connection broke with COMMIT sent and unanswered: the server may have
// carried it out (a frozen one does when it runs again), or not.
QString outcomeUnknown()
{
    return QString::fromUtf8("コミットの結果を確認できませんでした。変更が保存されたかどうかは、データベースを開き直して確かめてください。");
}

} // namespace

Connection::Connection(QString aliasName, QString connectionName, std::unique_ptr<SqlDialect> dialect)
    : m_aliasName(std::move(aliasName)), m_connectionName(std::move(connectionName)),
      m_dialect(std::move(dialect))
{
}

Connection::~Connection()
{
    // The kept statements belong to this connection, so they must go before removeDatabase()
    // below.
    for (auto &statement : m_savepointStatements)
        statement.reset();
    {
        // The inner block ends the life of db: Qt requires that no QSqlDatabase copy is still in
        // use when removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_inTransaction && !m_beginPending && !m_lost) {
                try {
                    m_dialect->rollback(*this);
                } catch (const Exception &) {
                    // The connection closes anyway, which ends the transaction.
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString Connection::uniqueConnectionName()
{
    // Atomic, so two threads opening connections at once still get different names; the first is
    // quorvel-1.
    static QAtomicInt counter;
    return QStringLiteral("quorvel-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString Connection::quoteIdentifier(const QString &identifier) const
{
    return m_dialect->quoteIdentifier(identifier);
}

void Connection::execute(const QString &sql, const QVariantList &values, const QString &what)
{
    // The statement lives only for this call, so nothing of it is left when the connection is
    // destroyed.
    Statement statement(*this, sql);
    statement.run(values, what);
}

QList<QVariantList> Connection::select(const QString &sql, const QVariantList &values, const QString &what)
{
    Statement statement(*this, sql);
    return statement.run(values, what);
}

QStringList Connection::tableNames(bool systemTables)
{
    return m_dialect->tableNames(*this, systemTables);
}

TableSchema Connection::describeTable(const QString &tableName)
{
    return m_dialect->describeTable(*this, tableName);
}

void Connection::startTransaction(Isolation level)
{
    checkUsable();
    if (m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションはすでに開始されています"));
    if (m_dialect->defersBegin()) {
        m_pendingLevel = level;
        m_beginPending = true;
    } else {
        m_dialect->begin(*this, level);
    }
    // Set last: when begin() throws, no transaction counts as running.
    m_inTransaction = true;
}

void Connection::beforeWrite()
{
    if (!m_inTransaction || !m_beginPending)
        return;
    checkSameDatabase();
    m_dialect->begin(*this, m_pendingLevel);
    // Cleared only once BEGIN went through, so after a refused one the next write tries again.
    m_beginPending = false;
}

void Connection::commit()
{
    if (m_lost)
        throw EConnectionLost(lostMessage() + (m_transactionLost ? QLatin1Char('\n') + notSaved() : QString()));
    if (!m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションが開始されていません"));
    if (std::exchange(m_beginPending, false)) {
        m_inTransaction = false; // nothing was written: nothing to send
        return;
    }
    checkSameDatabase();
    // Tells the two outcomes of a lost connection apart: before COMMIT went out the changes are
    // surely not saved, afterwards nobody knows. It is set ahead of the call because the call may
    // throw with COMMIT already on its way.
    bool sent = false;
    try {
        m_dialect->checkBeforeCommit(*this);
        sent = true;
        m_dialect->commit(*this);
    } catch (const EConnectionLost &error) {
        m_inTransaction = false;
        throw EConnectionLost(error.Message() + QLatin1Char('\n') + (sent ? outcomeUnknown() : notSaved()));
    } catch (const EDatabaseError &error) {
        // EConnectionLost derives from EDatabaseError and is caught above, so the connection still
        // works here and the dialect can tell whether the transaction is open. If it is, the error
        // goes on unchanged and the caller may still roll back.
        m_inTransaction = m_dialect->transactionSurvivedFailedCommit(*this);
        if (m_inTransaction)
            throw;
        throw EDatabaseError(error.Message() + QLatin1Char('\n') + notSaved());
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    checkUsable();
    if (!m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションが開始されていません"));
    if (std::exchange(m_beginPending, false)) {
        m_inTransaction = false;
        return;
    }
    m_dialect->rollback(*this);
    m_inTransaction = false;
}

void Connection::setStatementDeadline(std::chrono::milliseconds value)
{
    // One value for the whole process: it applies to every connection, not just to one.
    deadline = value;
}

std::chrono::milliseconds Connection::statementDeadline()
{
    return deadline;
}

QString Connection::lostMessage() const
{
    QString text = QString::fromUtf8("データベース '%1' への接続が切れました").arg(m_aliasName);
    if (!m_lostReason.isEmpty())
        text += QLatin1Char('\n') + m_lostReason;
    return text;
}

void Connection::checkUsable() const
{
    if (m_lost)
        throw EConnectionLost(lostMessage());
}

void Connection::raiseFailure(const QString &what, const QSqlError &error, bool deadlinePassed)
{
    // An ordinary SQL error leaves here, with the connection still usable. A passed deadline skips
    // the question to the dialect and always counts as a loss.
    if (!deadlinePassed && !m_dialect->connectionBroken(*this, error))
        raiseSqlError(what, error);
    QString reason = engineMessage(error);
    if (deadlinePassed)
        reason = reason.isEmpty() ? overdueText() : overdueText() + QLatin1Char('\n') + reason;
    // Must come before lostMessage(), which reads the reason stored here.
    markLost(reason);
    throw EConnectionLost(what.isEmpty() ? lostMessage() : what + QLatin1Char('\n') + lostMessage());
}

QString Connection::overdueText()
{
    // Dividing as double keeps fractions: 35000 ms reads as 35, 1500 ms as 1.5.
    return QString::fromUtf8("サーバーが %1 秒以内に応答しませんでした")
        .arg(QString::number(double(deadline.count()) / 1000.0));
}

void Connection::raiseOverdue(const QString &what, const QSqlError &error)
{
    // Passing true makes raiseFailure() mark the connection lost without asking the dialect again.
    if (m_dialect->connectionBroken(*this, error))
        raiseFailure(what, error, true);
    const QString engine = engineMessage(error);
    const QString reason = engine.isEmpty() ? overdueText() : overdueText() + QLatin1Char('\n') + engine;
    throw EDatabaseError(what.isEmpty() ? reason : what + QLatin1Char('\n') + reason);
}

void Connection::markLost(const QString &reason)
{
    m_lost = true;
    m_lostReason = reason;
    // Worked out before the flags are cleared below. A transaction whose BEGIN was never sent has
    // written nothing, so it does not count, and commit() then leaves out the line about unsaved
    // changes.
    m_transactionLost = m_inTransaction && !m_beginPending;
    m_inTransaction = false;
    m_beginPending = false;
}

void Connection::checkSameDatabase()
{
    const QString replaced = m_dialect->replacedDatabase(*this);
    if (replaced.isEmpty())
        return;
    // What the transaction wrote went to a file that is no longer the
    // alias's: undo it there, and count the connection as lost, so the next
    // use connects to whatever the path holds now.
    if (m_inTransaction && !m_beginPending) {
        // The rollback has to precede markLost(), since a lost connection refuses further
        // statements.
        try {
            m_dialect->rollback(*this);
        } catch (const Exception &) {
            // The connection is given up either way.
        }
    }
    markLost(replaced);
    throw EConnectionLost(replaced);
}

int Connection::socket() const
{
    return m_dialect->socket(*this);
}

Statement &Connection::savepointStatement(SavepointStep step)
{
    // Built at first use and owned by the array; the returned reference is good until the
    // connection is destroyed. The step is the index both here and in the SQL list, so the enum,
    // the list and the array's size must change together.
    auto &statement = m_savepointStatements[size_t(step)];
    if (!statement) {
        static const char *const sql[] = {"SAVEPOINT quorvel_post", "RELEASE SAVEPOINT quorvel_post",
                                          "ROLLBACK TO SAVEPOINT quorvel_post"};
        statement = std::make_unique<Statement>(*this, QLatin1String(sql[step]), m_dialect->preparesAnyStatement());
    }
    return *statement;
}

bool Connection::beginSavepoint()
{
    if (!m_inTransaction || !m_dialect->supportsSavepoints())
        return false;
    savepointStatement(Begin).run({}, QString::fromUtf8("セーブポイントを設定できません"));
    return true;
}

void Connection::releaseSavepoint()
{
    savepointStatement(Release).run({}, QString::fromUtf8("セーブポイントを解放できません"));
}

void Connection::rollbackSavepoint()
{
    // Called while another error is on its way: that error is the one to show.
    try {
        savepointStatement(RollbackTo).run({}, {});
        // ROLLBACK TO undoes the work but keeps the savepoint itself; without the release one
        // would be left behind after each failed post.
        savepointStatement(Release).run({}, {});
    } catch (const Exception &) {
    }
}

bool Connection::beginLongSavepoint()
{
    if (!transactionBegun() || !m_dialect->supportsSavepoints())
        return false;
    // A name of its own keeps this savepoint apart from quorvel_post, which may be set and
    // released while this one stands.
    execute(QStringLiteral("SAVEPOINT quorvel_long"), {}, QString::fromUtf8("セーブポイントを設定できません"));
    return true;
}

void Connection::releaseLongSavepoint()
{
    execute(QStringLiteral("RELEASE SAVEPOINT quorvel_long"), {}, QString::fromUtf8("セーブポイントを解放できません"));
}

void Connection::undoLongSavepoint()
{
    // Called while another error is on its way: that error is the one to show.
    if (m_lost)
        return;
    try {
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT quorvel_long"));
        execute(QStringLiteral("RELEASE SAVEPOINT quorvel_long"));
    } catch (const Exception &) {
    }
}
