#pragma once

#include <QString>
#include <QVector>

#include "engine/BulkInsert.h"

class Connection;
struct TableSchema;
struct sqlite3;
struct sqlite3_stmt;

// SQLite's fast path: one INSERT OR ABORT prepared on the connection's own
// sqlite3* and stepped once per row, without Qt SQL's work per execution.
// Values bind as QSQLITE binds them.
class SqliteInsert : public BulkInsert {
public:
    // Null when the connection has no sqlite3 handle of its own (ODBC).
    static std::unique_ptr<BulkInsert> create(Connection &connection, const TableSchema &schema,
                                              const QVector<int> &columns);
    ~SqliteInsert() override;

    void add(const QVariantList &values, qint64 line) override;
    void flush() override {}
    bool holding() const override { return false; }

private:
    SqliteInsert(Connection &connection, sqlite3 *db, sqlite3_stmt *statement, QString sql);
    [[noreturn]] void fail(int code, qint64 line);

    Connection &m_connection;
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    QString m_sql;
};
