/*
 * Sets up a database holding table t on SQLite or PostgreSQL, then runs SQL and the engine's
 * command-line tool against it. The constructor opens a Qt connection under a name, writes an
 * alias file for the same database, refills t unless its row count already matches, and recreates
 * an empty copy. The query methods look the connection up again by that name, so they depend on
 * the constructor having opened it. tool() bypasses the connection and starts a separate process
 * on the same database. A failed statement on the connection becomes a std::runtime_error carrying
 * the driver's message.
 */
#include "BenchEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <stdexcept>

#include "PostgresEnvironment.h"

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

} // namespace

// Any engine other than "postgres" takes the SQLite branch. The connection name joins engine and
// row count, as in bench_engine_sqlite_1000, so objects that differ in either can exist side by
// side.
BenchEngine::BenchEngine(const QString &engine, const QString &cache, long long rows)
    : m_postgres(engine == QStringLiteral("postgres")),
      m_connection(QStringLiteral("bench_engine_%1_%2").arg(engine).arg(rows))
{
    const QString cacheFolder = QDir(cache).absolutePath(); // the alias file names the database by it
    const PostgresEnvironment server;
    QString alias;
    if (m_postgres) {
        if (server.host.isEmpty())
            fail(QStringLiteral("no PostgreSQL server named: eval \"$(bash scripts/pg.sh start)\" first"));
        m_database = QStringLiteral("transfer_%1").arg(rows);
        server.administer(QStringLiteral("CREATE DATABASE ") + m_database); // fails harmlessly when it exists
        QSqlDatabase db = server.connection(m_connection, m_database);
        if (!db.open())
            fail(db.lastError().text());
        alias = QStringLiteral("[Bench]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                    .arg(server.host, server.port, m_database, server.user, server.password);
    } else {
        // SQLite creates a missing database file on opening, but not a missing folder.
        QDir().mkpath(cacheFolder);
        m_database = QDir(cacheFolder).filePath(QStringLiteral("transfer_%1.db").arg(rows));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_database);
        if (!db.open())
            fail(db.lastError().text());
        alias = QStringLiteral("[Bench]\nDriver=SQLITE\nDatabase=%1\n").arg(m_database);
    }
    // The name holds the engine but not the row count, so the file describes the database of the
    // last object built for that engine.
    m_aliasFile = QDir(cacheFolder).filePath(QStringLiteral("transfer-%1-aliases.ini").arg(engine));
    QFile file(m_aliasFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(alias.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + m_aliasFile);
    file.close();

    // A missing t makes count() throw, which leaves ready false and leads to a build. A table of
    // another size, say 500 rows when 1000 are asked for, is rebuilt too.
    bool ready = false;
    try {
        ready = count(QStringLiteral("t")) == rows;
    } catch (const std::runtime_error &) {
    }
    if (!ready)
        fill(rows);
    // Recreated for each object, so rows from an earlier run never reach an import. PostgreSQL's
    // REAL has only four bytes; DOUBLE PRECISION matches the eight of SQLite's REAL.
    exec(QStringLiteral("DROP TABLE IF EXISTS copy"));
    exec(QStringLiteral("CREATE TABLE copy (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price %1, note TEXT)")
             .arg(m_postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL")));
}

BenchEngine::~BenchEngine()
{
    // The temporary handle is gone when this statement ends, as removeDatabase() needs. The false
    // stops the lookup from reopening the connection.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void BenchEngine::exec(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        fail(sql + QStringLiteral(": ") + query.lastError().text());
}

long long BenchEngine::count(const QString &table) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The table name is joined into the text because SQL parameters cannot stand for identifiers.
    // An empty table still gives one row, holding 0, so a failed next() is an error.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !query.next())
        fail(query.lastError().text());
    return query.value(0).toLongLong();
}

void BenchEngine::read(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Has to be set before prepare(); it lets the driver drop rows already passed instead of
    // keeping the whole result.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!ok || !query.exec())
        fail(sql + QStringLiteral(": ") + query.lastError().text());
    while (query.next()) {
        // Fetches five values, the column count of t, so the cost of turning them into QVariants
        // is part of the read.
        for (int i = 0; i < 5; ++i)
            query.value(i);
    }
}

// The index and the statistics come after the insert: building the index once costs less than
// updating it for every row, and ANALYZE then covers it.
void BenchEngine::fill(long long rows) const
{
    std::fprintf(stderr, "building the %s table of %lld rows\n", name(), rows);
    exec(QStringLiteral("DROP TABLE IF EXISTS t"));
    exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, price %1, note TEXT)")
             .arg(m_postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL")));
    // The same values on both engines: every expression below reads alike.
    const QString values = QString::fromUtf8(
        "SELECT i, '商品 ' || i || ', \"特\"', i % 1000, ((%2 * 7919) % 1000003) / 7.0, "
        "CASE WHEN i % 3 <> 0 THEN 'note' || %1 || 'line' END FROM ");
    // %1 is the engine's function for a line break and %2 the row number. Row 1 gets qty 1, price
    // 7919 / 7.0 and a two-line note; row 3 gets a NULL note. The bigint cast is needed because i
    // * 7919 passes the 32-bit limit from i = 271182 on, while SQLite computes in 64 bits.
    if (m_postgres) {
        exec(QStringLiteral("INSERT INTO t ") + values.arg(QStringLiteral("chr(10)"), QStringLiteral("i::bigint"))
             + QStringLiteral("generate_series(1, %1) AS s(i)").arg(rows));
        // PostgreSQL refuses VACUUM inside a transaction block, so it stands as a statement of its
        // own.
        exec(QStringLiteral("VACUUM ANALYZE t"));
    } else {
        // The recursion adds 1 while i is below the limit: a limit of 3 gives 1, 2, 3. The
        // trailing "s" completes the FROM of the shared template.
        exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                            "INSERT INTO t ").arg(rows)
             + values.arg(QStringLiteral("char(10)"), QStringLiteral("i")) + QStringLiteral("s"));
    }
    exec(QStringLiteral("CREATE INDEX t_name ON t (name)"));
    exec(QStringLiteral("ANALYZE"));
}

