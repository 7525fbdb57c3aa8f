/*
 * Sets up the database that the contract suite runs against, and the side connection that prepares
 * and inspects it. create picks the fixture for an engine name; the fixture writes an alias file,
 * which newSession hands to the sessions under test, while exec and column go through run on a Qt
 * connection of their own. The SQLite fixture opens that connection in reset, so reset has to come
 * before exec or column; the PostgreSQL one opens it in its constructor. Both use the same
 * connection name, so only one fixture can be in use at a time.
 */
#include "EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

#include "DatabaseFixture.h"
#include "data/Session.h"

namespace {

// Replaces any earlier content. A short write throws just as a failed open does, so that a cut-off
// alias file does not show up later as a puzzling connection error.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error(QString("cannot write " + path).toStdString());
}

// Runs one statement on a named Qt connection, throwing on failure.
QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(connection));
    // Without values the text is executed directly, with no prepare step; a statement with ? marks
    // must come with its values.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            throw std::runtime_error(QString("exec failed: " + sql + " -> " + query.lastError().text()).toStdString());
        return query;
    }
    if (!query.prepare(sql))
        throw std::runtime_error(QString("prepare failed: " + sql + " -> " + query.lastError().text()).toStdString());
    // Values are bound by position from 0, so values[0] goes to the first ? mark.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        throw std::runtime_error(QString("exec failed: " + sql + " -> " + query.lastError().text()).toStdString());
    // The query still holds its result. Callers either read it through firstColumn or call finish
    // on it.
    return query;
}

// Reads the result to its end and keeps the first column only; no rows give an empty list. A NULL
// becomes an invalid QVariant, whereas value(0) would give a null one that still carries the
// column's type.
QVariantList firstColumn(QSqlQuery &&query)
{
    QVariantList values;
    while (query.next())
        values.append(query.isNull(0) ? QVariant() : query.value(0));
    return values;
}

// SQLite files, reached directly (sqlite) or through the SQLite ODBC driver (odbc).
class SqliteFileFixture : public EngineFixture {
public:
    SqliteFileFixture(const QString &folder, bool viaOdbc) : m_folder(folder), m_viaOdbc(viaOdbc)
    {
        m_file = folder + QStringLiteral("/test.db");
        m_aliasFile = folder + QStringLiteral("/aliases.ini");
        QByteArray aliases;
        // The ODBC aliases hold only DSN names; the files behind them are set in the odbc.ini that
        // create writes to the same folder before it builds this object.
        if (viaOdbc) {
            aliases = "[Test]\nDriver=ODBC\nDSN=QuorvelTest\n\n[Broken]\nDriver=ODBC\nDSN=QuorvelBroken\n";
        } else {
            aliases = "; a relative path starts at this folder\n[Test]\nDriver=SQLITE\nDatabase=test.db\n\n"
                      "[Broken]\nDriver=SQLITE\nDatabase=missing.db\n";
        }
        writeFile(m_aliasFile, aliases);
    }
    ~SqliteFileFixture() override { QSqlDatabase::removeDatabase(m_side); }

    QString engineName() const override { return m_viaOdbc ? QStringLiteral("odbc") : QStringLiteral("sqlite"); }

    void reset() override
    {
        // The order matters: the old connection has the file open, so it goes first, then the
        // file, and then the same name is registered again for a new, empty database. db is local
        // because Qt wants no handle left when the connection is removed next time.
        QSqlDatabase::removeDatabase(m_side);
        QFile::remove(m_file);
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_side);
        db.setDatabaseName(m_file);
        if (!db.open())
            throw std::runtime_error("cannot create the test database");
        // Creates the file now, so the engine finds it.
        run(m_side, QStringLiteral("PRAGMA user_version = 1"), {});
    }
    // finish ends the statement at once, so that the side connection keeps no lock on the file
    // while the tests use it.
    void exec(const QString &sql, const QVariantList &values) override { run(m_side, sql, values).finish(); }
    QVariantList column(const QString &sql) override { return firstColumn(run(m_side, sql, {})); }

    QString autoKeyColumn() const override { return QStringLiteral("INTEGER PRIMARY KEY"); }
    bool keylessTableIsEditable() const override { return !m_viaOdbc; }
    // SQLite creates a missing file when it opens one for writing, so the presence of missing.db
    // tells that opening the broken alias made a database.
    bool brokenDatabaseExists() override { return QFileInfo::exists(m_folder + QStringLiteral("/missing.db")); }

    QString file() const { return m_file; }

