/*
 * Builds the benchmark tables on a PostgreSQL or MariaDB server and does with plain Qt SQL
 * statements the work that the timed cases do through Table. ensureTable creates and fills a
 * database once and later finds it again; ensureKeylessTable copies its table and so needs it to
 * exist. A RawWork then holds one connection for its lifetime and reads or updates those tables.
 * Connections are passed around by name, and the queries on one must be gone before it is removed.
 * Statements go through shared helpers that turn a failed one into an exception carrying its text
 * and the server's message.
 */
#include "pg_work.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace PgBench {
namespace {

// The number of rows in each page read below, so that the raw cases fetch equal amounts.
constexpr int pageRows = 100;
const QString columns = QStringLiteral("SELECT id, name, qty, price, note FROM t");
const QString heapColumns = QStringLiteral("SELECT id, name, qty, price, note FROM t_heap");

// The random part of the name lets several connections to one database be open together. The name
// is returned instead of the handle, because a handle kept by the caller would be in the way when
// the connection is removed.
QString connect(const Server &server, const QString &database)
{
    const QString name = QStringLiteral("pg_bench_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase db = QSqlDatabase::addDatabase(server.mariaDb ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"), name);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setDatabaseName(database);
    if (!db.open()) {
        // The text is copied before the handle is cleared, and the handle is cleared before
        // removeDatabase, which expects no live copy of it.
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw std::runtime_error(QString("cannot connect to " + database + ": " + error).toStdString());
    }
    return name;
}

// The handle here is a temporary that ends with its statement. The false keeps Qt from opening a
// connection that is already closed just to close it.
void disconnect(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void check(bool ok, const QSqlQuery &query)
{
    if (!ok)
        throw std::runtime_error(QString(query.lastQuery() + ": " + query.lastError().text()).toStdString());
}

QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    // Forward-only has to be set before the query runs; it spares the driver from keeping rows for
    // moving backwards.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    // Without values the text is sent as it stands, which DDL, BEGIN and COMMIT rely on. With
    // values it is prepared, and values[0] goes to the first question mark.
    if (values.isEmpty()) {
        check(query.exec(sql), query);
    } else {
        check(query.prepare(sql), query);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        check(query.exec(), query);
    }
    return query;
}

// Reads a result to its end, touching every column as a reader would.
long long drain(QSqlQuery &query)
{
    long long rows = 0;
    // An UPDATE that returns no rows has no columns and no next row, so draining it does nothing
    // and gives 0.
    const int width = query.record().count();
    while (query.next()) {
        for (int c = 0; c < width; ++c)
            (void)query.value(c);
        ++rows;
    }
    return rows;
}

} // namespace

namespace {

// MariaDB: the rows come from the sequence engine's seq_<a>_to_<b>, a million
// per statement so no transaction grows huge.
void fillMariaDb(const QString &db, long long rows)
{
    run(db, QStringLiteral("CREATE TABLE t_part (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL,"
                           " qty INTEGER, price DOUBLE PRECISION, note VARCHAR(20)) ENGINE=InnoDB"));
    constexpr long long chunk = 1000000;
    // For 2500000 rows the ranges are 1 to 1000000, 1000001 to 2000000 and 2000001 to 2500000;
    // both ends are included, hence the - 1.
    for (long long first = 1; first <= rows; first += chunk) {
        // The values follow from the number alone: row 7 gets qty 7, price 1.75 and a null note,
        // since only multiples of 3 have one. fillPostgres uses the same formulas, so both engines
        // hold the same data.
        run(db, QStringLiteral("INSERT INTO t_part SELECT seq, CONCAT('品目 ', seq), seq % 1000, (seq % 10000) / 4.0,"
                               " CASE WHEN seq % 3 = 0 THEN '備考あり' END FROM seq_%1_to_%2")
                    .arg(first)
                    .arg(std::min(rows, first + chunk - 1)));
    }
    run(db, QStringLiteral("ANALYZE TABLE t_part"));
    run(db, QStringLiteral("RENAME TABLE t_part TO t"));
}

void fillPostgres(const QString &db, long long rows)
{
    run(db, QStringLiteral("CREATE TABLE t_part (id INTEGER NOT NULL, name VARCHAR(40) NOT NULL, qty INTEGER,"
                           " price DOUBLE PRECISION, note VARCHAR(20))"));
    run(db, QStringLiteral("INSERT INTO t_part SELECT g, '品目 ' || g, g % 1000, (g % 10000) / 4.0,"
                           " CASE WHEN g % 3 = 0 THEN '備考あり' END FROM generate_series(1, %1) g")
                .arg(rows));
    // Added after the rows are in, so the index is built in one go instead of growing with each
    // insert.
    run(db, QStringLiteral("ALTER TABLE t_part ADD CONSTRAINT t_pkey PRIMARY KEY (id)"));
    // PostgreSQL refuses VACUUM inside a transaction, so it has to be a statement of its own here.
    // It also gathers the statistics that the planner uses for the timed queries.
    run(db, QStringLiteral("VACUUM ANALYZE t_part"));
    run(db, QStringLiteral("ALTER TABLE t_part RENAME TO t"));
}

} // namespace

