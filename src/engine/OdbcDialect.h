#pragma once

#include "engine/SqlDialect.h"

// Any ODBC data source through QODBC. Paging, RETURNING and savepoints
// depend on the database behind the driver: the dialect asks the driver which
// one it is, borrows the SQL of that engine's own dialect where there is one,
// and otherwise falls back to the standard form the engine is known to take.
class OdbcDialect : public SqlDialect {
public:
    void connected(Connection &connection) override;
    bool connectionBroken(const Connection &connection, const QSqlError &error) const override;

    QStringList tableNames(Connection &connection, bool systemTables) override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;

    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    QString wholeRead(const QString &column, const ColumnInfo &info) const override;

    PageClause pageClause(int count, qint64 skip) const override;
    bool supportsReturning() const override;
    bool supportsSavepoints() const override;
    QString lastInsertedRow() const override;

    bool nullsSortFirst() const override { return m_native ? m_native->nullsSortFirst() : true; }
    QString sortRead(const QString &quoted, const ColumnInfo &info) const override;
    QString textForm(const QString &quoted, const ColumnInfo &info) const override
    {
        return m_native ? m_native->textForm(quoted, info) : SqlDialect::textForm(quoted, info);
    }
    QString textLike(const QString &text, bool foldCase) const override
    {
        return m_native ? m_native->textLike(text, foldCase) : SqlDialect::textLike(text, foldCase);
    }
    QString boundPattern(const QString &pattern, bool foldCase) const override
    {
        return m_native ? m_native->boundPattern(pattern, foldCase) : pattern;
    }

    bool runLong(Connection &connection, const LongQuery &query, QSqlError &error) override;
    void liftTimeout(Connection &connection) override;
    void restoreTimeout(Connection &connection) override;

    bool defersBegin() const override;
    void begin(Connection &connection, Isolation level) override;
    void checkBeforeCommit(Connection &connection) override;
    void commit(Connection &connection) override;
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;

private:
    // A real read exactly, where the driver's text of one is not; empty otherwise.
    QString exactReal(const QString &column, const ColumnInfo &info) const;

    // The dialect of the engine behind the driver, where it has one.
    std::unique_ptr<SqlDialect> m_native;
    // Without one: the engine's way to cut a page, and whether it has savepoints.
    enum class Paging { LimitOffset, OffsetFetch, ClientSide };
    Paging m_paging = Paging::ClientSide;
    bool m_savepoints = false;
    bool m_commitSent = false; // the last commit() got as far as COMMIT itself
    bool m_sqliteDriver = false; // whose SQLCancel interrupts the connection (OdbcLongRun)
};
