/*
 * Gives the engine its PostgreSQL answers: how columns are read, sorted and bound, how the schema
 * is listed, and how transactions and long statements run. The short answers are written in place,
 * and the methods that talk to the server take the Connection as an argument. The class has no
 * fields, so the object itself carries nothing from one call to the next.
 */
#pragma once

#include "engine/SqlDialect.h"

// PostgreSQL through QPSQL: pg_catalog, schema-qualified names, ctid browsing,
// deferred constraints checked before COMMIT.
class PostgresDialect : public SqlDialect {
public:
    // PostgreSQL ranks NULL above every other value, so an ascending sort puts it last.
    bool nullsSortFirst() const override { return false; }
    bool sortsWholeRowsFirst() const override { return true; }
    // A column with a cast type is sorted by its text: `"a"` becomes `"a"::text`; without one it
    // stays `"a"`.
    QString sortRead(const QString &quoted, const ColumnInfo &info) const override
    {
        return info.castType.isEmpty() ? quoted : quoted + QStringLiteral("::text");
    }
    bool runLong(Connection &connection, const LongQuery &query, QSqlError &error) override;
    void liftTimeout(Connection &connection) override;
    void restoreTimeout(Connection &connection) override;
    void setUpSession(Connection &connection) override;
    bool connectionBroken(const Connection &connection, const QSqlError &error) const override;
    int socket(const Connection &connection) const override;

    QStringList tableNames(Connection &connection, bool systemTables) override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;
    std::optional<QHash<QString, ColumnDeclaration>> declarations(Connection &connection, const QString &tableName) override;
    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    QString wholeRead(const QString &column, const ColumnInfo &info) const override;
    QString parameter(const ColumnInfo &info) const override;
    QString textForm(const QString &quoted, const ColumnInfo &info) const override;
    QString textLike(const QString &text, bool foldCase) const override;
    KeyStatistics keyStatistics(Connection &connection, const TableSchema &schema) override;
    qint64 physicalPages(Connection &connection, const TableSchema &schema) override;

    void begin(Connection &connection, Isolation level) override;
    void checkBeforeCommit(Connection &connection) override;
    void commit(Connection &connection) override;
    // A COMMIT the server refuses rolls the transaction back, so none is left open to retry.
    bool commitFailureEndsTransaction() const override { return true; }
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;
};