QString ensureTable(const Server &server, long long rows)
{
    const QString database = QStringLiteral("bench_%1").arg(rows);
    // PostgreSQL needs some database to connect to, and the bench one may not exist yet; MariaDB
    // accepts a connection without any.
    const QString admin = connect(server, server.mariaDb ? QString() : QStringLiteral("postgres"));
    const bool exists =
        run(admin, server.mariaDb ? QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?")
                                  : QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
            {database})
            .next();
    // The name is put into the text because an identifier cannot be bound. template0 is the
    // template PostgreSQL allows to be copied with an encoding other than its own.
    if (!exists)
        run(admin, server.mariaDb ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(database)
                                  : QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(database));
    disconnect(admin);

    const QString db = connect(server, database);
    // to_regclass gives null for a missing table instead of an error, so both engines answer with
    // a plain yes or no.
    QSqlQuery built = run(db, server.mariaDb ? QStringLiteral("SELECT COUNT(*) > 0 FROM information_schema.TABLES"
                                                              " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't'")
                                             : QStringLiteral("SELECT to_regclass('public.t') IS NOT NULL"));
    if (built.next() && built.value(0).toBool()) {
        // Lets go of the result first, because an active query would still hold the connection
        // that disconnect removes.
        built = QSqlQuery();
        disconnect(db);
        return database;
    }
    built = QSqlQuery();
    // Built under another name and renamed last: a build cut short is never taken for a table.
    QElapsedTimer timer;
    timer.start();
    // Clears what an interrupted build left under the working name; otherwise CREATE TABLE would
    // fail.
    run(db, QStringLiteral("DROP TABLE IF EXISTS t_part"));
    server.mariaDb ? fillMariaDb(db, rows) : fillPostgres(db, rows);
    std::fprintf(stderr, "built %s.t (%lld rows) in %lld ms\n", qPrintable(database), rows, timer.elapsed());
    disconnect(db);
    return database;
}

void ensureKeylessTable(const Server &server, const QString &database)
{
    const QString db = connect(server, database);
    QSqlQuery built = run(db, QStringLiteral("SELECT to_regclass('public.t_heap') IS NOT NULL"));
    const bool exists = built.next() && built.value(0).toBool();
    built = QSqlQuery();
    if (!exists) {
        run(db, QStringLiteral("DROP TABLE IF EXISTS t_heap_part"));
        // CREATE TABLE AS copies rows but no constraints, so t_heap has no key. The ORDER BY
        // stores the rows in id order, which makes the physical order used by the keyless reads
        // agree with it.
        run(db, QStringLiteral("CREATE TABLE t_heap_part AS SELECT id, name, qty, price, note FROM t ORDER BY id"));
        run(db, QStringLiteral("VACUUM ANALYZE t_heap_part"));
        run(db, QStringLiteral("ALTER TABLE t_heap_part RENAME TO t_heap"));
    }
    disconnect(db);
}

RawWork::RawWork(const Server &server, const QString &database)
    : m_connection(connect(server, database)), m_mariaDb(server.mariaDb)
{
}

RawWork::~RawWork()
{
    disconnect(m_connection);
}

// Connecting is part of the measured work here. The inner block destroys the query before the
// connection is removed.
void RawWork::openToFirstRow(const Server &server, const QString &database)
{
    const QString name = connect(server, database);
    {
        QSqlQuery page = run(name, columns + QStringLiteral(" ORDER BY id LIMIT %1").arg(pageRows));
        drain(page);
    }
    disconnect(name);
}

void RawWork::lastPage()
{
    // Reads the primary key backwards from its end, so only one page is touched whatever the size;
    // the rows arrive with the highest id first.
    QSqlQuery page = run(m_connection, columns + QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(pageRows));
    drain(page);
}

