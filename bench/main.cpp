// quorvel_bench [--sizes 1000,1000000,10000000] [--tables integer,text,composite]
//               [--cases open,last,...] [--repeat 11] [--cache DIR]
//
// Prints one JSON line per case, table shape and size: case, table, rows, ms
// (through Session and Table), raw_ms (the same work with the sqlite3 C API in
// the same run, where there is a raw equivalent), rss_mb (resident memory
// after the case). See bench/README.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "BenchTables.h"
#include "Measure.h"
#include "RawWork.h"
#include "TableWork.h"
#include "data/Table.h"

namespace {

// `bareMs` (post10000 only): plain UPDATEs by key, without the savepoints
// and the read-back a post does, as a second floor.
BenchShape currentShape = BenchShape::Integer;

// `rawMs` < 0: no raw equivalent measured.
void report(const char *name, long long rows, double ms, double rawMs, double bareMs = -1)
{
    // The line is put together in pieces because two keys are optional: a negative raw_ms or
    // raw_bare_ms means not measured, and the key is then left out rather than printed as -1. The
    // table name comes from currentShape, so runSize sets that before its first report.
    std::printf("{\"case\": \"%s\", \"table\": \"%s\", \"rows\": %lld, \"ms\": %.3f", name,
                shapeName(currentShape), rows, ms);
    if (rawMs >= 0)
        std::printf(", \"raw_ms\": %.3f", rawMs);
    std::printf(", \"rss_mb\": %.1f", Measure::residentMb());
    if (bareMs >= 0)
        std::printf(", \"raw_bare_ms\": %.3f", bareMs);
    std::printf("}\n");
    std::fflush(stdout);
}

// Gives the section name that writeAliases writes and runSize looks up. Both take it from here, so
// the two cannot drift apart; a table of 1000 rows ends in _1000.
QString aliasOf(BenchShape shape, long long rows)
{
    return QStringLiteral("Bench_%1_%2").arg(QLatin1String(shapeName(shape))).arg(rows);
}

// paths runs parallel to tables: paths[i] is the database file of tables[i], so both lists must
// have the same length and order.
QString writeAliases(const QString &folder, const QList<QPair<BenchShape, long long>> &tables,
                     const QStringList &paths)
{
    QString text;
    for (qsizetype i = 0; i < tables.size(); ++i)
        text += QStringLiteral("[%1]\nDriver=SQLITE\nDatabase=%2\n\n")
                    .arg(aliasOf(tables[i].first, tables[i].second), paths[i]);
    const QString path = QDir(folder).filePath(QStringLiteral("bench-aliases.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
    return path;
}

// Filled once in main from --cases. An empty list stands for all cases, so leaving the option out
// runs everything.
QStringList selectedCases;

// Compares whole names with case, so "last" does not also select "prior_after_last".
bool wanted(const char *name)
{
    return selectedCases.isEmpty() || selectedCases.contains(QLatin1String(name));
}

void runSize(const QString &aliasFile, const QString &path, long long rows, int repeat, BenchShape shape)
{
    currentShape = shape;
    const QString alias = aliasOf(shape, rows);
    // Keeps one raw connection for all the cases below, so apart from "open" none of them pays for
    // connecting.
    RawWork raw(path, shape);

    // open: a new connection, the table described, the first page read.
    // Untimed first use: plugin loading and a cold file belong to no case.
    RawWork::openToFirstRow(path, shape);
    TableWork::openToFirstRow(aliasFile, alias);

    if (wanted("open")) {
        const double openRaw = Measure::medianMs(repeat, [&] { RawWork::openToFirstRow(path, shape); });
        const double openMs = Measure::medianMs(repeat, [&] { TableWork::openToFirstRow(aliasFile, alias); });
        report("open", rows, openMs, openRaw);
    }
    // Opened after the "open" case and shared by the rest. table refers into work and is valid
    // only as long as work lives.
    TableWork work(aliasFile, alias);
    Table &table = work.table();

    // Each move is followed by what a grid asks after it: the scroll place.
    if (wanted("last")) {
        // The raw figure is taken first, then the same move through Table. The second function
        // passed for Table puts the cursor back on the first row; without it a repeated Last would
        // start at the end and have nothing to do.
        const double lastRaw = Measure::medianMs(repeat, [&] { raw.lastPage(); });
        const double lastMs = Measure::medianMs(repeat, [&] {
            table.Last();
            (void)table.position();
        }, [&] { table.First(); });
        report("last", rows, lastMs, lastRaw);
    }
    if (wanted("jump")) {
        // The jump goes to a place, not a row count: half way by position, beside a raw page that
        // starts from row rows / 2, which is 500 of 1000.
        const double jumpRaw = Measure::medianMs(repeat, [&] { raw.pageFromRow(rows / 2); });
        const double jumpMs = Measure::medianMs(repeat, [&] {
            table.moveToPosition(0.5);
            (void)table.position();
        }, [&] { table.First(); });
        report("jump", rows, jumpMs, jumpRaw);
    }
    if (wanted("prior_after_last")) {
        const double priorRaw = Measure::medianMs(repeat, [&] { raw.lastPageAndOneMore(); });
        const double priorMs = Measure::medianMs(repeat, [&] {
            table.Last();
            (void)table.position();
            // Steps back from the last row, which the raw side matches with the last page and one
            // more read.
            table.Prior();
            (void)table.position();
        }, [&] { table.First(); });
        report("prior_after_last", rows, priorMs, priorRaw);
    }
    if (wanted("middle")) {
        // Unlike "jump", this counts rows: MoveBy goes exactly rows / 2 forward from the first
        // row, and the raw page is read at that offset. The default sizes give at most 5000000,
        // well within int.
        const long long middle = rows / 2;
        const double middleRaw = Measure::medianMs(repeat, [&] { raw.pageAtOffset(middle); });
        const double middleMs = Measure::medianMs(repeat, [&] { table.MoveBy(int(middle)); }, [&] { table.First(); });
        report("middle", rows, middleMs, middleRaw);
    }
    if (wanted("next1000")) {
        // 1001 rows, because Table starts on the first row and then makes 1000 steps: both sides
        // reach row 1001.
        const double nextRaw = Measure::medianMs(repeat, [&] { raw.readRows(1001); });
        const double nextMs = Measure::medianMs(repeat, [&] {
            for (int i = 0; i < 1000; ++i) {
                table.Next();
                (void)table.position();
            }
        }, [&] { table.First(); });
        report("next1000", rows, nextMs, nextRaw);
    }

    // Walks the whole table, so it is kept to the one size of a million rows and to a single run.
    if (rows == 1000000 && wanted("walk")) {
        // There is no reset function in this case; the cursor is put on the first row here,
        // outside the timing.
        table.First();
        const double walkRaw = Measure::medianMs(1, [&] { raw.readRows(rows); });
        const double walkMs = Measure::medianMs(1, [&] {
            while (!table.Eof())
                table.Next();
        });
        report("walk", rows, walkMs, walkRaw);
    }
    if (rows >= 1000000 && wanted("post10000")) {
        // A walk before this leaves the cursor at the end of the table, so it is put back first.
        table.First();
        // Stays at -1 for the text and composite shapes, which makes report leave both raw keys
        // out of the line.
        double bareRaw = -1;
        double postRaw = -1;
        if (shape == BenchShape::Integer) { // the raw statements are written for the rowid table
            // The three passes are given different values, 6, 7 and 8, so none of them writes back
            // what the one before it stored.
            bareRaw = Measure::medianMs(1, [&] { raw.updateRows(10000, 6); });
            postRaw = Measure::medianMs(1, [&] { raw.postRows(10000, 7); });
        }
        const double postMs = Measure::medianMs(1, [&] { work.postRows(10000, 8); });
        report("post10000", rows, postMs, postRaw, bareRaw);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Row counts, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,1000000,10000000"));
    QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs per timed case (median)."),
                                    QStringLiteral("n"), QStringLiteral("11"));
    QCommandLineOption cacheOption(QStringLiteral("cache"), QStringLiteral("Folder of the cached tables."),
                                   QStringLiteral("dir"), QStringLiteral(QUORVEL_BENCH_CACHE));
    // Has no default, so the value is empty and wanted lets all the cases through.
    QCommandLineOption casesOption(QStringLiteral("cases"), QStringLiteral("Cases to run, comma-separated (all)."),
                                   QStringLiteral("list"));
    QCommandLineOption tablesOption(QStringLiteral("tables"),
                                    QStringLiteral("Key shapes, comma-separated: integer, text, composite."),
                                    QStringLiteral("list"), QStringLiteral("integer,text,composite"));
    parser.addOptions({sizesOption, repeatOption, cacheOption, casesOption, tablesOption});
    parser.process(app);

    // Empty parts are skipped, so a trailing comma adds no table of zero rows.
    QList<long long> sizes;
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        sizes.append(size.toLongLong());
    // Text that is not a number converts to 0, which is raised to 1, so a median always has at
    // least one run.
    const int repeat = qMax(1, parser.value(repeatOption).toInt());
    const QString cache = parser.value(cacheOption);
    selectedCases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);

    try {
        QList<QPair<BenchShape, long long>> tables;
        // Sizes are the outer loop: all the shapes of 1000 rows come first, then those of the next
        // size, and the output lines follow that order.
        for (long long rows : sizes) {
            for (const QString &name : parser.value(tablesOption).split(u',', Qt::SkipEmptyParts))
                tables.append({shapeNamed(name), rows});
        }
        // All tables are fetched or built before the first timing, since the alias file needs
        // every path and building must not fall between measurements.
        QStringList paths;
        for (const auto &table : tables)
            paths.append(benchTable(cache, table.second, table.first));
        const QString aliasFile = writeAliases(cache, tables, paths);
        for (qsizetype i = 0; i < tables.size(); ++i)
            runSize(aliasFile, paths[i], tables[i].second, repeat, tables[i].first);
    } catch (const std::exception &e) {
        // Errors go to stderr and the exit code is 1, so the lines already on stdout stay valid
        // JSON.
        std::fprintf(stderr, "quorvel_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
