/*
 * Picks the way new rows enter a table: COPY where it is available, else SqliteInsert when its
 * create() yields one, else a prepared INSERT run through Qt. That last one sends each row within
 * add(), so it never holds rows and flush() has nothing to do. Its failures pass through the
 * connection, which tells a refused row from a lost connection.
 */
#include "engine/BulkInsert.h"

#include <QSqlError>
#include <QSqlQuery>

#include "engine/ColumnList.h"
#include "engine/Connection.h"
#include "engine/PostgresCopy.h"
#include "engine/SqlDialect.h"
#include "engine/SqlFailure.h"
#include "engine/SqliteInsert.h"
#include "engine/StatementCounter.h"
#include "engine/TableSchema.h"

namespace {

// One prepared INSERT run once per row through Qt (ODBC): a driver gains
// nothing from arrays it would take apart again.
class PreparedInsert : public BulkInsert {
public:
    PreparedInsert(Connection &connection, const TableSchema &schema, const QVector<int> &columns)
        : m_connection(connection), m_query(connection.database())
    {
        m_sql = insertSql(connection, schema, columns);
        m_query.setForwardOnly(true);
        if (!m_query.prepare(m_sql))
            fail(0);
    }
    ~PreparedInsert() override { m_query.finish(); }

    void add(const QVariantList &values, qint64 line) override
    {
        StatementCounter::record(m_sql);
        // Binding goes by position, so the values must come in the order of the columns the
        // statement was built with.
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
        // raiseFailure() has to throw, as this function must not return. Its error becomes a
        // refusal carrying the row's line only while the connection lives; a lost connection is
        // passed on unchanged, so it isn't taken for a bad row.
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

QString BulkInsert::insertSql(Connection &connection, const TableSchema &schema, const QVector<int> &columns)
{
    // SQLite's ABORT undoes the refused row only, whatever the table's own
    // ON CONFLICT clause says: the savepoint decides about the rest.
    const bool sqlite = connection.database().driverName() == QStringLiteral("QSQLITE");
    const QString verb = sqlite ? QStringLiteral("INSERT OR ABORT INTO ") : QStringLiteral("INSERT INTO ");
    // An empty column list can't be written as empty parentheses in SQLite or PostgreSQL; this
    // form inserts a row made of defaults.
    if (columns.isEmpty())
        return verb + schema.quotedName + QStringLiteral(" DEFAULT VALUES");
    const ColumnList list(connection, schema);
    QStringList names;
    QStringList parameters;
    // Names and parameters grow in step: columns 2 and 0 give the third column's name and
    // placeholder, then the first's.
    for (const int column : columns) {
        names.append(connection.quoteIdentifier(schema.columns[size_t(column)].name));
        parameters.append(list.parameter(column));
    }
    return verb + schema.quotedName + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + parameters.join(QStringLiteral(", ")) + QLatin1Char(')');
}

std::unique_ptr<BulkInsert> BulkInsert::create(Connection &connection, const TableSchema &schema,
                                               const QVector<int> &columns)
{
    if (PostgresCopy::available(connection))
        return std::make_unique<PostgresCopy>(connection, schema, columns);
    if (auto insert = SqliteInsert::create(connection, schema, columns))
        return insert;
    return std::make_unique<PreparedInsert>(connection, schema, columns);
}
