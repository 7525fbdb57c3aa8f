// quorvel_sort_bench [--engines sqlite,postgres] [--sizes 1000,10000000] [--repeat 5] [--cache DIR]
//
// A sorted view through Table::setSort on the table BenchEngine builds, by a
// column an index leads (name) and by one no index has (price), beside the
// raw statement that reads the same page, in the same run. One JSON line per
// case, column and size (see README.md). PostgreSQL needs the server
// scripts/pg.sh starts (its QUORVEL_TEST_PG_*).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

#include "BenchEngine.h"
#include "Measure.h"
#include "PeakMemory.h"
#include "TableWork.h"
#include "data/Field.h"
#include "data/Table.h"
#include "engine/StatementCounter.h"

namespace {

constexpr int pageRows = 100;

void print(const char *name, const BenchEngine &engine, const char *column, long long rows, double ms, double rawMs,
           double grownMb)
{
    std::printf("{\"case\": \"%s\", \"engine\": \"%s\", \"column\": \"%s\", \"rows\": %lld, \"ms\": %.3f, "
                "\"raw_ms\": %.3f, \"ratio\": %.2f, \"rss_growth_mb\": %.1f}\n",
                name, engine.name(), column, rows, ms, rawMs, ms / rawMs, grownMb);
    std::fflush(stdout);
}

QStringList wantedColumns;
bool trace = false; // the statements of a jump go to stderr

void run(const BenchEngine &engine, long long rows, int repeat)
{
    TableWork work(engine.aliasFile(), BenchEngine::alias());
    Table &table = work.table();
    const QString columns = QStringLiteral("SELECT id, name, qty, price, note FROM t");
    // Untimed first use: the long-work runner's first start belongs to no case.
    table.setSort(table.FieldByName(QStringLiteral("name"))->Index(), false);
    table.setSort(-1, false);
    for (const auto &[column, label] : {std::pair{"name", "indexed"}, std::pair{"price", "unindexed"}}) {
        if (!wantedColumns.contains(QLatin1String(label)))
            continue;
        const int field = table.FieldByName(QLatin1String(column))->Index();
        const QString byColumn = QStringLiteral(" ORDER BY %1, id LIMIT %2").arg(QLatin1String(column)).arg(pageRows);
        const QString backwards =
            QStringLiteral(" ORDER BY %1 DESC, id DESC LIMIT %2").arg(QLatin1String(column)).arg(pageRows);

        // sort_open: the first page of the view in the column's order.
        double before = PeakMemory::start();
        const double openRaw = Measure::medianMs(repeat, [&] { engine.read(columns + byColumn); });
        const double openMs = Measure::medianMs(repeat, [&] { table.setSort(field, false); },
                                                [&] { table.setSort(-1, false); });
        print("sort_open", engine, label, rows, openMs, openRaw, PeakMemory::grownMb(before));

        table.setSort(field, false);
        before = PeakMemory::start();
        const double lastRaw = Measure::medianMs(repeat, [&] { engine.read(columns + backwards); });
        const double lastMs = Measure::medianMs(repeat, [&] { table.Last(); }, [&] { table.First(); });
        print("sort_last", engine, label, rows, lastMs, lastRaw, PeakMemory::grownMb(before));

        // sort_jump: the scroll bar's jump to the middle; raw reads the page
        // from the value the jump reached.
        before = PeakMemory::start();
        const double jumpMs = Measure::medianMs(repeat, [&] { table.moveToPosition(0.5); }, [&] { table.First(); });
        const QVariant reached = table.Fields().at(size_t(field))->Value();
        if (trace) {
            table.First();
            StatementCounter counter;
            table.moveToPosition(0.5);
            for (const QString &sql : counter.statements())
                std::fprintf(stderr, "sort_jump %s: %s\n", label, qPrintable(sql));
        }
        const QString fromValue = QStringLiteral(" WHERE %1 >= ?").arg(QLatin1String(column)) + byColumn;
        const double jumpRaw = Measure::medianMs(repeat, [&] { engine.read(columns + fromValue, {reached}); });
        print("sort_jump", engine, label, rows, jumpMs, jumpRaw, PeakMemory::grownMb(before));
        table.setSort(-1, false);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption engines(QStringLiteral("engines"), QStringLiteral("sqlite,postgres"),
                                     QStringLiteral("list"), QStringLiteral("sqlite,postgres"));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Row counts."), QStringLiteral("list"),
                                   QStringLiteral("1000,10000000"));
    const QCommandLineOption repeat(QStringLiteral("repeat"), QStringLiteral("Runs per case (median)."),
                                    QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("Folder of the kept SQLite tables."),
                                   QStringLiteral("dir"), QStringLiteral(QUORVEL_BENCH_CACHE));
    const QCommandLineOption traceOption(QStringLiteral("trace"), QStringLiteral("Print the statements of a jump."));
    const QCommandLineOption columnsOption(QStringLiteral("columns"), QStringLiteral("indexed,unindexed"),
                                           QStringLiteral("list"), QStringLiteral("indexed,unindexed"));
    parser.addOptions({engines, sizes, repeat, cache, traceOption, columnsOption});
    parser.process(app);
    trace = parser.isSet(traceOption);
    wantedColumns = parser.value(columnsOption).split(u',');
    try {
        for (const QString &engine : parser.value(engines).split(u',', Qt::SkipEmptyParts)) {
            for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
                const BenchEngine target(engine, parser.value(cache), size.toLongLong());
                run(target, size.toLongLong(), qMax(1, parser.value(repeat).toInt()));
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel_sort_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
