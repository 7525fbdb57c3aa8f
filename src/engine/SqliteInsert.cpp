/*
 * Writes rows through one prepared statement: create prepares it, add binds, steps and resets it
 * once per row, and the destructor finalizes it. Errors from preparing and stepping meet in fail,
 * which throws. No row is buffered, so a refused one is known before add returns.
 */
#include "engine/SqliteInsert.h"

#include <QSqlError>
#include <sqlite3.h>

#include "engine/Connection.h"
#include "engine/SqliteBind.h"
#include "engine/SqliteSetup.h"
#include "engine/StatementCounter.h"
#include "engine/TableSchema.h"

std::unique_ptr<BulkInsert> SqliteInsert::create(Connection &connection, const TableSchema &schema,
                                                 const QVector<int> &columns)
{
    sqlite3 *db = SqliteSetup::handleOf(connection);
    if (!db)
        return nullptr;
    connection.checkUsable();
    QString text = insertSql(connection, schema, columns);
    sqlite3_stmt *statement = nullptr;
    const int code = sqlite3_prepare16_v2(db, text.utf16(), int(text.size() * sizeof(char16_t)), &statement, nullptr);
    // The object owns the statement before the code is looked at, so a throw from fail still
    // finalizes it. After a failed prepare the statement is null, which SQLite's reset and
    // finalize accept.
    std::unique_ptr<SqliteInsert> insert(new SqliteInsert(connection, db, statement, std::move(text)));
    if (code != SQLITE_OK)
        insert->fail(code, 0);
    return insert;
}

SqliteInsert::SqliteInsert(Connection &connection, sqlite3 *db, sqlite3_stmt *statement, QString sql)
    : m_connection(connection), m_db(db), m_statement(statement), m_sql(std::move(sql))
{
}

SqliteInsert::~SqliteInsert()
{
    sqlite3_finalize(m_statement);
}

void SqliteInsert::add(const QVariantList &values, qint64 line)
{
    StatementCounter::record(m_sql);
    // Parameters count from 1, so value 0 binds to parameter 1. A reset keeps old bindings, which
    // is why a null is bound explicitly rather than skipped.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        // QSQLITE binds a null text or byte array as NULL.
        const bool nullText =
            (value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull())
            || (value.typeId() == QMetaType::QByteArray && static_cast<const QByteArray *>(value.constData())->isNull());
        if (nullText)
            sqlite3_bind_null(m_statement, i + 1);
        else
            SqliteBind::bind(m_statement, i + 1, value);
    }
    const int code = sqlite3_step(m_statement);
    if (code != SQLITE_DONE && code != SQLITE_ROW)
        fail(code, line);
    sqlite3_reset(m_statement);
}

void SqliteInsert::fail(int code, qint64 line)
{
    // The message is copied before the reset, since a later call on the handle may replace it.
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(m_db)), QSqlError::StatementError,
                          QString::number(code));
    sqlite3_reset(m_statement);
    try {
        m_connection.raiseFailure({}, error, false);
    } catch (const EDatabaseError &refused) {
        // A lost connection keeps its own exception; other refusals gain the row's line.
        if (m_connection.isLost())
            throw;
        throw EBulkRefused(refused.Message(), line);
    }
}