// The time runs from before the process starts until it has ended, so it includes the tool's
// startup and its connecting.
double BenchEngine::tool(const QString &script, bool transaction) const
{
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    if (m_postgres) {
        const PostgresEnvironment server;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // psql reads the password from this variable, so it does not stop to prompt.
        environment.insert(QStringLiteral("PGPASSWORD"), server.password);
        tool.setProcessEnvironment(environment);
        // -X skips the user's psqlrc, whose settings could change the run, and -q drops
        // informational output.
        QStringList arguments{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server.host,
                              QStringLiteral("-p"), server.port, QStringLiteral("-U"), server.user,
                              QStringLiteral("-d"), m_database, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
        if (transaction)
            arguments.append(QStringLiteral("-1"));
        arguments << QStringLiteral("-c") << script;
        tool.start(QStringLiteral("psql"), arguments);
        tool.closeWriteChannel();
    } else {
        tool.start(QStringLiteral("sqlite3"), {m_database});
        tool.write(script.toUtf8());
        // The end of input is what makes sqlite3 finish; without it the wait below would not
        // return.
        tool.closeWriteChannel();
    }
    // -1 lifts QProcess's default limit of 30 seconds, which a large table can exceed.
    tool.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        fail(QStringLiteral("the tool failed: ") + QString::fromLocal8Bit(tool.readAllStandardError()));
    // A zero exit code alone is not enough: any text on stderr also counts as a failure.
    const QByteArray errors = tool.readAllStandardError();
    if (!errors.isEmpty())
        fail(QStringLiteral("the tool said: ") + QString::fromLocal8Bit(errors));
    return ms;
}
