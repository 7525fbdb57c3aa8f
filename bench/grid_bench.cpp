// The grid over big tables, offscreen: open to the first painted rows, Ctrl+End
// to the last row painted, a scroll-bar jump to the middle, and paging through
// a whole table, each beside the same rows read with raw sqlite3 calls in the
// same run. One JSON line per case: case, rows, ms, raw_ms, rss_mb.
//
//   quorvel_grid_bench [folder]   (default $QUORVEL_BENCH_DIR or /tmp/quorvel-bench)
//
// The database files are built on the first run and kept in the folder.
//
//   quorvel_grid_bench [folder] --values   only the 300-row tables of long
//   values (a 1-million-character text and a 2 MB blob per row) beside the
//   same table of short values: grid_open and grid_pages (medians of five
//   runs) with rss_mb and rss_growth_mb, the most the process grew from
//   before the table opened.

#include "Measure.h"
#include "controls/DBGrid.h"
#include "controls/GridScrollBar.h"
#include "data/DataSource.h"
#include "data/Session.h"
#include "data/Table.h"

#include <QHeaderView>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kVisibleRows = 40;
constexpr int kRepeats = 3;
constexpr int kValueRepeats = 5; // the values tables: cheap enough for more runs against the noise


void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The database `name` in `folder`, made by `sql` unless it is there already.
// It is filled under another name, so a run broken off leaves no half table.
QString ensureFile(const QDir &folder, const QString &name, const QString &sql)
{
    const QString path = folder.filePath(name);
    if (QFile::exists(path))
        return name;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    check(sqlite3_open(partial.toUtf8().constData(), &db), db, "open");
    const QByteArray statements = QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;").toUtf8() + sql.toUtf8();
    check(sqlite3_exec(db, statements.constData(), nullptr, nullptr, nullptr), db, "fill");
    sqlite3_close(db);
    QFile::rename(partial, path);
    return name;
}

// big<rows>.db with big(id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER).
QString ensureDatabase(const QDir &folder, qint64 rows)
{
    return ensureFile(folder, QStringLiteral("big%1.db").arg(rows),
                      QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER);"
                                     "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) "
                                     "INSERT INTO big SELECT g, 'row ' || g, g % 1000 FROM s;")
                          .arg(rows));
}

// values<kind>.db with big(id INTEGER PRIMARY KEY, name VARCHAR(20), doc TEXT,
// picture BLOB), 300 rows: a 1 000 000-character text and a 2 MB blob per row
// (about 900 MB) for "long", a short text and a 2-byte blob for "short".
QString ensureValuesDatabase(const QDir &folder, bool longValues)
{
    return ensureFile(
        folder, longValues ? QStringLiteral("values_long.db") : QStringLiteral("values_short.db"),
        QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20), doc TEXT, picture BLOB);"
                       "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 300) "
                       "INSERT INTO big SELECT g, 'row ' || g, %1, %2 FROM s;")
            .arg(longValues ? QStringLiteral("'line ' || g || char(10) || printf('%.999990c', 'x')")
                            : QStringLiteral("'line ' || g"),
                 longValues ? QStringLiteral("randomblob(2097152)") : QStringLiteral("X'0102'")));
}

// The time of a raw read; its checksum is used so the reads are not optimised away.
double finished(const QElapsedTimer &timer, qint64 sum)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    if (sum < 0) // never
        throw std::runtime_error("negative checksum");
    return ms;
}

// Reads `limit` rows of `sql` with raw sqlite3 calls, opening the file afresh.
double rawRead(const QString &path, const char *sql, qint64 limit)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
    sqlite3_bind_int64(stmt, 1, limit);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_bytes(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return finished(timer, sum);
}

