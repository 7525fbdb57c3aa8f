#pragma once

#include <optional>

#include "engine/SqlDialect.h"

// SQLite through QSQLITE: rowid keys, PRAGMA catalog, deferred BEGIN.
class SqliteDialect : public SqlDialect {
public:
    // `path`: the file the alias names, as the user wrote it (a link stays a link).
    // `returningRows`: whether the driver hands back the rows of RETURNING;
    // without them a new row is found by last_insert_rowid().
    explicit SqliteDialect(QString path, bool returningRows = true);
    void connected(Connection &connection) override;
    QStringList tableNames(Connection &connection, bool systemTables) override;
    bool isSystemTable(const QString &name) const override;
    TableSchema describeTable(Connection &connection, const QString &tableName) override;
    std::optional<QHash<QString, ColumnDeclaration>> declarations(Connection &connection, const QString &tableName) override;
    bool preparesAnyStatement() const override { return true; }
    bool runLong(Connection &connection, const LongQuery &query, QSqlError &error) override;
    bool supportsReturning() const override { return m_returningRows; }
    QString lastInsertedRow() const override;
    ColumnRead displayRead(const QString &column, const ColumnInfo &info, int characters, int bytes) const override;
    std::unique_ptr<TextHeads> textHeads(Connection &connection, const TableSchema &schema) const override;
    // The display read of a column that may hold any storage class; with
    // `characters` below 0 a text reads as NULL with the size -1 (TextHeads).
    static ColumnRead cutRead(const QString &column, int characters, int bytes);
    QString exactRealText(const QString &column) const override;
    QString textForm(const QString &quoted, const ColumnInfo &info) const override;
    QString textLike(const QString &text, bool foldCase) const override;
    QString boundPattern(const QString &pattern, bool foldCase) const override;

    bool defersBegin() const override { return true; }
    void begin(Connection &connection, Isolation level) override;
    void commit(Connection &connection) override;
    void rollback(Connection &connection) override;
    bool transactionSurvivedFailedCommit(Connection &connection) override;
    QString replacedDatabase(const Connection &connection) const override;

    // Column kind from a declared type, by SQLite's own affinity rules.
    static ColumnKind kindOfDeclaredType(const QString &declaredType);
    // A character column: SQLite's text affinity.
    static bool hasTextAffinity(const QString &declaredType);

private:
    QString m_path;
    bool m_returningRows;
    // The file at m_path when the connection opened it.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString &path);
    std::optional<FileIdentity> m_opened;
};
