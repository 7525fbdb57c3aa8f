/*
 * Builds SQLite files that each hold one table t, keyed by an integer, a text or a pair of
 * columns, and reuses a file that already exists. benchTable() derives the path from shape and row
 * count, fills a side file in one transaction and renames it once it is committed and closed, so
 * an interrupted build never takes the final name. The switches over the shape have to agree: the
 * number of key parameters bindKey() fills must fit the INSERT text, and keyColumns() must name
 * the columns of the CREATE text.
 */
#include "BenchTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace {

void check(sqlite3 *db, int rc, const char *what)
{
    // sqlite3_step() reports success as SQLITE_ROW or SQLITE_DONE, so these pass as well as
    // SQLITE_OK.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The key of row `id` (1-based), in key order as id grows.
int bindKey(sqlite3_stmt *insert, BenchShape shape, long long id, char *buffer, int size)
{
    // Returns the index of the first parameter after the key: 2 for a single key column, 3 for the
    // pair.
    switch (shape) {
    case BenchShape::Integer:
        sqlite3_bind_int64(insert, 1, id);
        return 2;
    case BenchShape::Text: {
        // Zero padding makes text order follow number order: id 7 becomes コード00000007. This holds
        // up to eight digits.
        const int length = std::snprintf(buffer, size_t(size), "コード%08lld", id);
        sqlite3_bind_text(insert, 1, buffer, length, SQLITE_TRANSIENT);
        return 2;
    }
    case BenchShape::Composite: {
        const int length = std::snprintf(buffer, size_t(size), "店%06lld", id / 100);
        sqlite3_bind_text(insert, 1, buffer, length, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, id % 100);
        return 3;
    }
    }
    return 2;
}

} // namespace

const char *shapeName(BenchShape shape)
{
    switch (shape) {
    case BenchShape::Integer:
        return "integer";
    case BenchShape::Text:
        return "text";
    case BenchShape::Composite:
        return "composite";
    }
    return "";
}

BenchShape shapeNamed(const QString &name)
{
    // Compares with shapeName(), so the spellings live in one place; a new shape has to be added
    // to this list as well.
    for (BenchShape shape : {BenchShape::Integer, BenchShape::Text, BenchShape::Composite}) {
        if (name == QLatin1String(shapeName(shape)))
            return shape;
    }
    throw std::runtime_error("unknown table shape " + name.toStdString());
}

const char *keyColumns(BenchShape shape)
{
    switch (shape) {
    case BenchShape::Integer:
        return "id";
    case BenchShape::Text:
        return "code";
    // RawWork splits this text at a comma followed by one space, so the separator has to keep that
    // form.
    case BenchShape::Composite:
        return "shop, line";
    }
    return "";
}

QString benchTable(const QString &cacheFolder, long long rows, BenchShape shape)
{
    QDir().mkpath(cacheFolder);
    const QString prefix = shape == BenchShape::Integer ? QStringLiteral("bench_")
                                                        : QStringLiteral("bench_%1_").arg(QLatin1String(shapeName(shape)));
    const QString path = QDir(cacheFolder).filePath(prefix + QStringLiteral("%1.db").arg(rows));
    // Only the name is checked, not the contents: after a change to the columns or values below,
    // existing files have to be deleted to take it up.
    if (QFileInfo::exists(path))
        return path;

    QElapsedTimer timer;
    timer.start();
    const QString partial = path + QStringLiteral(".part");
    // A side file left by an interrupted build would already contain t and make CREATE TABLE fail.
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(partial);
    check(db, sqlite3_open(file.constData(), &db), "open");
    const char *create = "";
    const char *insertSql = "";
    switch (shape) {
    case BenchShape::Integer:
        create = "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL,"
                 " qty INTEGER, price REAL, note VARCHAR(20))";
        insertSql = "INSERT INTO t VALUES (?, ?, ?, ?, ?)";
        break;
    case BenchShape::Text:
        create = "CREATE TABLE t (code VARCHAR(20) PRIMARY KEY, name VARCHAR(40) NOT NULL,"
                 " qty INTEGER, price REAL, note VARCHAR(20)) WITHOUT ROWID";
        insertSql = "INSERT INTO t VALUES (?, ?, ?, ?, ?)";
        break;
    case BenchShape::Composite:
        create = "CREATE TABLE t (shop VARCHAR(20) NOT NULL, line INTEGER NOT NULL, name VARCHAR(40) NOT NULL,"
                 " qty INTEGER, price REAL, note VARCHAR(20), PRIMARY KEY (shop, line)) WITHOUT ROWID";
        insertSql = "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)";
        break;
    }
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr),
          "begin");
    check(db, sqlite3_exec(db, create, nullptr, nullptr, nullptr), "create");
    sqlite3_stmt *insert = nullptr;
    check(db, sqlite3_prepare_v2(db, insertSql, -1, &insert, nullptr), "prepare");
    char name[48];
    char key[48];
    for (long long id = 1; id <= rows; ++id) {
        // The other columns follow the key: for the composite shape next is 3, so name, qty, price
        // and note are parameters 3 to 6.
        const int next = bindKey(insert, shape, id, key, int(sizeof key));
        const int length = std::snprintf(name, sizeof name, "品目 %lld", id);
        // SQLITE_STATIC makes no copy; name stays unchanged until the step below has used it.
        sqlite3_bind_text(insert, next, name, length, SQLITE_STATIC);
        sqlite3_bind_int64(insert, next + 1, id % 1000);
        // Quarters have an exact binary form: id 10 gives 2.5.
        sqlite3_bind_double(insert, next + 2, double(id % 10000) / 4.0);
        if (id % 3 == 0)
            sqlite3_bind_text(insert, next + 3, "備考あり", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, next + 3);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    // sqlite3_close() refuses a connection that still has a prepared statement.
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the benchmark table");
    std::fprintf(stderr, "built %s (%lld rows) in %lld ms\n", qPrintable(path), rows, timer.elapsed());
    return path;
}
