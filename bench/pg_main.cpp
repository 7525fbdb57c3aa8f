// quorvel_pg_bench --port N [--engine postgres|mariadb] [--host 127.0.0.1] [--user postgres]
//                  [--sizes 1000,1000000,10000000] [--cases open,last,...] [--repeat 11]
//
// The cases of quorvel_bench on PostgreSQL or MariaDB: one JSON line per case
// and size, ms through Session and Table beside raw_ms, the same work done
// with plain QSqlQuery statements in the same run. bench/pg-bench.sh and
// bench/mariadb-bench.sh start the server it needs; see bench/README.md.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "Measure.h"
#include "TableWork.h"
#include "data/Table.h"
#include "pg_work.h"

namespace {

// Goes into each JSON line. main sets it from --engine before anything is reported; it points at a
// string literal, so nothing has to free it.
const char *engineName = "postgres";

void report(const char *name, long long rows, double ms, double rawMs, double bareMs = -1)
{
    // raw_ms is printed unconditionally, since each case here has a raw counterpart. Only the bare
    // figure is optional, with a negative value meaning not measured.
    std::printf("{\"engine\": \"%s\", \"case\": \"%s\", \"rows\": %lld, \"ms\": %.3f, \"raw_ms\": %.3f, "
                "\"rss_mb\": %.1f",
                engineName, name, rows, ms, rawMs, Measure::residentMb());
    if (bareMs >= 0)
        std::printf(", \"raw_bare_ms\": %.3f", bareMs);
    std::printf("}\n");
    std::fflush(stdout);
}

// An empty list means that all cases run; main fills it once from --cases.
QStringList selectedCases;

// Matches the full name, prefix included: "last" does not select "keyless_last", which has to be
// asked for by itself.
bool wanted(const char *name)
{
    return selectedCases.isEmpty() || selectedCases.contains(QLatin1String(name));
}

// The plain statements that read what a case reads through Table.
struct RawReads {
    // Held as functions so that navigationCases can run unchanged on the keyed and the keyless
    // table. The lambdas runSize passes capture its RawWork by reference, so they must not outlive
    // it.
    std::function<void()> lastPage;
    // The argument is the number of rows to skip, so 0 is the first page.
    std::function<void(long long)> pageAtOffset;
    // Takes the number of rows to read from the start of the table.
    std::function<void(int)> readRows;
};

// Last, MoveBy(rows / 2) and 1 000 Next on `table`, each beside its raw read;
// the case names carry `prefix`.
void navigationCases(const char *prefix, Table &table, long long rows, int repeat, const RawReads &raw)
{
    // Returns the QByteArray by value. Its constData is used inside the same expression below,
    // where the temporary still lives; a pointer kept for a later statement would dangle.
    const auto name = [prefix](const char *base) -> QByteArray { return QByteArray(prefix) + base; };
    if (wanted(name("last").constData())) {
        const double lastRaw = Measure::medianMs(repeat, raw.lastPage);
        // First is the reset between runs, so each Last starts from the top of the table rather
        // than from where the last run ended.
        const double lastMs = Measure::medianMs(repeat, [&] { table.Last(); }, [&] { table.First(); });
        report(name("last").constData(), rows, lastMs, lastRaw);
    }
    if (wanted(name("middle").constData())) {
        // MoveBy starts at the first row, so rows / 2 steps land on the row that the raw page at
        // the same offset begins with: 500 for 1000 rows.
        const long long middle = rows / 2;
        const double middleRaw = Measure::medianMs(repeat, [&] { raw.pageAtOffset(middle); });
        const double middleMs = Measure::medianMs(repeat, [&] { table.MoveBy(int(middle)); }, [&] { table.First(); });
        report(name("middle").constData(), rows, middleMs, middleRaw);
    }
    if (wanted(name("next1000").constData())) {
        // One more than the 1000 steps, because the row the cursor starts on has to be read too.
        const double nextRaw = Measure::medianMs(repeat, [&] { raw.readRows(1001); });
        const double nextMs = Measure::medianMs(repeat, [&] {
            for (int i = 0; i < 1000; ++i)
                table.Next();
        }, [&] { table.First(); });
        report(name("next1000").constData(), rows, nextMs, nextRaw);
    }
}

QString writeAliases(const QString &folder, const PgBench::Server &server, const QList<long long> &sizes)
{
    // The first arg fills both places of %1, so 1000 rows give section PgBench1000 with
    // Database=bench_1000. The driver is numbered %5 because it is supplied last. These names must
    // agree with the alias in runSize and the database name in ensureTable.
    QString text;
    for (long long rows : sizes)
        text += QStringLiteral("[PgBench%1]\nDriver=%5\nHost=%2\nPort=%3\nDatabase=bench_%1\nUser=%4\n\n")
                    .arg(rows)
                    .arg(server.host)
                    .arg(server.port)
                    .arg(server.user)
                    .arg(server.mariaDb ? QStringLiteral("MARIADB") : QStringLiteral("POSTGRES"));
    const QString path = QDir(folder).filePath(QStringLiteral("pg-bench-aliases.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the alias file");
    return path;
}

void runSize(const PgBench::Server &server, const QString &aliasFile, long long rows, int repeat)
{
    const QString alias = QStringLiteral("PgBench%1").arg(rows);
    // Has to come first: the alias already names this database, but on a new server it is created
    // and filled only here, outside all timings.
    const QString database = PgBench::ensureTable(server, rows);
    // Connects once and is reused by the raw side of each case except "open", which connects anew
    // in each run.
    PgBench::RawWork raw(server, database);

    // Untimed first use: plugin loading and a cold cache belong to no case.
    PgBench::RawWork::openToFirstRow(server, database);
    TableWork::openToFirstRow(aliasFile, alias);

    if (wanted("open")) {
        const double openRaw = Measure::medianMs(repeat, [&] { PgBench::RawWork::openToFirstRow(server, database); });
        const double openMs = Measure::medianMs(repeat, [&] { TableWork::openToFirstRow(aliasFile, alias); });
        report("open", rows, openMs, openRaw);
    }
    // Opened once for the cases on the keyed table; table is a reference into it.
    TableWork work(aliasFile, alias);
    Table &table = work.table();

    // The empty prefix leaves the plain names "last", "middle" and "next1000".
    navigationCases("", table, rows, repeat,
                    {[&] { raw.lastPage(); }, [&](long long offset) { raw.pageAtOffset(offset); },
                     [&](int count) { raw.readRows(count); }});
    if (wanted("jump")) {
        // The raw side finds the middle from the smallest and largest id and reads a page from
        // there, so neither side has to count through half the rows.
        const double jumpRaw = Measure::medianMs(repeat, [&] { raw.jumpToMiddle(); });
        const double jumpMs = Measure::medianMs(repeat, [&] { table.moveToPosition(0.5); }, [&] { table.First(); });
        report("jump", rows, jumpMs, jumpRaw);
    }
    // MariaDB keeps the row id of a keyless table from SQL: no such cases there.
    if (!server.mariaDb && (wanted("keyless_last") || wanted("keyless_middle") || wanted("keyless_next1000"))) {
        // The copy without a key is made only when one of its cases is wanted, because building it
        // from a large table takes time.
        PgBench::ensureKeylessTable(server, database);
        // Uses the same alias and database but opens t_heap, and closes at the end of this block,
        // before the walk and the posts.
        TableWork heapWork(aliasFile, alias, QStringLiteral("t_heap"));
        navigationCases("keyless_", heapWork.table(), rows, repeat,
                        {[&] { raw.keylessLastPage(); }, [&](long long offset) { raw.keylessPageAtOffset(offset); },
                         [&](int count) { raw.keylessReadRows(count); }});
    }
    if (rows == 1000000 && wanted("walk")) {
        // Puts the cursor on the first row outside the timing, since the walk is a single run
        // without a reset function.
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
        // The raw passes commit before they return, so their row locks are gone when work posts to
        // the same table through its own connection. The values 6, 7 and 8 differ, so that each
        // pass changes what the last one stored.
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
    QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server address."), QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    // Has no default: without the option the value is empty, converts to 0 and is turned down by
    // the check below.
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"));
    QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Role, trusted from the address."),
                                  QStringLiteral("user"), QStringLiteral("postgres"));
    QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Row counts, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,1000000,10000000"));
    QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs per timed case (median)."),
                                    QStringLiteral("n"), QStringLiteral("11"));
    QCommandLineOption casesOption(QStringLiteral("cases"), QStringLiteral("Cases to run, comma-separated (all)."),
                                   QStringLiteral("list"));
    QCommandLineOption engineOption(QStringLiteral("engine"), QStringLiteral("postgres or mariadb."),
                                    QStringLiteral("engine"), QStringLiteral("postgres"));
    parser.addOptions({hostOption, portOption, userOption, sizesOption, repeatOption, casesOption, engineOption});
    parser.process(app);

    // Only the exact word mariadb selects MariaDB; any other value runs as PostgreSQL.
    const bool mariaDb = parser.value(engineOption) == QStringLiteral("mariadb");
    engineName = mariaDb ? "mariadb" : "postgres";
    PgBench::Server server{parser.value(hostOption), parser.value(portOption).toInt(), parser.value(userOption),
                           mariaDb};
    // Wrong usage returns 2, while a failure during the run returns 1, so a calling script can
    // tell them apart.
    if (server.port <= 0) {
        std::fprintf(stderr, "quorvel_pg_bench: --port is required (bench/pg-bench.sh or mariadb-bench.sh starts the server)\n");
        return 2;
    }
    QList<long long> sizes;
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        sizes.append(size.toLongLong());
    // A missing or unreadable number becomes 0 and is raised to one run.
    const int repeat = qMax(1, parser.value(repeatOption).toInt());
    selectedCases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);

    try {
        // Holds only the alias file and goes away with it at the end of the block. The bench
        // databases stay on the server, where ensureTable finds them the next time.
        QTemporaryDir folder;
        const QString aliasFile = writeAliases(folder.path(), server, sizes);
        // Each size is built and measured before the next begins, so the results of small tables
        // are out before a large one is filled.
        for (long long rows : sizes)
            runSize(server, aliasFile, rows, repeat);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel_pg_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
