// quorvel_filter_bench [--engines sqlite,postgres] [--sizes 1000,10000000] [--repeat 5] [--cache DIR] [--trace]
//                      [--cases filter_open_equal_indexed,...]
//
// The view's filter and search beside the same statements run raw: through
// the sqlite3 C API, or a QPSQL connection of the benchmark's own. A table of
// its own per size: t(id INTEGER PRIMARY KEY, name, qty INTEGER indexed,
// note), qty = id % qtyValues(rows) (200 rows a value at every size), note a
// number that repeats rarely; SQLite keeps it in bench_filter2_<rows>.db,
// PostgreSQL in the database filter_<rows> on the server scripts/pg.sh starts
// (its QUORVEL_TEST_PG_*). One JSON line per case (see README.md).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

#include "Measure.h"
#include "PeakMemory.h"
#include "PostgresEnvironment.h"
#include "TableWork.h"
#include "data/Field.h"
#include "data/Table.h"
#include "engine/FindRequest.h"
#include "engine/StatementCounter.h"

namespace {

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Each qty value is held by the same number of rows at every size, so the
// equality filter reads the same full page from a small table and a large one.
constexpr long long qtyRows = 200;

long long qtyValues(long long rows)
{
    return qMax(1LL, rows / qtyRows);
}

QString filterTable(const QString &cache, long long rows)
{
    QDir().mkpath(cache);
    const QString path = QDir(cache).filePath(QStringLiteral("bench_filter2_%1.db").arg(rows));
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
        sqlite3_bind_int64(insert, 3, id % qtyValues(rows));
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

bool trace = false; // the statements of each case go to stderr
QStringList wantedCases; // empty: all

bool wanted(const char *name)
{
    return wantedCases.isEmpty() || wantedCases.contains(QLatin1String(name));
}

// One statement run raw to its last row, its values bound in order.
using Raw = std::function<void(const QString &sql, const QVariantList &values)>;

// Steps through the rows of one statement: text values bound as text, numbers as integers.
void rawRows(sqlite3 *db, const QString &sql, const QVariantList &values)
{
    sqlite3_stmt *statement = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), "prepare");
    int at = 1;
    for (const QVariant &value : values) {
        if (value.typeId() == QMetaType::QString) {
            const QByteArray bytes = value.toString().toUtf8();
            sqlite3_bind_text(statement, at++, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, at++, value.toLongLong());
        }
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            (void)sqlite3_column_text(statement, i);
    }
    check(db, rc, "step");
    sqlite3_finalize(statement);
}

void pgRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!ok || !query.exec())
        throw std::runtime_error(QString(sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    while (query.next()) {
        for (int i = 0; i < 4; ++i)
            query.value(i);
    }
}

// The PostgreSQL table, built once while the server runs; returns its database's name.
QString pgTable(const PostgresEnvironment &server, long long rows)
{
    if (server.host.isEmpty())
        throw std::runtime_error("no PostgreSQL server named: eval \"$(bash scripts/pg.sh start)\" first");
    const QString database = QStringLiteral("filter_%1").arg(rows);
    server.administer(QStringLiteral("CREATE DATABASE ") + database); // fails harmlessly when it exists
    const QString name = QStringLiteral("filter_build");
    {
        QSqlDatabase db = server.connection(name, database);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery query(db);
        const bool ready =
            query.exec(QStringLiteral("SELECT count(*), to_regclass('t_qty_id') IS NOT NULL, max(qty) FROM t"))
            && query.next() && query.value(0).toLongLong() == rows && query.value(1).toBool()
            && query.value(2).toLongLong() == qtyValues(rows) - 1;
        if (!ready) {
            std::fprintf(stderr, "building the postgres filter table of %lld rows\n", rows);
            for (const QString &sql :
                 {QStringLiteral("DROP TABLE IF EXISTS t"),
                  QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER, "
                                 "note VARCHAR(20))"),
                  QStringLiteral("INSERT INTO t SELECT i, 'item ' || i, i % %2, "
                                 "'N' || lpad(((i::bigint * 7919) % 1000000007)::text, 9, '0') "
                                 "FROM generate_series(1, %1) AS s(i)")
                      .arg(rows)
                      .arg(qtyValues(rows)),
                  // SQLite's index on qty holds the rowid after it, which
                  // orders a value's rows by key; PostgreSQL's needs the key
                  // named to read a filtered page without a sort.
                  QStringLiteral("CREATE INDEX t_qty_id ON t (qty, id)"), QStringLiteral("VACUUM ANALYZE t")}) {
                if (!query.exec(sql))
                    throw std::runtime_error(QString(sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return database;
}

void writeAliases(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
}

void report(const char *name, const char *engine, long long rows, double ms, double rawMs, double grownMb)
{
    std::printf("{\"case\": \"%s\", \"engine\": \"%s\", \"table\": \"filter\", \"rows\": %lld, \"ms\": %.3f, "
                "\"raw_ms\": %.3f, \"ratio\": %.2f, \"rss_growth_mb\": %.1f}\n",
                name, engine, rows, ms, rawMs, ms / rawMs, grownMb);
    std::fflush(stdout);
}

void printStatements(const char *name, const std::function<void()> &work)
{
    if (!trace)
        return;
    StatementCounter counter;
    work();
    for (const QString &sql : counter.statements())
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(sql));
}

void runCases(const char *engine, const QString &aliasFile, const Raw &raw, long long rows, int repeat)
{
    const bool postgres = qstrcmp(engine, "postgres") == 0;
    TableWork work(aliasFile, QStringLiteral("Filter"));
    Table &table = work.table();
    // The text match as the view's filter and search write it on each engine.
    const QString fold = QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')");
    const auto like = [&](const QString &column) {
        if (postgres)
            return QString(fold.arg(column) + QStringLiteral(" LIKE ") + fold.arg(QStringLiteral("?::text"))
                           + QStringLiteral(" ESCAPE '!'"));
        return QString(column + QStringLiteral(" LIKE ? ESCAPE '!'"));
    };
    const QString select = QStringLiteral("SELECT id, name, qty, note FROM t WHERE ");

    // filter_open: the filter applied from the first row, the first page
    // read with it (the window's page and the view's last row for the
    // scroll bar).
    const auto filterOpen = [&](const char *name, int field, const QString &condition, const QString &where,
                                const QVariant &bound) {
        if (!wanted(name))
            return;
        QStringList conditions(table.FieldCount());
        conditions[field] = condition;
        const double before = PeakMemory::start();
        const double rawMs = Measure::medianMs(repeat, [&] {
            raw(select + where + QStringLiteral(" ORDER BY id LIMIT 100"), {bound});
            raw(select + where + QStringLiteral(" ORDER BY id DESC LIMIT 1"), {bound});
        });
        const double ms = Measure::medianMs(repeat, [&] { table.setFilter(conditions); }, [&] { table.setFilter({}); });
        printStatements(name, [&] { table.setFilter(conditions); });
        table.setFilter({});
        report(name, engine, rows, ms, rawMs, PeakMemory::grownMb(before));
    };
    // A value every size holds (qtyValues is at least 5 from 1 000 rows).
    filterOpen("filter_open_equal_indexed", 2, QStringLiteral("=3"), QStringLiteral("qty = ?"),
               postgres ? QVariant(3) : QVariant(QStringLiteral("3")));
    // A part of the note few rows hold: the engine reads the table until
    // it has a page.
    filterOpen("filter_open_contains_unindexed", 3, QStringLiteral("0000"), like(QStringLiteral("note")),
               QStringLiteral("%0000%"));

    // find_next: from the first row to the row in the middle of the table,
    // found by its whole name.
    if (!wanted("find_next"))
        return;
    FindRequest request;
    request.text = QStringLiteral("item %1").arg(rows / 2);
    request.column = 1;
    request.match = FindRequest::Match::Whole;
    const double before = PeakMemory::start();
    const double rawMs = Measure::medianMs(repeat, [&] {
        raw(select + like(QStringLiteral("name")) + QStringLiteral(" AND id > ? ORDER BY id LIMIT 1"),
            {request.text, 1});
        raw(select + QStringLiteral("id >= ? ORDER BY id LIMIT 100"), {rows / 2});
    });
    const auto find = [&] {
        if (!table.Find(request, true))
            throw std::runtime_error("find_next found nothing");
    };
    const double ms = Measure::medianMs(repeat, find, [&] { table.First(); });
    table.First();
    printStatements("find_next", find);
    report("find_next", engine, rows, ms, rawMs, PeakMemory::grownMb(before));
}

void runSize(const QString &engine, const QString &cache, long long rows, int repeat)
{
    QDir().mkpath(cache);
    const QString aliasFile = QDir(cache).filePath(QStringLiteral("bench-filter-%1-aliases.ini").arg(engine));
    if (engine == QStringLiteral("postgres")) {
        const PostgresEnvironment server;
        const QString database = pgTable(server, rows);
        writeAliases(aliasFile, QStringLiteral("[Filter]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n"
                                               "Password=%5\n")
                                    .arg(server.host, server.port, database, server.user, server.password));
        const QString name = QStringLiteral("filter_raw");
        {
            QSqlDatabase db = server.connection(name, database);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            runCases("postgres", aliasFile, [&](const QString &sql, const QVariantList &values) { pgRows(db, sql, values); },
                     rows, repeat);
        }
        QSqlDatabase::removeDatabase(name);
        return;
    }
    const QString path = filterTable(cache, rows);
    writeAliases(aliasFile, QStringLiteral("[Filter]\nDriver=SQLITE\nDatabase=%1\n").arg(path));
    sqlite3 *db = nullptr;
    check(db, sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
    try {
        runCases("sqlite", aliasFile, [&](const QString &sql, const QVariantList &values) { rawRows(db, sql, values); },
                 rows, repeat);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption enginesOption(QStringLiteral("engines"), QStringLiteral("sqlite,postgres"),
                                     QStringLiteral("list"), QStringLiteral("sqlite,postgres"));
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Row counts, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,10000000"));
    QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs per case (median)."),
                                    QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption cacheOption(QStringLiteral("cache"), QStringLiteral("Folder of the cached tables."),
                                   QStringLiteral("dir"), QStringLiteral(QUORVEL_BENCH_CACHE));
    const QCommandLineOption traceOption(QStringLiteral("trace"), QStringLiteral("Print the statements of each case."));
    const QCommandLineOption casesOption(QStringLiteral("cases"), QStringLiteral("Cases to run (default: all)."),
                                         QStringLiteral("list"));
    parser.addOptions({enginesOption, sizesOption, repeatOption, cacheOption, traceOption, casesOption});
    parser.process(app);
    trace = parser.isSet(traceOption);
    wantedCases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);
    // The alias files name the tables by the folder's absolute path.
    const QString cache = QDir(parser.value(cacheOption)).absolutePath();
    try {
        for (const QString &engine : parser.value(enginesOption).split(u',', Qt::SkipEmptyParts)) {
            for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
                runSize(engine, cache, size.toLongLong(), qMax(1, parser.value(repeatOption).toInt()));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel_filter_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
