#include "engine/Statement.h"

#include <QSqlError>
#include <QSqlRecord>

#include "engine/Connection.h"
#include "engine/SqlDialect.h"
#include "engine/SqlFailure.h"
#include "engine/StatementCounter.h"
#include "platform/WaitCursor.h"
#include "engine/StatementWatchdog.h"

namespace {

// Watches the connection's socket for the length of one run.
class DeadlineWatch {
public:
    DeadlineWatch(int socket, StatementWatchdog::Interrupt interrupt)
    {
        if (socket >= 0)
            m_ticket = StatementWatchdog::instance().arm(
                socket, StatementWatchdog::Clock::now() + Connection::statementDeadline(), std::move(interrupt));
    }
    ~DeadlineWatch() { ending(); }
    // Ends the watch: whether the deadline stopped the statement or shut the socket.
    StatementWatchdog::Ending ending()
    {
        if (m_ticket != 0)
            m_ending = StatementWatchdog::instance().end(std::exchange(m_ticket, 0));
        return m_ending;
    }

private:
    std::uint64_t m_ticket = 0;
    StatementWatchdog::Ending m_ending = StatementWatchdog::Ending::InTime;
};

} // namespace

Statement::Statement(Connection &connection, QString sql, bool alwaysPrepare)
    : m_connection(&connection), m_sql(std::move(sql)), m_query(connection.database()),
      m_alwaysPrepare(alwaysPrepare)
{
    m_query.setForwardOnly(true);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

Statement::~Statement()
{
    m_query.finish();
}

QList<QVariantList> Statement::run(const QVariantList &values, const QString &what, qint64 maxRows,
                                   qint64 skipRows)
{
    m_connection->checkUsable();
    StatementCounter::record(m_sql);
    // Whatever handler sent it, the user sees that the program waits.
    const WaitCursor wait;
    DeadlineWatch watch(m_connection->socket(), m_connection->dialect().deadlineInterrupt(*m_connection));
    auto failed = [&](const QSqlError &error) {
        const StatementWatchdog::Ending ending = watch.ending();
        m_query.finish();
        if (ending == StatementWatchdog::Ending::Interrupted)
            m_connection->raiseOverdue(what, error);
        m_connection->raiseFailure(what, error, ending == StatementWatchdog::Ending::Shut);
    };
    bool ran = false;
    if (values.isEmpty() && !m_alwaysPrepare) {
        // Transaction control cannot be prepared on PostgreSQL (PREPARE BEGIN
        // is a syntax error), and a statement without values gains nothing.
        ran = m_query.exec(m_sql);
    } else {
        if (!m_prepared) {
            if (!m_query.prepare(m_sql))
                failed(m_query.lastError());
            m_prepared = true;
        }
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        ran = m_query.exec();
    }
    if (!ran)
        failed(m_query.lastError());

    QList<QVariantList> rows;
    if (m_query.isSelect()) {
        const int columns = m_query.record().count();
        while ((maxRows < 0 || rows.size() < maxRows) && m_query.next()) {
            if (skipRows > 0) {
                --skipRows;
                continue;
            }
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(m_query.isNull(c) ? QVariant() : m_query.value(c));
            rows.append(std::move(row));
        }
        // A failure while stepping (a constraint met by RETURNING, a busy file)
        // shows here rather than in exec().
        if (m_query.lastError().isValid())
            failed(m_query.lastError());
    }
    m_rowsAffected = m_query.numRowsAffected();
    m_query.finish();
    // Should the deadline have shut the socket just as the answer came, the
    // rows are whole and the next statement finds the connection broken.
    return rows;
}
