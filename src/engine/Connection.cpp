#include "engine/Connection.h"

#include <QAtomicInt>
#include <utility>

#include "engine/SqlDialect.h"
#include "engine/Statement.h"
#include "platform/Exceptions.h"

Connection::Connection(QString aliasName, QString connectionName, std::unique_ptr<SqlDialect> dialect)
    : m_aliasName(std::move(aliasName)), m_connectionName(std::move(connectionName)),
      m_dialect(std::move(dialect))
{
}

Connection::~Connection()
{
    for (auto &statement : m_savepointStatements)
        statement.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_inTransaction && !m_beginPending) {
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
    if (m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションはすでに開始されています"));
    if (m_dialect->defersBegin()) {
        m_pendingLevel = level;
        m_beginPending = true;
    } else {
        m_dialect->begin(*this, level);
    }
    m_inTransaction = true;
}

void Connection::beforeWrite()
{
    if (!m_inTransaction || !m_beginPending)
        return;
    m_dialect->begin(*this, m_pendingLevel);
    m_beginPending = false;
}

void Connection::commit()
{
    if (!m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションが開始されていません"));
    if (std::exchange(m_beginPending, false)) {
        m_inTransaction = false; // nothing was written: nothing to send
        return;
    }
    try {
        m_dialect->commit(*this);
    } catch (const EDatabaseError &error) {
        m_inTransaction = m_dialect->transactionSurvivedFailedCommit(*this);
        if (m_inTransaction)
            throw;
        throw EDatabaseError(error.Message() + QLatin1Char('\n')
                             + QString::fromUtf8("トランザクションは終了しました。変更は保存されませんでした。"));
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    if (!m_inTransaction)
        throw EDatabaseError(QString::fromUtf8("トランザクションが開始されていません"));
    if (std::exchange(m_beginPending, false)) {
        m_inTransaction = false;
        return;
    }
    m_dialect->rollback(*this);
    m_inTransaction = false;
}

Statement &Connection::savepointStatement(SavepointStep step)
{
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
        savepointStatement(Release).run({}, {});
    } catch (const Exception &) {
    }
}
