#pragma once

#include <memory>

#include "engine/SqlDialect.h"

class MariaDbKiller;

// MariaDB and MySQL through QMYSQL: information_schema, backquoted names,
// the server's text for every value Qt's types cannot hold exactly, no
// RETURNING (a written row is read back by its key), and tables of engines
// without transactions kept read-only.
class MariaDbDialect : public SqlDialect {
public:
    MariaDbDialect();
    ~MariaDbDialect() override;

    void connected(Connection &connection) override;
    void setUpSession(Connection &connection) override;
    bool connectionBroken(const Connection &connection, const QSqlError &error) const override;
    int socket(const Connection &connection) const override;
    std::function<bool()> deadlineInterrupt(const Connection &connection) const override;

    QStringList tableNames(Connection &connection, bool systemTables) override;
    bool isSystemTable(const QString &name) const override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;
    KeyStatistics keyStatistics(Connection &connection, const TableSchema &schema) override;

    bool supportsReturning() const override { return false; }
    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    QString wholeRead(const QString &column, const ColumnInfo &info) const override;
    QString parameter(const ColumnInfo &info) const override;
    QString textForm(const QString &quoted, const ColumnInfo &info) const override;
    QString textLike(const QString &text, bool foldCase) const override;
    // NULLs come first in ascending order, as the default says.
    QString sortRead(const QString &quoted, const ColumnInfo &info) const override { return wholeRead(quoted, info); }

    bool runLong(Connection &connection, const LongQuery &query, QSqlError &error) override;
    void liftTimeout(Connection &connection) override;
    void restoreTimeout(Connection &connection) override;

    void begin(Connection &connection, Isolation level) override;
    void commit(Connection &connection) override;
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;

private:
    bool m_mariaDb = true; // else MySQL, whose statement limit is named otherwise
    std::shared_ptr<const MariaDbKiller> m_killer;
};
