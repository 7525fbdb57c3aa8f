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
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

QString benchTable(const QString &cacheFolder, long long rows)
{
    QDir().mkpath(cacheFolder);
    const QString path = QDir(cacheFolder).filePath(QStringLiteral("bench_%1.db").arg(rows));
    if (QFileInfo::exists(path))
        return path;

    QElapsedTimer timer;
    timer.start();
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(partial);
    check(db, sqlite3_open(file.constData(), &db), "open");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                               "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL,"
                               " qty INTEGER, price REAL, note VARCHAR(20))",
                           nullptr, nullptr, nullptr),
          "create");
    sqlite3_stmt *insert = nullptr;
    check(db, sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr), "prepare");
    char name[48];
    for (long long id = 1; id <= rows; ++id) {
        const int length = std::snprintf(name, sizeof name, "品目 %lld", id);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, name, length, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, id % 1000);
        sqlite3_bind_double(insert, 4, double(id % 10000) / 4.0);
        if (id % 3 == 0)
            sqlite3_bind_text(insert, 5, "備考あり", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 5);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the benchmark table");
    std::fprintf(stderr, "built %s (%lld rows) in %lld ms\n", qPrintable(path), rows, timer.elapsed());
    return path;
}
