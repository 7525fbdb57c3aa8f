// quorvel_bench [--sizes 1000,1000000,10000000] [--cases open,last,...] [--repeat 11] [--cache DIR]
//
// Prints one JSON line per case and size: case, rows, ms (through Session and
// Table), raw_ms (the same work with the sqlite3 C API in the same run),
// rss_mb (resident memory after the case). See bench/README.md.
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
void report(const char *name, long long rows, double ms, double rawMs, double bareMs = -1)
{
    std::printf("{\"case\": \"%s\", \"rows\": %lld, \"ms\": %.3f, \"raw_ms\": %.3f, \"rss_mb\": %.1f", name, rows,
                ms, rawMs, Measure::residentMb());
    if (bareMs >= 0)
        std::printf(", \"raw_bare_ms\": %.3f", bareMs);
    std::printf("}\n");
    std::fflush(stdout);
}

QString writeAliases(const QString &folder, const QList<long long> &sizes)
{
    QString text;
    for (long long rows : sizes)
        text += QStringLiteral("[Bench%1]\nDriver=SQLITE\nDatabase=bench_%1.db\n\n").arg(rows);
    const QString path = QDir(folder).filePath(QStringLiteral("bench-aliases.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
    return path;
}

QStringList selectedCases;

bool wanted(const char *name)
{
    return selectedCases.isEmpty() || selectedCases.contains(QLatin1String(name));
}

void runSize(const QString &aliasFile, const QString &path, long long rows, int repeat)
{
    const QString alias = QStringLiteral("Bench%1").arg(rows);
    RawWork raw(path);

    // open: a new connection, the table described, the first page read.
    // Untimed first use: plugin loading and a cold file belong to no case.
    RawWork::openToFirstRow(path);
    TableWork::openToFirstRow(aliasFile, alias);

    if (wanted("open")) {
        const double openRaw = Measure::medianMs(repeat, [&] { RawWork::openToFirstRow(path); });
        const double openMs = Measure::medianMs(repeat, [&] { TableWork::openToFirstRow(aliasFile, alias); });
        report("open", rows, openMs, openRaw);
    }
    TableWork work(aliasFile, alias);
    Table &table = work.table();

    if (wanted("last")) {
    const double lastRaw = Measure::medianMs(repeat, [&] { raw.lastPage(); });
    const double lastMs = Measure::medianMs(repeat, [&] { table.Last(); }, [&] { table.First(); });
    report("last", rows, lastMs, lastRaw);
    }
    if (wanted("middle")) {

    const long long middle = rows / 2;
    const double middleRaw = Measure::medianMs(repeat, [&] { raw.pageAtOffset(middle); });
    const double middleMs = Measure::medianMs(repeat, [&] { table.MoveBy(int(middle)); }, [&] { table.First(); });
    report("middle", rows, middleMs, middleRaw);
    }
    if (wanted("next1000")) {

    const double nextRaw = Measure::medianMs(repeat, [&] { raw.readRows(1001); });
    const double nextMs = Measure::medianMs(repeat, [&] {
        for (int i = 0; i < 1000; ++i)
            table.Next();
    }, [&] { table.First(); });
    report("next1000", rows, nextMs, nextRaw);
    }

    if (rows == 1000000 && wanted("walk")) {
        table.First();
        const double walkRaw = Measure::medianMs(1, [&] { raw.readRows(rows); });
        const double walkMs = Measure::medianMs(1, [&] {
            while (!table.Eof())
                table.Next();
        });
        report("walk", rows, walkMs, walkRaw);
    }
    if (rows == 1000000 && wanted("post10000")) {
        table.First();
        const double bareRaw = Measure::medianMs(1, [&] { raw.updateRows(10000, 6); });
        const double postRaw = Measure::medianMs(1, [&] { raw.postRows(10000, 7); });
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
    QCommandLineOption casesOption(QStringLiteral("cases"), QStringLiteral("Cases to run, comma-separated (all)."),
                                   QStringLiteral("list"));
    parser.addOptions({sizesOption, repeatOption, cacheOption, casesOption});
    parser.process(app);

    QList<long long> sizes;
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        sizes.append(size.toLongLong());
    const int repeat = qMax(1, parser.value(repeatOption).toInt());
    const QString cache = parser.value(cacheOption);
    selectedCases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);

    try {
        QList<QString> paths;
        for (long long rows : sizes)
            paths.append(benchTable(cache, rows));
        const QString aliasFile = writeAliases(cache, sizes);
        for (qsizetype i = 0; i < sizes.size(); ++i)
            runSize(aliasFile, paths[i], sizes[i], repeat);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