// The same `limit` rows of the values tables read the way a page reads them:
// the storage class of the text and the size of the blob from the records,
// the first 1 024 bytes of each text through a blob handle.
double rawHeadsRead(const QString &path, qint64 limit)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id, typeof(doc), length(picture) FROM big ORDER BY id LIMIT ?", -1, &stmt,
                             nullptr),
          db, "prepare");
    sqlite3_bind_int64(stmt, 1, limit);
    sqlite3_blob *blob = nullptr;
    char head[1024];
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
        check(blob ? sqlite3_blob_reopen(blob, id) : sqlite3_blob_open(db, "main", "big", "doc", id, 0, &blob), db,
              "blob");
        const int bytes = std::min<int>(sqlite3_blob_bytes(blob), sizeof head);
        check(sqlite3_blob_read(blob, head, bytes, 0), db, "blob read");
        sum += id + bytes + head[0] + sqlite3_column_int64(stmt, 2);
    }
    sqlite3_blob_close(blob);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return finished(timer, sum);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *name, qint64 rows, double ms, double rawMs, double rss)
{
    QTextStream(stdout) << QStringLiteral("{\"case\": \"%1\", \"rows\": %2, \"ms\": %3, \"raw_ms\": %4, \"rss_mb\": %5}\n")
                               .arg(QLatin1String(name))
                               .arg(rows)
                               .arg(ms, 0, 'f', 2)
                               .arg(rawMs, 0, 'f', 2)
                               .arg(rss, 0, 'f', 1);
}

// The grid as the main window has it: a table, its data source, the grid.
struct GridUnderTest {
    GridUnderTest(const QString &aliasFile, const QString &alias)
    {
        session.setAliasFile(aliasFile);
        table.setObjectName(QStringLiteral("Table1"));
        table.setDatabaseName(alias);
        table.setTableName(QStringLiteral("big"));
        source.setDataSet(&table);
        grid.setDataSource(&source);
        const int rowHeight = grid.verticalHeader()->defaultSectionSize();
        grid.resize(600, rowHeight * kVisibleRows + grid.horizontalHeader()->sizeHint().height() + 8);
        grid.show();
        if (!grid.isVisible() || grid.viewport()->height() < rowHeight * (kVisibleRows - 1))
            throw std::runtime_error("the grid is not shown");
    }
    void paint() { grid.viewport()->repaint(); }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&grid, &press);
    }

    Session session;
    Table table{session};
    DataSource source;
    DBGrid grid;
};

void runCases(const QDir &folder, qint64 rows, bool quiet = false)
{
    const QString file = folder.filePath(ensureDatabase(folder, rows));
    const QString alias = QStringLiteral("Big%1").arg(rows);
    const int visible = kVisibleRows;

    std::vector<double> open, openRaw, end, endRaw, middle, middleRaw;
    for (int i = 0; i < kRepeats; ++i) {
        GridUnderTest g(folder.filePath(QStringLiteral("aliases.ini")), alias);
        open.push_back(timed([&] {
            g.table.Open();
            g.paint();
        }));
        openRaw.push_back(rawRead(file, "SELECT id, name, amount FROM big ORDER BY id LIMIT ?", visible));
        end.push_back(timed([&] {
            g.key(Qt::Key_End, Qt::ControlModifier);
            g.paint();
        }));
        endRaw.push_back(rawRead(file, "SELECT id, name, amount FROM big ORDER BY id DESC LIMIT ?", visible));
        const QAbstractItemModel *model = g.grid.model();
        if (!g.table.Eof() || model->index(model->rowCount() - 1, 0).data().toLongLong() != rows)
            throw std::runtime_error("Ctrl+End did not show the last row");
        auto *bar = g.grid.findChild<GridScrollBar *>();
        middle.push_back(timed([&] {
            Q_EMIT bar->positionRequested(0.5);
            g.paint();
        }));
        const QByteArray middleSql = QStringLiteral("SELECT id, name, amount FROM big WHERE id >= %1 ORDER BY id LIMIT ?")
                                         .arg(rows / 2).toUtf8();
        middleRaw.push_back(rawRead(file, middleSql.constData(), visible));
        if (g.table.Eof() || g.table.Bof())
            throw std::runtime_error("the jump to the middle reached an end");
    }
    if (quiet)
        return;
    report("grid_open", rows, median(open), median(openRaw), Measure::residentMb());
    report("grid_end", rows, median(end), median(endRaw), Measure::residentMb());
    report("grid_middle", rows, median(middle), median(middleRaw), Measure::residentMb());
}

