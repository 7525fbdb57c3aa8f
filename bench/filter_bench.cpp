// quorvel_filter_bench [--sizes 1000,10000000] [--repeat 5] [--cache DIR]
//
// The view's filter and search on SQLite beside the same statements through
// the sqlite3 C API. A table of its own per size, bench_filter_<rows>.db:
// t(id INTEGER PRIMARY KEY, name, qty INTEGER indexed, note), qty = id % 1000,
// note a number that repeats rarely. One JSON line per case (see README.md).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

#include "Measure.h"
#include "TableWork.h"
#include "data/Field.h"
#include "data/Table.h"
#include "engine/FindRequest.h"

namespace {

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

QString filterTable(const QString &cache, long long rows)
{
    QDir().mkpath(cache);
    const QString path = QDir(cache).filePath(QStringLiteral("bench_filter_%1.db").arg(rows));
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(building.toUtf8().constData(), &db), "open");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                               "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, note VARCHAR(20));"
                               "BEGIN", nullptr, nullptr, nullptr), "create");
    sqlite3_stmt *insert = nullptr;
    check(db, sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr), "prepare");
    char name[32];
    char note[32];
    for (long long id = 1; id <= rows; ++id) {
        const int nameLength = std::snprintf(name, sizeof name, "item %lld", id);
        const int noteLength = std::snprintf(note, sizeof note, "N%09lld", (id * 7919) % 1000000007LL);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, name, nameLength, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, id % 1000);
        sqlite3_bind_text(insert, 4, note, noteLength, SQLITE_TRANSIENT);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT; CREATE INDEX t_qty ON t (qty); ANALYZE", nullptr, nullptr, nullptr), "index");
    sqlite3_close(db);
    if (!QFile::rename(building, path))
        throw std::runtime_error("cannot keep the benchmark table");
    return path;
}

// Steps through the rows of one statement, binding text values.
void rawRows(sqlite3 *db, const char *sql, const QStringList &texts, long long number = -1)
{
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), "prepare");
    int at = 1;
    for (const QString &text : texts) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(statement, at++, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    if (number >= 0)
        sqlite3_bind_int64(statement, at, number);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            (void)sqlite3_column_text(statement, i);
    }
    check(db, rc, "step");
    sqlite3_finalize(statement);
}

void report(const char *name, long long rows, double ms, double rawMs)
{
    std::printf("{\"case\": \"%s\", \"table\": \"filter\", \"rows\": %lld, \"ms\": %.3f, \"raw_ms\": %.3f, "
                "\"rss_mb\": %.1f}\n",
                name, rows, ms, rawMs, Measure::residentMb());
    std::fflush(stdout);
}

void runSize(const QString &cache, long long rows, int repeat)
{
    const QString path = filterTable(cache, rows);
    const QString aliasFile = QDir(cache).filePath(QStringLiteral("bench-filter-aliases.ini"));
    QFile file(aliasFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QStringLiteral("[Filter]\nDriver=SQLITE\nDatabase=%1\n").arg(path).toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
    file.close();
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
    TableWork work(aliasFile, QStringLiteral("Filter"));
    Table &table = work.table();
    const QString middle = QString::number(rows / 2);

    // filter_open: the filter applied from the first row, the first page
    // read with it (the window's page and the view's last row for the
    // scroll bar).
    const auto filterOpen = [&](const char *name, int field, const QString &condition, const char *firstPage,
                                const char *lastRow, const QString &bound) {
        QStringList conditions(table.FieldCount());
        conditions[field] = condition;
        const double rawMs = Measure::medianMs(repeat, [&] {
            rawRows(db, firstPage, {bound});
            rawRows(db, lastRow, {bound});
        });
        const double ms = Measure::medianMs(repeat, [&] { table.setFilter(conditions); }, [&] { table.setFilter({}); });
        report(name, rows, ms, rawMs);
    };
    filterOpen("filter_open_equal_indexed", 2, QStringLiteral("=500"),
               "SELECT id, name, qty, note FROM t WHERE qty = ? ORDER BY id LIMIT 100",
               "SELECT id, name, qty, note FROM t WHERE qty = ? ORDER BY id DESC LIMIT 1", QStringLiteral("500"));
    // A part of the note few rows hold: the engine reads the table until
    // it has a page.
    filterOpen("filter_open_contains_unindexed", 3, QStringLiteral("0000"),
               "SELECT id, name, qty, note FROM t WHERE note LIKE ? ESCAPE '!' ORDER BY id LIMIT 100",
               "SELECT id, name, qty, note FROM t WHERE note LIKE ? ESCAPE '!' ORDER BY id DESC LIMIT 1",
               QStringLiteral("%0000%"));
    table.setFilter({});

    // find_next: from the first row to the row in the middle of the table,
    // found by its whole name.
    FindRequest request;
    request.text = QStringLiteral("item ") + middle;
    request.column = 1;
    request.match = FindRequest::Match::Whole;
    const double rawMs = Measure::medianMs(repeat, [&] {
        rawRows(db, "SELECT id, name, qty, note FROM t WHERE name LIKE ? ESCAPE '!' AND id > ? ORDER BY id LIMIT 1",
                {request.text}, 1);
        rawRows(db, "SELECT id, name, qty, note FROM t WHERE id >= ? ORDER BY id LIMIT 100", {}, rows / 2);
    });
    const double ms = Measure::medianMs(repeat, [&] {
        if (!table.Find(request, true))
            throw std::runtime_error("find_next found nothing");
    }, [&] { table.First(); });
    report("find_next", rows, ms, rawMs);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Row counts, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,10000000"));
    QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs per case (median)."),
                                    QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption cacheOption(QStringLiteral("cache"), QStringLiteral("Folder of the cached tables."),
                                   QStringLiteral("dir"), QStringLiteral(QUORVEL_BENCH_CACHE));
    parser.addOptions({sizesOption, repeatOption, cacheOption});
    parser.process(app);
    try {
        for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
            runSize(parser.value(cacheOption), size.toLongLong(), qMax(1, parser.value(repeatOption).toInt()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel_filter_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
