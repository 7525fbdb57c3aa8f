// quorvel_csv_bench [--engines sqlite,postgres] [--sizes 1000000,10000000]
//                   [--cases export,import] [--cache DIR] [--folder DIR] [--general-rows]
//
// CSV export and import of a table through the program's TableExport and
// TableImport, beside the engine's own tool in the same run: `sqlite3` with
// `.mode csv` and SELECT ... ORDER BY id, and `.import` inside BEGIN ...
// COMMIT; `psql` with `\copy (SELECT ... ORDER BY id) TO` and `\copy ...
// FROM` in one transaction. One JSON line per case (see README.md).
// PostgreSQL needs the server scripts/pg.sh starts (its QUORVEL_TEST_PG_*).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "BenchEngine.h"
#include "PeakMemory.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "data/TableImport.h"

namespace {

// Writes one JSON object per line to stdout. The ratio is the program's time over the tool's: 500
// ms against 250 ms prints 2.00, so values above 1 mean the program was slower.
void print(const char *name, const BenchEngine &engine, long long rows, double ms, double toolMs, double grownMb)
{
    std::printf("{\"case\": \"%s\", \"engine\": \"%s\", \"rows\": %lld, \"ms\": %.0f, \"tool_ms\": %.0f, "
                "\"ratio\": %.2f, \"rss_growth_mb\": %.1f}\n",
                name, engine.name(), rows, ms, toolMs, ms / toolMs, grownMb);
    // Makes a finished case visible at once, even when stdout is a pipe and the next case runs for
    // minutes.
    std::fflush(stdout);
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same columns in both files' headers, so either file imports either way.
const QString select = QStringLiteral("SELECT id, name, qty, price, note FROM t ORDER BY id");

// Measures the export first and the import second, each by the program and then by the tool. Both
// imports read the file the program exported, so they work on identical input.
void run(const BenchEngine &engine, long long rows, const QString &folder, const QStringList &cases,
         bool generalRows)
{
    // Engine and size are part of the names, as in ours_sqlite_1000.csv, so the runs of one
    // invocation do not overwrite each other's files.
    const QString stem = QStringLiteral("%1_%2").arg(QLatin1String(engine.name())).arg(rows);
    const QString ours = QDir(folder).filePath(QStringLiteral("ours_%1.csv").arg(stem));
    const QString theirs = QDir(folder).filePath(QStringLiteral("theirs_%1.csv").arg(stem));
    // Declared before the table, so it is destroyed after it.
    Session session;
    session.setAliasFile(engine.aliasFile());
    Table table(session);
    table.setDatabaseName(BenchEngine::alias());

    // An import needs the exported file, so the export also runs when only imports were asked for
    // and the file is missing; its result is then not printed. A file already in the folder is
    // reused.
    if (cases.contains(QStringLiteral("export")) || !QFile::exists(ours)) {
        table.setTableName(QStringLiteral("t"));
        table.Open();
        // Taken after Open(), so memory used for opening the table is not counted as growth.
        const double before = PeakMemory::start();
        QElapsedTimer timer;
        timer.start();
        CsvExportOptions options;
        options.engineRows = !generalRows;
        TableExport::write(table, ours, options);
        const double ms = elapsedMs(timer);
        // Read after the time is taken, so reading /proc does not count towards it.
        const double grown = PeakMemory::grownMb(before);
        table.Close();
        // The two scripts take their arguments in opposite order: the psql one has the query as %1
        // and the file as %2, the sqlite3 one the file first.
        const double toolMs = engine.postgres()
            ? engine.tool(QStringLiteral("\\copy (%1) TO '%2' WITH (FORMAT csv, HEADER)").arg(select, theirs))
            : engine.tool(QStringLiteral(".headers on\n.mode csv\n.output %1\n%2;\n").arg(theirs, select));
        if (cases.contains(QStringLiteral("export")))
            print("export_csv", engine, rows, ms, toolMs, grown);
    }
    if (cases.contains(QStringLiteral("import"))) {
        // Rows left in copy would collide with the imported ids, since id is its primary key.
        engine.exec(QStringLiteral("DELETE FROM copy"));
        table.setTableName(QStringLiteral("copy"));
        table.Open();
        Database &db = session.OpenDatabase(BenchEngine::alias());
        const double before = PeakMemory::start();
        QElapsedTimer timer;
        timer.start();
        // The transaction starts and commits inside the timed span, so the cost of making the rows
        // permanent is included.
        db.StartTransaction();
        CsvImportOptions options;
        // An identity mapping, because the exported SELECT lists the columns in the order copy
        // declares them.
        options.mapping = {0, 1, 2, 3, 4};
        TableImport::read(table, ours, options);
        db.Commit();
        const double ms = elapsedMs(timer);
        const double grown = PeakMemory::grownMb(before);
        table.Close();
        // A time means nothing if rows were lost, so a wrong count ends the run before a result is
        // printed.
        if (engine.count(QStringLiteral("copy")) != rows)
            throw std::runtime_error("the import left a different number of rows");
        // The tool has to start from the same empty table as the program did.
        engine.exec(QStringLiteral("DELETE FROM copy"));
        // Both forms load in one transaction like the program's import: psql through the true
        // argument, sqlite3 through BEGIN and COMMIT in the script. --skip 1 drops the header
        // line, which sqlite3 would otherwise insert as data into an existing table.
        const double toolMs = engine.postgres()
            ? engine.tool(QStringLiteral("\\copy copy FROM '%1' WITH (FORMAT csv, HEADER)").arg(ours), true)
            : engine.tool(QStringLiteral("BEGIN;\n.mode csv\n.import --skip 1 %1 copy\nCOMMIT;\n").arg(ours));
        if (engine.count(QStringLiteral("copy")) != rows)
            throw std::runtime_error("the tool's import left a different number of rows");
        engine.exec(QStringLiteral("DELETE FROM copy"));
        print("import_csv", engine, rows, ms, toolMs, grown);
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
                                   QStringLiteral("1000000,10000000"));
    const QCommandLineOption cases(QStringLiteral("cases"), QStringLiteral("export,import"), QStringLiteral("list"),
                                   QStringLiteral("export,import"));
    // The default folder is fixed at build time by the QUORVEL_BENCH_CACHE macro.
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("Folder of the kept SQLite tables."),
                                   QStringLiteral("dir"), QStringLiteral(QUORVEL_BENCH_CACHE));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Folder of the CSV files."),
                                    QStringLiteral("dir"));
    const QCommandLineOption generalRows(QStringLiteral("general-rows"),
                                         QStringLiteral("Export through the general reading (QVariant rows)."));
    parser.addOptions({engines, sizes, cases, cache, folder, generalRows});
    parser.process(app);
    // Deletes its folder when main() returns, so the CSV files last only when --folder is given.
    // It is declared outside the try block to outlive all the runs.
    QTemporaryDir temp;
    const QString files = parser.isSet(folder) ? parser.value(folder) : temp.path();
    try {
        for (const QString &engine : parser.value(engines).split(u',', Qt::SkipEmptyParts)) {
            for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
                // Built anew for each engine and size. Its constructor rewrites the alias file
                // that run() hands to the session, so each run has to follow its own construction
                // directly.
                const BenchEngine target(engine, parser.value(cache), size.toLongLong());
                run(target, size.toLongLong(), files, parser.value(cases).split(u','), parser.isSet(generalRows));
            }
        }
    } catch (const std::exception &e) {
        // The first failure ends all remaining engines and sizes; results printed before it stay
        // on stdout, apart from this message on stderr.
        std::fprintf(stderr, "quorvel_csv_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
