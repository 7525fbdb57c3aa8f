#include "engine/BulkInsert.h"

#include <QSqlError>
#include <QSqlQuery>

#include "engine/ColumnList.h"
#include "engine/Connection.h"
#include "engine/PostgresCopy.h"
#include "engine/SqlDialect.h"
#include "engine/SqlFailure.h"
#include "engine/StatementCounter.h"
#include "engine/TableSchema.h"

namespace {

// One prepared INSERT run once per row: SQLite steps it in microseconds, and
// an ODBC driver gains nothing from arrays it would take apart again.
class PreparedInsert : public BulkInsert {
public:
    PreparedInsert(Connection &connection, const TableSchema &schema, const QVector<int> &columns)
        : m_connection(connection), m_query(connection.database())
    {
        const ColumnList list(connection, schema);
        QStringList names;
        QStringList parameters;
        for (const int column : columns) {
            names.append(connection.quoteIdentifier(schema.columns[size_t(column)].name));
            parameters.append(list.parameter(column));
        }
        // SQLite's ABORT undoes the refused row only, whatever the table's
        // own ON CONFLICT clause says: the savepoint decides about the rest.
        const bool sqlite = connection.database().driverName() == QStringLiteral("QSQLITE");
        const QString verb = sqlite ? QStringLiteral("INSERT OR ABORT INTO ") : QStringLiteral("INSERT INTO ");
        m_sql = columns.isEmpty() ? QString(verb + schema.quotedName + QStringLiteral(" DEFAULT VALUES"))
                                  : QString(verb + schema.quotedName + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                                            + QStringLiteral(") VALUES (") + parameters.join(QStringLiteral(", "))
                                            + QLatin1Char(')'));
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_sql))
            fail(0);
    }
    ~PreparedInsert() override { m_query.finish(); }

    void add(const QVariantList &values, qint64 line) override
    {
        StatementCounter::record(m_sql);
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            fail(line);
    }
    void flush() override {}
    bool holding() const override { return false; }

private:
    [[noreturn]] void fail(qint64 line)
    {
        const QSqlError error = m_query.lastError();
        m_query.finish();
        try {
            m_connection.raiseFailure({}, error, false);
        } catch (const EDatabaseError &refused) {
            if (m_connection.isLost())
                throw;
            throw EBulkRefused(refused.Message(), line);
        }
    }

    Connection &m_connection;
    QSqlQuery m_query;
    QString m_sql;
};

} // namespace

std::unique_ptr<BulkInsert> BulkInsert::create(Connection &connection, const TableSchema &schema,
                                               const QVector<int> &columns)
{
    if (PostgresCopy::available(connection))
        return std::make_unique<PostgresCopy>(connection, schema, columns);
    return std::make_unique<PreparedInsert>(connection, schema, columns);
}
