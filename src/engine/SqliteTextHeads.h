#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "engine/TextHeads.h"

class Connection;
struct TableSchema;
struct sqlite3;
struct sqlite3_blob;

// The start of the texts of a SQLite rowid table, read through incremental
// blob I/O: substr() loads a text whole from its overflow pages before it
// cuts it, a blob handle reads only the pages that hold the bytes asked for.
class SqliteTextHeads : public TextHeads {
public:
    // Null when the table's texts cannot be read so: a connection that is not
    // QSQLITE's, a table without a rowid, a virtual table, a database not in
    // UTF-8, or a table with generated columns (blob handles count columns
    // as the table declares them, not as its records store them, and read
    // the wrong value after a virtual generated column).
    static std::unique_ptr<TextHeads> create(Connection &connection, const TableSchema &schema);
    ~SqliteTextHeads() override;
    SqliteTextHeads(const SqliteTextHeads &) = delete;
    SqliteTextHeads &operator=(const SqliteTextHeads &) = delete;

    bool covers(int column) const override;
    SqlDialect::ColumnRead displayRead(const QString &quoted, int bytes) const override;
    std::optional<QVariant> read(int column, const QVariantList &key) override;
    void release() override;

private:
    SqliteTextHeads(sqlite3 *db, const TableSchema &schema);

    sqlite3 *m_db;
    QByteArray m_table;
    std::vector<QByteArray> m_columns;   // per column: its name, empty when not covered
    std::vector<sqlite3_blob *> m_blobs; // per column: the handle open since the last release
};