void runPages(const QDir &folder, qint64 rows)
{
    const QString file = folder.filePath(ensureDatabase(folder, rows));
    GridUnderTest g(folder.filePath(QStringLiteral("aliases.ini")), QStringLiteral("Big%1").arg(rows));
    g.table.Open();
    g.paint();
    const double before = Measure::residentMb();
    qint64 pages = 0;
    const double ms = timed([&] {
        while (!g.table.Eof()) {
            g.key(Qt::Key_PageDown);
            g.paint();
            ++pages;
        }
    });
    const double after = Measure::residentMb();
    const double raw = rawRead(file, "SELECT id, name, amount FROM big ORDER BY id LIMIT ?", rows);
    report("grid_pages", rows, ms, raw, after);
    QTextStream(stderr) << "grid_pages: " << pages << " pages, rss " << before << " MB after opening, " << after
                        << " MB after the last page\n";
}

// Opening and paging the grid over long values costs about what it costs
// over short ones: pages read the start of each value and its size only.
void runValues(const QDir &folder)
{
    for (const bool longValues : {false, true}) {
        const QString file = folder.filePath(ensureValuesDatabase(folder, longValues));
        const QString alias = longValues ? QStringLiteral("ValuesLong") : QStringLiteral("ValuesShort");
        const char *table = longValues ? "long_values" : "short_values";

        std::vector<double> open, openRaw;
        double growth = 0;
        for (int i = 0; i < kValueRepeats; ++i) {
            const double before = Measure::residentMb();
            GridUnderTest g(folder.filePath(QStringLiteral("aliases.ini")), alias);
            open.push_back(timed([&] {
                g.table.Open();
                g.paint();
            }));
            openRaw.push_back(rawHeadsRead(file, kVisibleRows));
            growth = std::max(growth, Measure::residentMb() - before);
        }
        report("grid_open", 300, median(open), median(openRaw), Measure::residentMb());
        QTextStream(stdout) << QStringLiteral("{\"case\": \"grid_open\", \"table\": \"%1\", \"rss_growth_mb\": %2}\n")
                                   .arg(QLatin1String(table))
                                   .arg(growth, 0, 'f', 1);

        std::vector<double> pages, pagesRaw;
        growth = 0;
        for (int i = 0; i < kValueRepeats; ++i) {
            const double before = Measure::residentMb();
            GridUnderTest g(folder.filePath(QStringLiteral("aliases.ini")), alias);
            g.table.Open();
            g.paint();
            pages.push_back(timed([&] {
                while (!g.table.Eof()) {
                    g.key(Qt::Key_PageDown);
                    g.paint();
                }
            }));
            pagesRaw.push_back(rawHeadsRead(file, 300));
            growth = std::max(growth, Measure::residentMb() - before);
        }
        report("grid_pages", 300, median(pages), median(pagesRaw), Measure::residentMb());
        QTextStream(stdout) << QStringLiteral("{\"case\": \"grid_pages\", \"table\": \"%1\", \"rss_growth_mb\": %2}\n")
                                   .arg(QLatin1String(table))
                                   .arg(growth, 0, 'f', 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool valuesOnly = arguments.removeAll(QStringLiteral("--values")) > 0;
    QString path = !arguments.isEmpty() ? arguments.first() : qEnvironmentVariable("QUORVEL_BENCH_DIR");
    if (path.isEmpty())
        path = QStringLiteral("/tmp/quorvel-bench");
    QDir folder(path);
    folder.mkpath(QStringLiteral("."));

    const qint64 sizes[] = {1000, 1000000, 10000000};
    QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
    if (!aliases.open(QIODevice::WriteOnly))
        return 1;
    for (qint64 rows : sizes)
        aliases.write(QStringLiteral("[Big%1]\nDriver=SQLITE\nDatabase=big%1.db\n\n").arg(rows).toUtf8());
    aliases.write("[ValuesLong]\nDriver=SQLITE\nDatabase=values_long.db\n\n"
                  "[ValuesShort]\nDriver=SQLITE\nDatabase=values_short.db\n\n");
    aliases.close();

    try {
        if (valuesOnly) {
            runValues(folder);
            return 0;
        }
        runCases(folder, 1000, true); // warm-up: fonts, caches, the SQL plugin
        runCases(folder, 1000);
        runCases(folder, 10000000);
        runPages(folder, 1000000);
        runValues(folder);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "grid bench failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
