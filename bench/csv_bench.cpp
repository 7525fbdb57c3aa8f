// CSV export and import of a SQLite table through the program's TableExport
// and TableImport, beside the engine's own tool in the same run:
// `sqlite3 -csv` with SELECT ... ORDER BY key, and `.import` inside
// BEGIN ... COMMIT. One JSON line per case (see README.md).
//
//   quorvel_csv_bench [--rows 1000000] [--folder DIR]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

#include "Measure.h"
#include "data/Database.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "data/TableImport.h"

namespace {

void fill(const QString &path, qint64 rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL, note TEXT);"
                 "CREATE TABLE copy (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price REAL, note TEXT);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (qint64 i = 1; i <= rows; ++i) {
        const QByteArray name = QString::fromUtf8("商品 %1, \"特\"").arg(i).toUtf8();
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, i % 1000);
        sqlite3_bind_double(insert, 4, double(i) / 7.0);
        if (i % 3)
            sqlite3_bind_text(insert, 5, "note\nline", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 5);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double runSqlite3(const QString &database, const QString &script)
{
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("sqlite3"), {database});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char *name, qint64 rows, double ms, double rawMs, double grownMb)
{
    std::printf("{\"case\": \"%s\", \"engine\": \"sqlite\", \"rows\": %lld, \"ms\": %.0f, \"tool_ms\": %.0f, "
                "\"ratio\": %.2f, \"rss_growth_mb\": %.1f}\n",
                name, static_cast<long long>(rows), ms, rawMs, ms / rawMs, grownMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 rows = args.contains(QStringLiteral("--rows"))
        ? args.value(args.indexOf(QStringLiteral("--rows")) + 1).toLongLong()
        : 1000000;
    QTemporaryDir temp;
    const QString folder = args.contains(QStringLiteral("--folder"))
        ? args.value(args.indexOf(QStringLiteral("--folder")) + 1)
        : temp.path();
    const QString database = QDir(folder).filePath(QStringLiteral("csv_bench.db"));
    QFile::remove(database);
    fill(database, rows);
    const QString aliases = QDir(folder).filePath(QStringLiteral("aliases.ini"));
    {
        QFile file(aliases);
        file.open(QIODevice::WriteOnly);
        file.write("[Bench]\nDriver=SQLITE\nDatabase=" + QFile::encodeName(database) + "\n");
    }
    Session::instance().setAliasFile(aliases);
    const QString ours = QDir(folder).filePath(QStringLiteral("ours.csv"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("theirs.csv"));

    // Export.
    double before = Measure::residentMb();
    double grown = 0;
    Table table(Session::instance());
    table.setDatabaseName(QStringLiteral("Bench"));
    table.setTableName(QStringLiteral("t"));
    table.Open();
    QElapsedTimer timer;
    timer.start();
    TableExport::write(table, ours, {});
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;
    grown = Measure::residentMb() - before;
    table.Close();
    const double toolExportMs = runSqlite3(
        database, QStringLiteral(".headers on\n.mode csv\n.output %1\nSELECT * FROM t ORDER BY id;\n").arg(theirs));
    print("export_csv", rows, exportMs, toolExportMs, grown);

    // Import into the empty copy, inside the table's transaction.
    before = Measure::residentMb();
    table.setTableName(QStringLiteral("copy"));
    table.Open();
    Database &db = Session::instance().OpenDatabase(QStringLiteral("Bench"));
    db.StartTransaction();
    CsvImportOptions options;
    options.mapping = {0, 1, 2, 3, 4};
    timer.restart();
    TableImport::read(table, ours, options);
    db.Commit();
    const double importMs = double(timer.nsecsElapsed()) / 1e6;
    grown = Measure::residentMb() - before;
    table.Close();
    const double toolImportMs = runSqlite3(
        database, QStringLiteral("DELETE FROM copy;\nBEGIN;\n.mode csv\n.import --skip 1 %1 copy\nCOMMIT;\n").arg(theirs));
    print("import_csv", rows, importMs, toolImportMs, grown);
    return 0;
}
