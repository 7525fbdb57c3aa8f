#include "engine/RowStream.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include "engine/Connection.h"
#include "engine/PostgresHandle.h"
#include "engine/StatementCounter.h"

namespace {

bool isPostgres(const Connection &connection)
{
    return connection.database().driverName() == QStringLiteral("QPSQL");
}

} // namespace

RowStream::RowStream(Connection &connection, const QString &sql, const QVariantList &values, const QString &what)
    : m_connection(connection), m_what(what), m_query(connection.database())
{
    m_connection.checkUsable();
    setStatementLimit(true);
    StatementCounter::record(sql);
    m_query.setForwardOnly(true);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ran = false;
    if (values.isEmpty()) {
        ran = m_query.exec(sql);
    } else {
        ran = m_query.prepare(sql);
        for (int i = 0; ran && i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        ran = ran && m_query.exec();
    }
    if (!ran) {
        const QSqlError error = m_query.lastError();
        m_query.finish();
        setStatementLimit(false);
        m_connection.raiseFailure(m_what, error, false);
    }
    m_columns = m_query.record().count();
}

RowStream::~RowStream()
{
    // Left before its end (a cancel, a failure on the way): the server stops
    // sending, or finishing would read every row that is left.
    if (!m_ended && m_query.isActive())
        PostgresHandle::cancelRunning(m_connection);
    m_query.finish();
    try {
        setStatementLimit(false);
    } catch (...) {
        // A connection that broke meanwhile has no limit left to restore.
    }
}

bool RowStream::next(QVariantList &row)
{
    if (!m_query.next()) {
        m_ended = true;
        if (m_query.lastError().isValid()) {
            const QSqlError error = m_query.lastError();
            m_query.finish();
            m_connection.raiseFailure(m_what, error, false);
        }
        return false;
    }
    row.resize(m_columns);
    for (int i = 0; i < m_columns; ++i) {
        const QVariant value = m_query.value(i);
        row[i] = value.isNull() ? QVariant() : value;
    }
    return true;
}

void RowStream::setStatementLimit(bool lifted)
{
    // PostgreSQL's statement_timeout counts the whole time the rows are being
    // sent; the session's own limit is restored afterwards.
    if (!isPostgres(m_connection) || lifted == m_limitLifted)
        return;
    if (lifted) {
        m_savedLimit = m_connection.select(QStringLiteral("SELECT current_setting('statement_timeout')"))
                           .value(0)
                           .value(0)
                           .toString();
        m_connection.execute(QStringLiteral("SELECT set_config('statement_timeout', '0', false)"));
    } else {
        m_connection.execute(QStringLiteral("SELECT set_config('statement_timeout', ?, false)"), {m_savedLimit});
    }
    m_limitLifted = lifted;
}