private:
    QString m_folder;
    QString m_file;
    bool m_viaOdbc;
    QString m_side = QStringLiteral("fixture-side");
};

// The test server, reached directly (postgres) or through psqlODBC (odbc-postgres).
class PostgresFixture : public EngineFixture {
public:
    PostgresFixture(const QString &folder, bool viaOdbc) : m_viaOdbc(viaOdbc)
    {
        if (m_server.host.isEmpty())
            throw std::runtime_error("QUORVEL_TEST_PG_HOST is not set: start the server with scripts/pg.sh start");
        // Twelve hex digits of a random UUID give each run its own database, so that runs sharing
        // one server do not drop each other's tables.
        m_database = QStringLiteral("quorvel_test_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // administer returns the error text, and an empty string stands for success.
        const QString refused = m_server.administer(QStringLiteral("CREATE DATABASE ") + m_database);
        if (!refused.isEmpty())
            throw std::runtime_error(refused.toStdString());

        auto side = m_server.connection(m_side, m_database);
        if (!side.open())
            throw std::runtime_error(side.lastError().text().toStdString());
        // Keeps out notices, such as those PostgreSQL sends for each object that a DROP SCHEMA ...
        // CASCADE in reset takes along.
        run(m_side, QStringLiteral("SET client_min_messages = warning"), {}).finish();

        m_aliasFile = folder + QStringLiteral("/aliases.ini");
        if (viaOdbc) {
            // A test-only ODBC set-up: the DSNs of this run and nothing of the machine's.
            const QString dsn = QStringLiteral("[%1]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
                                               "Servername=%2\nPort=%3\nDatabase=%4\nUsername=%5\n\n");
            // One template gives three DSNs: the test database, one whose name ends in "_missing"
            // and is not created here, and the administration database with the login user.
            const QString ini = dsn.arg(QStringLiteral("QuorvelPgTest"), m_server.host, m_server.port, m_database, m_server.user)
                + dsn.arg(QStringLiteral("QuorvelPgBroken"), m_server.host, m_server.port,
                          m_database + QStringLiteral("_missing"), m_server.user)
                + dsn.arg(QStringLiteral("QuorvelPgLogin"), m_server.host, m_server.port, m_server.adminDatabase, m_server.loginUser);
            writeFile(folder + QStringLiteral("/odbc.ini"), ini.toUtf8());
            writeFile(m_aliasFile, "[Test]\nDriver=ODBC\nDSN=QuorvelPgTest\n\n[Broken]\nDriver=ODBC\nDSN=QuorvelPgBroken\n");
            return;
        }
        // The markers are used by both sections, so host, port and user are the same, and
        // "%3_missing" becomes the test database's name with that suffix.
        const QString aliases = QStringLiteral("[Test]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n\n"
                                               "[Broken]\nDriver=POSTGRES\nHost=%1\nPort=%2\nDatabase=%3_missing\n"
                                               "User=%4\n")
                                    .arg(m_server.host, m_server.port, m_database, m_server.user);
        writeFile(m_aliasFile, aliases.toUtf8());
    }
    ~PostgresFixture() override
    {
        // The false keeps Qt from opening the connection just to close it. Our own session has to
        // end before the database is dropped; FORCE ends any others that are still connected to
        // it.
        QSqlDatabase::database(m_side, false).close();
        QSqlDatabase::removeDatabase(m_side);
        m_server.administer(QStringLiteral("DROP DATABASE IF EXISTS ") + m_database + QStringLiteral(" WITH (FORCE)"));
    }

    QString engineName() const override
    {
        return m_viaOdbc ? QStringLiteral("odbc-postgres") : QStringLiteral("postgres");
    }
    QString databaseName() const { return m_database; }
    QString loginAliasSection(const QString &alias, const QString &user) const override
    {
        // Over ODBC the host, port and database come from the QuorvelPgLogin DSN, so the alias
        // adds only the user; the direct form has to spell out all of them.
        if (m_viaOdbc)
            return QStringLiteral("[%1]\nDriver=ODBC\nDSN=QuorvelPgLogin\nUser=%2\n").arg(alias, user);
        return QStringLiteral("[%1]\nDriver=POSTGRES\nHost=%2\nPort=%3\nDatabase=%4\nUser=%5\n")
            .arg(alias, m_server.host, m_server.port, m_server.adminDatabase, user);
    }

    void reset() override
    {
        // The backslash makes the underscore literal. As a plain LIKE wildcard it would match any
        // character, and a test's schema called "pgdata" would be taken for a system one and
        // survive the reset. The list is read in full before the first drop.
        const auto schemas = firstColumn(run(m_side,
                                             QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%'"
                                                            " AND nspname <> 'information_schema'"),
                                             {}));
        for (const QVariant &schema : schemas) {
            QString name = schema.toString();
            // Tests may create schemas with odd names; doubling the quotes turns a"b into "a""b",
            // which is one valid identifier.
            name.replace(u'"', QStringLiteral("\"\""));
            run(m_side, QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(name), {}).finish();
        }
        // The loop has dropped public too, and unqualified CREATE TABLE statements need it under
        // the default search path.
        run(m_side, QStringLiteral("CREATE SCHEMA public"), {}).finish();
    }
    void exec(const QString &sql, const QVariantList &values) override { run(m_side, sql, values).finish(); }
    QVariantList column(const QString &sql) override { return firstColumn(run(m_side, sql, {})); }

