#pragma once

#include <QHash>
#include <optional>

#include "engine/SqlDialect.h"

// Any ODBC data source through QODBC. LIMIT, RETURNING, savepoints and
// isolation levels depend on the database behind the driver: the dialect asks
// the driver which one it is and what it offers, and falls back where it lacks them.
class OdbcDialect : public SqlDialect {
public:
    void connected(Connection &connection) override;
    bool connectionBroken(const Connection &connection, const QSqlError &error) const override;

    QStringList tableNames(Connection &connection, bool systemTables) override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;

    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    QString wholeRead(const QString &column, const ColumnInfo &info) const override;

    Paging paging() const override { return m_paging; }
    bool supportsReturning() const override { return m_returning; }
    bool supportsSavepoints() const override { return m_savepoints; }
    QString lastInsertedRow() const override;

    bool defersBegin() const override { return m_backend == Backend::SQLite; }
    void begin(Connection &connection, Isolation level) override;
    void commit(Connection &connection) override;
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;

private:
    // What the database declares of a column the driver reads as text.
    struct Declaration {
        int size = 0;           // of a character column; 0: none
        bool characters = true; // a character type, not one handed over as text
    };
    // The table's columns by name, or nothing when the database behind the
    // driver cannot be asked.
    std::optional<QHash<QString, Declaration>> declarations(Connection &connection, const QString &tableName);

    enum class Backend { SQLite, PostgreSQL, MySQL, SQLServer, Oracle, DB2, Other };
    Backend m_backend = Backend::Other;
    Paging m_paging = Paging::ClientSide;
    bool m_returning = false;
    bool m_savepoints = false;
    bool m_commitSent = false; // the last commit() got as far as COMMIT itself
};
