#pragma once

#include "engine/SqlDialect.h"

// SQLite through QSQLITE: rowid keys, PRAGMA catalog, deferred BEGIN.
class SqliteDialect : public SqlDialect {
public:
    QStringList tableNames(Connection &connection, bool systemTables) override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;
    bool preparesAnyStatement() const override { return true; }
    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    std::unique_ptr<TextHeads> textHeads(Connection &connection, const TableSchema &schema) const override;
    // The display read of a column that may hold any storage class; with
    // `characters` below 0 a text reads as NULL with the size -1 (TextHeads).
    static ColumnRead cutRead(const QString &column, int characters, int bytes);

    bool defersBegin() const override { return true; }
    void begin(Connection &connection, Isolation level) override;
    void commit(Connection &connection) override;
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;

    // Column kind from a declared type, by SQLite's own affinity rules.
    static ColumnKind kindOfDeclaredType(const QString &declaredType);
    // A character column: SQLite's text affinity.
    static bool hasTextAffinity(const QString &declaredType);
};
