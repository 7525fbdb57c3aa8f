#include "engine/Statement.h"

#include <QSqlError>
#include <QSqlRecord>

#include "engine/Connection.h"
#include "engine/SqlFailure.h"
#include "engine/StatementCounter.h"
#include "platform/WaitCursor.h"

Statement::Statement(const Connection &connection, QString sql, bool alwaysPrepare)
    : m_sql(std::move(sql)), m_query(connection.database()), m_alwaysPrepare(alwaysPrepare)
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
    StatementCounter::record(m_sql);
    // Whatever handler sent it, the user sees that the program waits.
    const WaitCursor wait;
    bool ran = false;
    if (values.isEmpty() && !m_alwaysPrepare) {
        // Transaction control cannot be prepared on PostgreSQL (PREPARE BEGIN
        // is a syntax error), and a statement without values gains nothing.
        ran = m_query.exec(m_sql);
    } else {
        if (!m_prepared) {
            if (!m_query.prepare(m_sql))
                raiseSqlError(what, m_query.lastError());
            m_prepared = true;
        }
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        ran = m_query.exec();
    }
    if (!ran) {
        const QSqlError error = m_query.lastError();
        m_query.finish();
        raiseSqlError(what, error);
    }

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
        if (m_query.lastError().isValid()) {
            const QSqlError error = m_query.lastError();
            m_query.finish();
            raiseSqlError(what, error);
        }
    }
    m_rowsAffected = m_query.numRowsAffected();
    m_query.finish();
    return rows;
}
