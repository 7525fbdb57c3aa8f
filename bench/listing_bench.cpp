// quorvel_listing_bench [--tables 10000] [--repeat 5]
//
// Lists one alias of many tables in the main window, as a click on its node
// does: the table names from the engine, Name.txt read, one node per table and
// the name map written, then the alias expanded and drawn. Table names are
// Japanese; a tenth of them have display names. Prints one JSON line per
// engine: case, rows (tables), ms (median, through the window), raw_ms (the
// same names read with the engine's own catalog query), rss_mb. The SQLite line
// always; the PostgreSQL line when QUORVEL_TEST_PG_HOST (and _PORT, _USER,
// _PASSWORD, _DATABASE) name a server, as scripts/pg.sh start sets them.
#include "Measure.h"
#include "PostgresEnvironment.h"
#include "app/TMainForm.h"
#include "controls/Resources.h"
#include "data/Session.h"
#include "platform/Application.h"
#include "platform/Cp932.h"
#include "platform/ExecutableFolder.h"
#include "platform/ModalSeam.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

// Pads the number to five digits, so 7 gives 取引明細00007 and name order equals number order up to
// 99999. The table builders and the Name.txt loop in main all take names from here, which is what
// makes a display name meet its table.
QString tableName(int i)
{
    return QString::fromUtf8("取引明細%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Throws on a short write as well as on a failed open, so no run is timed against half a file. The
// QFile closes on return, so the bytes are out before the next reader opens the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a benchmark file");
}

void report(const char *name, int tables, double ms, double rawMs)
{
    // The resident memory is read here, after both timings, because they are arguments of the call
    // and finish before this body starts.
    std::printf("{\"case\": \"%s\", \"rows\": %d, \"ms\": %.3f, \"raw_ms\": %.3f, \"rss_mb\": %.1f}\n", name, tables,
                ms, rawMs, Measure::residentMb());
    // Flushed line by line, so a piped reader has the SQLite result while the PostgreSQL one still
    // runs.
    std::fflush(stdout);
}

// Lists `alias` in a fresh window `repeat` times; the median in ms. The first
// run (untimed) opens the database, which the session then keeps open.
double listInWindow(const QString &folder, const QString &alias, int repeat)
{
    // Both lambdas capture this pointer by reference: prepare replaces the window and list works
    // on whichever one is current.
    std::unique_ptr<TMainForm> form;
    // The old window is destroyed before Temp_Table.dat is removed, and the new one is built after
    // that, so no window starts with a file left by the one before it. The last processEvents
    // handles the first show and paint here rather than in list.
    const auto prepare = [&] {
        form.reset();
        QFile::remove(QDir(folder).filePath(QStringLiteral("Temp_Table.dat")));
        form = std::make_unique<TMainForm>();
        form->resize(900, 600);
        form->show();
        QCoreApplication::processEvents();
    };
    // The timed part. A tree without a root item skips the loop and ends in the same exception as
    // an alias that is missing.
    const auto list = [&] {
        QTreeWidgetItem *root = form->TreeView1->topLevelItem(0);
        QTreeWidgetItem *node = nullptr;
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == alias)
                node = root->child(i);
        if (!node)
            throw std::runtime_error("the alias is not in the tree");
        form->TreeView1->setCurrentItem(node);
        node->setExpanded(true);
        // Expanding only schedules the repaint; running the event loop here brings the drawing
        // into the measured time.
        QCoreApplication::processEvents();
        // An alias that fails to open would look very fast, so an empty node ends the benchmark
        // instead of being reported.
        if (node->childCount() == 0)
            throw std::runtime_error("the alias listed no table");
    };
    prepare();
    list();
    // prepare is passed apart from list, so that building a window is not counted as listing time.
    const double ms = Measure::medianMs(repeat, list, prepare);
    form.reset();
    return ms;
}

// Opens its own read-only connection once, outside the timing. Preparing, stepping and finalizing
// are inside, so each run pays for parsing the query too.
double rawSqliteMs(const QString &path, int repeat)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const double ms = Measure::medianMs(repeat, [db] {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name", -1,
                           &statement, nullptr);
        // The names are converted and kept in a list, so the raw figure includes the cost of
        // making strings. The copy is also needed because SQLite's text pointer is valid only
        // until the next step or finalize.
        QStringList names;
        while (sqlite3_step(statement) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        // Finalized in each run; sqlite3_close refuses to close a connection that still has
        // statements.
        sqlite3_finalize(statement);
    });
    sqlite3_close(db);
    return ms;
}

void createSqlite(const QString &path, int tables)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the SQLite file");
    // One transaction around all the tables: without it each CREATE TABLE would commit by itself
    // and wait for the disk.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < tables; ++i) {
        // An INTEGER PRIMARY KEY is SQLite's own row id, so a table needs no extra index and adds
        // just one entry to the schema.
        const QByteArray sql = QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, v TEXT)").arg(tableName(i)).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A database of its own on the server, made afresh for the run; its alias section.