void RawWork::jumpToMiddle()
{
    QSqlQuery range = run(m_connection, QStringLiteral("SELECT min(id), max(id) FROM t"));
    check(range.next(), range);
    // With ids 1 to 1000 this gives 500. It lands in the middle of the rows because the ids were
    // filled without gaps.
    const qlonglong middle = (range.value(0).toLongLong() + range.value(1).toLongLong()) / 2;
    QSqlQuery page = run(m_connection, columns + QStringLiteral(" WHERE id >= ? ORDER BY id LIMIT ?"), {middle, pageRows});
    drain(page);
}

void RawWork::pageAtOffset(long long offset)
{
    // The server has to step over all the skipped rows, so the cost grows with the offset, unlike
    // the jump by key above.
    QSqlQuery page = run(m_connection, columns + QStringLiteral(" ORDER BY id LIMIT ? OFFSET ?"), {pageRows, offset});
    drain(page);
}

void RawWork::readRows(long long count)
{
    QSqlQuery rows = run(m_connection, columns + QStringLiteral(" ORDER BY id LIMIT ?"), {count});
    drain(rows);
}

void RawWork::keylessLastPage()
{
    // ctid is the physical place of a row in PostgreSQL and has no index, so finding the last page
    // means reading the whole table.
    QSqlQuery page = run(m_connection, heapColumns + QStringLiteral(" ORDER BY ctid DESC LIMIT %1").arg(pageRows));
    drain(page);
}

void RawWork::keylessPageAtOffset(long long offset)
{
    QSqlQuery page =
        run(m_connection, heapColumns + QStringLiteral(" ORDER BY ctid LIMIT ? OFFSET ?"), {pageRows, offset});
    drain(page);
}

void RawWork::keylessReadRows(long long count)
{
    QSqlQuery rows = run(m_connection, heapColumns + QStringLiteral(" ORDER BY ctid LIMIT ?"), {count});
    drain(rows);
}

// The floor for a post: one prepared UPDATE run for ids 1 to count inside a single transaction, so
// neither parsing nor a commit per row is counted.
void RawWork::updateRows(long long count, int value)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    run(m_connection, QStringLiteral("BEGIN"));
    QSqlQuery update(db);
    check(update.prepare(QStringLiteral("UPDATE t SET qty = ? WHERE id = ?")), update);
    for (long long id = 1; id <= count; ++id) {
        update.bindValue(0, value);
        update.bindValue(1, id);
        check(update.exec(), update);
    }
    // If an update throws, this is not reached, and the open transaction is dropped when the
    // destructor closes the connection.
    run(m_connection, QStringLiteral("COMMIT"));
}

void RawWork::postRows(long long count, int value)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    run(m_connection, QStringLiteral("BEGIN"));
    // PostgreSQL prepares no SAVEPOINT: those two go as plain text, as the engine sends them.
    QSqlQuery savepoint(db), release(db), update(db), page(db), readBack(db);
    for (QSqlQuery *query : {&savepoint, &release, &update, &page, &readBack})
        query->setForwardOnly(true);
    // MariaDB has no RETURNING: the row is read again by its key.
    check(update.prepare(m_mariaDb ? QStringLiteral("UPDATE t SET qty = ? WHERE id = ?")
                                   : QStringLiteral("UPDATE t SET qty = ? WHERE id = ? RETURNING id, name, qty, price, note")),
          update);
    if (m_mariaDb)
        check(readBack.prepare(columns + QStringLiteral(" WHERE id = ?")), readBack);
    check(page.prepare(columns + QStringLiteral(" WHERE id > ? ORDER BY id LIMIT ?")), page);
    for (long long id = 1; id <= count; ++id) {
        // True for ids 1, 101, 201 and so on. At 101 the page query asks for id > 100 and reads
        // rows 101 to 200, so 10000 posts read 100 pages, as a cursor moving down the table would.
        if (id % pageRows == 1) {
            page.bindValue(0, id - 1);
            page.bindValue(1, pageRows);
            check(page.exec(), page);
            drain(page);
        }
        check(savepoint.exec(QStringLiteral("SAVEPOINT quorvel_post")), savepoint);
        update.bindValue(0, value);
        update.bindValue(1, id);
        check(update.exec(), update);
        // On PostgreSQL this fetches the row that RETURNING sends back; on MariaDB there is
        // nothing to fetch, and the SELECT below does that part.
        drain(update);
        if (m_mariaDb) {
            readBack.bindValue(0, id);
            check(readBack.exec(), readBack);
            drain(readBack);
        }
        // Released within the same round, so there is at most one savepoint open and the next
        // round can use the name again.
        check(release.exec(QStringLiteral("RELEASE SAVEPOINT quorvel_post")), release);
    }
    run(m_connection, QStringLiteral("COMMIT"));
}

} // namespace PgBench
