/*
 * Runs page reads, long reads and single-row updates on table t straight through the sqlite3 C
 * API. An object keeps one connection from construction to destruction, while openToFirstRow()
 * opens and closes its own. A read builds its SQL from the key order of the shape, prepares it,
 * drains the result and finalizes it, so each call pays for its own preparation. The two update
 * methods instead prepare their statements once and reuse them for all rows inside one
 * transaction.
 */
#include "RawWork.h"

#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The LIMIT 100 and LIMIT 101 written into the SQL texts below follow this value and have to
// change with it.
constexpr int pageRows = 100;
const char *const columns = "SELECT * FROM t";

std::string orderBy(BenchShape shape, bool descending)
{
    const std::string keys = keyColumns(shape);
    if (!descending)
        return " ORDER BY " + keys;
    // DESC applies to one column only, so it is added to each key: "shop, line" becomes "shop
    // DESC, line DESC". The first pass takes "shop" with the comma at 4 and moves start to 6; the
    // second finds no comma, takes the rest and leaves the loop.
    std::string order = " ORDER BY ";
    std::size_t start = 0;
    for (std::size_t comma = keys.find(", "); ; comma = keys.find(", ", start)) {
        order += keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start) + " DESC";
        if (comma == std::string::npos)
            break;
        order += ", ";
        start = comma + 2;
    }
    return order;
}

// Steps a statement to its end, touching every column as a reader would.
long long drain(sqlite3_stmt *statement)
{
    long long rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // Each value is fetched in its stored type, so SQLite does no conversion; a NULL has
            // nothing to fetch.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                (void)sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                (void)sqlite3_column_double(statement, c);
                break;
            case SQLITE_TEXT:
                (void)sqlite3_column_text(statement, c);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    return rows;
}

// The caller owns the statement and has to finalize it.
sqlite3_stmt *prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

sqlite3 *open(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.toStdString());
    return db;
}

} // namespace

RawWork::RawWork(const QString &path, BenchShape shape) : m_db(open(path)), m_shape(shape) {}

std::string RawWork::ordered(bool descending) const
{
    return orderBy(m_shape, descending);
}

RawWork::~RawWork()
{
    // Succeeds only when no statement is left open, which is why the methods finalize theirs
    // before returning.
    sqlite3_close(m_db);
}

void RawWork::openToFirstRow(const QString &path, BenchShape shape)
{
    sqlite3 *db = open(path);
    sqlite3_stmt *statement = prepare(db, std::string(columns) + orderBy(shape, false) + " LIMIT 100");
    drain(statement);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void RawWork::lastPage()
{
    // Reads backwards from the end of the key, so no rows before the page are visited. With 1000
    // integer keys it gives ids 1000 down to 901.
    sqlite3_stmt *statement = prepare(m_db, std::string(columns) + ordered(true) + " LIMIT 100");
    drain(statement);
    sqlite3_finalize(statement);
}

void RawWork::lastPageAndOneMore()
{
    sqlite3_stmt *statement = prepare(m_db, std::string(columns) + ordered(true) + " LIMIT 101");
    drain(statement);
    sqlite3_finalize(statement);
}

void RawWork::pageFromRow(long long id)
{
    char key[48];
    std::string where;
    // The text keys have to be formatted as bindKey() in BenchTables.cpp writes them, or the
    // comparison would land elsewhere. The composite shape compares the shop alone: id 1234 starts
    // at the first line of 店000012, which is row 1200.
    switch (m_shape) {
    case BenchShape::Integer:
        std::snprintf(key, sizeof key, "%lld", id);
        where = " WHERE id >= ?";
        break;
    case BenchShape::Text:
        std::snprintf(key, sizeof key, "コード%08lld", id);
        where = " WHERE code >= ?";
        break;
    case BenchShape::Composite:
        std::snprintf(key, sizeof key, "店%06lld", id / 100);
        where = " WHERE shop >= ?";
        break;
    }
    sqlite3_stmt *statement = prepare(m_db, std::string(columns) + where + ordered(false) + " LIMIT ?");
    if (m_shape == BenchShape::Integer)
        sqlite3_bind_int64(statement, 1, id);
    else
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, pageRows);
    drain(statement);
    sqlite3_finalize(statement);
}

void RawWork::pageAtOffset(long long offset)
{
    // SQLite steps over the skipped rows one by one, so the cost grows with the offset, whereas
    // pageFromRow() seeks by key.
    sqlite3_stmt *statement = prepare(m_db, std::string(columns) + ordered(false) + " LIMIT ? OFFSET ?");
    sqlite3_bind_int(statement, 1, pageRows);
    sqlite3_bind_int64(statement, 2, offset);
    drain(statement);
    sqlite3_finalize(statement);
}

void RawWork::readRows(long long count)
{
    // A count beyond the table's size just ends at the last row.
    sqlite3_stmt *statement = prepare(m_db, std::string(columns) + ordered(false) + " LIMIT ?");
    sqlite3_bind_int64(statement, 1, count);
    drain(statement);
    sqlite3_finalize(statement);
}

void RawWork::updateRows(long long count, int value)
{
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *update = prepare(m_db, "UPDATE t SET qty = ? WHERE id = ?");
    for (long long id = 1; id <= count; ++id) {
        sqlite3_bind_int(update, 1, value);
        sqlite3_bind_int64(update, 2, id);
        // An UPDATE without RETURNING gives no rows, so SQLITE_DONE is its one success code. An id
        // that is not in the table also ends this way, with nothing changed.
        if (sqlite3_step(update) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
}

void RawWork::postRows(long long count, int value)
{
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *savepoint = prepare(m_db, "SAVEPOINT quorvel_post");
    sqlite3_stmt *release = prepare(m_db, "RELEASE SAVEPOINT quorvel_post");
    sqlite3_stmt *update =
        prepare(m_db, "UPDATE t SET qty = ? WHERE rowid = ? RETURNING rowid, id, name, qty, price, note");
    sqlite3_stmt *page = prepare(m_db, "SELECT rowid, * FROM t WHERE rowid > ? ORDER BY rowid LIMIT ?");
    for (long long id = 1; id <= count; ++id) {
        // True at ids 1, 101, 201 and so on. At 101 it binds 100 and reads rows 101 to 200, before
        // any of them is updated.
        if (id % pageRows == 1) {
            sqlite3_bind_int64(page, 1, id - 1);
            sqlite3_bind_int(page, 2, pageRows);
            drain(page);
            sqlite3_reset(page);
        }
        // The savepoint nests in the open transaction; releasing it merges the update into that
        // transaction, and nothing is permanent until COMMIT.
        sqlite3_step(savepoint);
        sqlite3_reset(savepoint);
        sqlite3_bind_int(update, 1, value);
        sqlite3_bind_int64(update, 2, id);
        // RETURNING makes the UPDATE give a row, so it has to be stepped past that row to finish.
        drain(update);
        sqlite3_reset(update);
        sqlite3_step(release);
        sqlite3_reset(release);
    }
    // Finalized before COMMIT, so an exception from it leaves no statement open.
    for (sqlite3_stmt *statement : {savepoint, release, update, page})
        sqlite3_finalize(statement);
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
}