    QString autoKeyColumn() const override
    {
        return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    bool keylessTableIsEditable() const override { return false; }
    bool brokenDatabaseExists() override
    {
        // pg_database lists the databases of the whole server, so the side connection can look for
        // one it is not connected to. A single row is enough to say that it exists.
        return !firstColumn(run(m_side, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                                QVariantList{QString(m_database + QStringLiteral("_missing"))}))
                    .isEmpty();
    }

private:
    bool m_viaOdbc;
    QString m_database;
    const PostgresEnvironment m_server;
    QString m_side = QStringLiteral("fixture-side");
};

} // namespace

// Builds one statement with a mark for each column, so columns id and name give "INSERT INTO t
// (id, name) VALUES (?, ?)". Each row must hold its values in the order of columns.
void EngineFixture::insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // One transaction around the rows spares a commit for each of them, which for SQLite would
    // mean a wait for the disk every time.
    exec(QStringLiteral("BEGIN"));
    for (const auto &row : rows)
        exec(sql, row);
    exec(QStringLiteral("COMMIT"));
}

// Each call gives the caller a separate session that knows the aliases.
std::unique_ptr<Session> EngineFixture::newSession() const
{
    auto session = std::make_unique<Session>();
    session->setAliasFile(m_aliasFile);
    return session;
}

std::unique_ptr<EngineFixture> EngineFixture::create(const QString &engine, const QString &workFolder)
{
    if (engine == QStringLiteral("sqlite"))
        return std::make_unique<SqliteFileFixture>(workFolder, false);
    if (engine == QStringLiteral("odbc")) {
        // A test-only ODBC set-up: the DSNs of this run and nothing of the machine's.
        const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
        // Both DSNs use the same driver and folder. NoCreat=1 stops the driver from creating a
        // missing file, so the broken DSN fails to open instead of yielding an empty database.
        const QString ini = QStringLiteral("[QuorvelTest]\nDriver=%1\nDatabase=%2/test.db\nFKSupport=1\nNoCreat=1\n"
                                           "Timeout=5000\n\n[QuorvelBroken]\nDriver=%1\nDatabase=%2/missing.db\n"
                                           "NoCreat=1\n")
                                .arg(driver, workFolder);
        writeFile(workFolder + QStringLiteral("/odbc.ini"), ini.toUtf8());
        return std::make_unique<SqliteFileFixture>(workFolder, true);
    }
    // One class serves both names; the comparison yields true, meaning through ODBC, for
    // "odbc-postgres" only.
    if (engine == QStringLiteral("postgres") || engine == QStringLiteral("odbc-postgres"))
        return std::make_unique<PostgresFixture>(workFolder, engine != QStringLiteral("postgres"));
    throw std::runtime_error(QString("unknown QUORVEL_TEST_ENGINE " + engine).toStdString());
}