QString createPostgres(const PostgresEnvironment &server, const QString &database, int tables)
{
    // FORCE ends sessions still connected to a database left by an earlier run; without it they
    // would block the drop.
    server.administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    // administer hands back the server's error text, and an empty string means the database was
    // created.
    const QString refused = server.administer(QStringLiteral("CREATE DATABASE %1").arg(database));
    if (!refused.isEmpty())
        throw std::runtime_error(refused.toStdString());
    {
        // The block ends the life of the handle and its queries before removeDatabase, which must
        // not find the connection in use.
        QSqlDatabase db = server.connection(QStringLiteral("bench_fill"), database);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        // A thousand tables a statement: one transaction for all would run out of locks.
        for (int from = 0; from < tables; from += 1000) {
            QString sql;
            // With 2500 tables the statements cover 0 to 999, 1000 to 1999 and 2000 to 2499;
            // std::min cuts the last one short.
            for (int i = from; i < std::min(tables, from + 1000); ++i)
                sql += QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, v TEXT);").arg(tableName(i));
            QSqlQuery query(db);
            if (!query.exec(sql))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    QString section = QStringLiteral("[ListPg]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n")
                          .arg(server.host, server.port, database, server.user);
    // The Password line is written only when there is one, so a server that asks for none gets a
    // section without the key.
    if (!server.password.isEmpty())
        section += QStringLiteral("Password=%1\n").arg(server.password);
    return section + QLatin1Char('\n');
}

double rawPostgresMs(const PostgresEnvironment &server, const QString &database, int repeat)
{
    // Declared outside the block so the result outlives the connection, which has to be gone
    // before removeDatabase.
    double ms = 0;
    {
        QSqlDatabase db = server.connection(QStringLiteral("bench_raw"), database);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        ms = Measure::medianMs(repeat, [&db] {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // The kinds are ordinary tables, views and partitioned tables. Ordering by schema and
            // then name makes the server sort as a listing needs.
            query.exec(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n"
                                      " ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'p')"
                                      " AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
                                      " ORDER BY n.nspname, c.relname"));
            QStringList names;
            while (query.next())
                names << query.value(0).toString();
        });
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("tables"), QStringLiteral("tables in the alias"), QStringLiteral("n"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("timed runs"), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const int tables = parser.value(QStringLiteral("tables")).toInt();
    const int repeat = parser.value(QStringLiteral("repeat")).toInt();

    initResources();
    Application::instance().setTitle(QStringLiteral("Quorvel"));
    // A message box is printed to stderr and answered with 0, so an unattended run does not stop
    // at it and stdout keeps to JSON lines.
    ModalSeam::setMessageBoxHandler([](const ModalSeam::MessageBoxRequest &request) {
        std::fprintf(stderr, "box: %s\n", request.text.toUtf8().constData());
        return 0;
    });
    try {
        // Removes the folder, with the SQLite file, Name.txt and the alias file, when the try
        // block is left, also by an exception.
        QTemporaryDir temp;
        const QString folder = temp.path();
        setExecutableFolderOverride(folder);
        QByteArray names = "[name]\r\n";
        // Every tenth table gets a line, such as 取引明細00010=表示名10, so 10000 tables give 1000
        // display names. The text is encoded as CP932, and the encoder's result is dereferenced
        // directly because these characters all exist in that code page.
        for (int i = 0; i < tables; i += 10)
            names += *Cp932::encode(tableName(i) + QString::fromUtf8("=表示名%1\r\n").arg(i));
        writeFile(QDir(folder).filePath(QStringLiteral("Name.txt")), names);

        const QString sqliteFile = QDir(folder).filePath(QStringLiteral("list.db"));
        createSqlite(sqliteFile, tables);
        QString aliases = QStringLiteral("[ListSqlite]\nDriver=SQLITE\nDatabase=%1\n\n").arg(sqliteFile);
        const PostgresEnvironment server;
        const bool withPostgres = !server.host.isEmpty();
        const QString pgDatabase = QStringLiteral("quorvel_listing_bench");
        if (withPostgres)
            aliases += createPostgres(server, pgDatabase, tables);
        const QString aliasFile = QDir(folder).filePath(QStringLiteral("aliases.ini"));
        writeFile(aliasFile, aliases.toUtf8());
        qputenv("QUORVEL_ALIASES", aliasFile.toLocal8Bit());
        // Set before the first window is built, since listInWindow looks for the alias among the
        // nodes of that window's tree.
        Session::instance().setAliasFile(aliasFile);

        report("list_sqlite", tables, listInWindow(folder, QStringLiteral("ListSqlite"), repeat),
               rawSqliteMs(sqliteFile, repeat));
        if (withPostgres) {
            report("list_postgres", tables, listInWindow(folder, QStringLiteral("ListPg"), repeat),
                   rawPostgresMs(server, pgDatabase, repeat));
        }
        setExecutableFolderOverride(QString());
        // The session keeps its connections: PostgreSQL's database goes by force.
        if (withPostgres)
            server.administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase));
    } catch (const std::exception &error) {
        // An exception skips the drop above and leaves the PostgreSQL database on the server; the
        // drop at the start of createPostgres clears it in the next run.
        std::fprintf(stderr, "quorvel_listing_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
