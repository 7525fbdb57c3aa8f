/*
 * Checks behaviour that depends on a PostgreSQL server, mostly by comparing what the data layer
 * reports with what the fixture reads straight from the catalogs. Tests that need the native
 * driver skip themselves on other engines. The lost connection test builds its own session and
 * alias file, because it kills the connection on purpose. The test of keyless tables works at two
 * levels, first through the table cursor and then through the reader below it, and inspects the
 * SQL sent on the way.
 */
#include "PostgresOnlyTest.h"
#include "ScriptedLogin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/Connection.h"
#include "engine/ConnectionLost.h"
#include "engine/SqlDialect.h"
#include "engine/StatementCounter.h"
#include "engine/TableReader.h"
#include "platform/Exceptions.h"

namespace {

// A row read of a table without a key that is not held to a band of pages:
// forward reads need a far bound above, backward ones below.
bool unbanded(const QString &sql)
{
    // Statements that don't order by ctid are not row reads of a keyless table and are not judged
    // here.
    if (!sql.contains(QStringLiteral("ORDER BY ctid")))
        return false;
    // The descending form must be tested first, since its text also contains the ascending one.
    // Reading downwards, the far bound is the lower one, so a start bound alone doesn't count.
    if (sql.contains(QStringLiteral("ORDER BY ctid DESC")))
        return !sql.contains(QStringLiteral("ctid >= "));
    return !sql.contains(QStringLiteral("ctid < "));
}

} // namespace

void PostgresOnlyTest::tablesOfOtherSchemasAreQualified()
{
    if (fixture().engineName() != QStringLiteral("postgres"))
        QSKIP("through ODBC the catalog lists the tables of the search path only");
    createItems(1);
    // The schema name holds a space and non-ASCII letters, so it works in SQL only when schema and
    // table are quoted separately.
    fixture().exec(QString::fromUtf8("CREATE SCHEMA \"経理 部\""));
    fixture().exec(QString::fromUtf8("CREATE TABLE \"経理 部\".items (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    fixture().exec(QString::fromUtf8("INSERT INTO \"経理 部\".items VALUES (5, 'other')"));

    QStringList names;
    session().GetTableNames(EngineFixture::testAlias(), QString(), true, false, names);
    // A table on the search path is listed by its bare name, one from elsewhere with its schema in
    // front. Both tables are called items, so the prefix is what tells them apart.
    QCOMPARE(names, (QStringList{QStringLiteral("items"), QString::fromUtf8("経理 部.items")}));

    auto other = openTable(QString::fromUtf8("経理 部.items"));
    QCOMPARE(other->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("5"));
    other->Edit();
    other->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("changed"));
    other->Post();
    // The edit is read back with a query that names the schema, which proves it reached that table
    // and not its namesake.
    QCOMPARE(fixture().column(QString::fromUtf8("SELECT name FROM \"経理 部\".items")).value(0).toString(),
             QStringLiteral("changed"));
    auto bare = openTable(QStringLiteral("items"));
    // The bare name must still mean the table created first, whose only id is 1.
    QCOMPARE(bare->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1"));
}

void PostgresOnlyTest::keyStatisticsComeFromTheLastAnalysis()
{
    if (fixture().engineName() != QStringLiteral("postgres"))
        QSKIP("statistics are read by the PostgreSQL driver; through ODBC the key's ends alone place a row");
    // Analysed when the test says so, never behind its back.
    fixture().exec(QStringLiteral("CREATE TABLE coded (code VARCHAR(20) PRIMARY KEY, v INTEGER)"
                                  " WITH (autovacuum_enabled = off)"));
    // Padding to five digits makes text order match number order, so the smallest key is c00001
    // and the largest c05000.
    fixture().exec(
        QStringLiteral("INSERT INTO coded SELECT 'c' || lpad(g::text, 5, '0'), g FROM generate_series(1, 5000) g"));
    // This table has no key, so for it only the page count is of interest.
    fixture().exec(QStringLiteral("CREATE TABLE loose (v INTEGER) WITH (autovacuum_enabled = off)"));
    fixture().exec(QStringLiteral("INSERT INTO loose SELECT g FROM generate_series(1, 5000) g"));
    Connection &connection = session().OpenDatabase(EngineFixture::testAlias()).connection();
    const TableSchema coded = connection.describeTable(QStringLiteral("coded"));
    const TableSchema loose = connection.describeTable(QStringLiteral("loose"));

    // Never analysed: nothing to go by but the ends, and the table's size.
    const qint64 size = fixture().column(QStringLiteral("SELECT pg_relation_size('loose') / 8192")).value(0).toLongLong();
    // The table must span a good number of pages, or a wrong page count could pass by chance.
    QVERIFY(size > 10);
    // Without an analysis there is no histogram and the bounds are empty. The page count of the
    // keyless table must be right all the same.
    QVERIFY(connection.dialect().keyStatistics(connection, coded).bounds.isEmpty());
    QCOMPARE(connection.dialect().keyStatistics(connection, loose).pages, size);

    fixture().exec(QStringLiteral("ANALYZE coded"));
    fixture().exec(QStringLiteral("ANALYZE loose"));
    const QVariantList bounds = connection.dialect().keyStatistics(connection, coded).bounds;
    QVERIFY2(bounds.size() > 10, qPrintable(QString::number(bounds.size())));
    // By default ANALYZE samples up to 30000 rows, more than the 5000 here, so the histogram's
    // ends are the real first and last key.
    QCOMPARE(bounds.first().toString(), QStringLiteral("c00001"));
    QCOMPARE(bounds.last().toString(), QStringLiteral("c05000"));
    // The bounds must rise strictly, with no duplicates, to divide the keys into usable ranges.
    for (qsizetype i = 1; i < bounds.size(); ++i)
        QVERIFY(bounds[i - 1].toString() < bounds[i].toString());
    QCOMPARE(connection.dialect().keyStatistics(connection, loose).pages, size);
}

void PostgresOnlyTest::lostConnectionConnectsAgainInPlace()
{
    if (fixture().engineName() != QStringLiteral("postgres"))
        QSKIP("a lost connection is recognised on the PostgreSQL driver; QODBC's catalog calls hide the failure");
    const QString user = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_USER");
    const QString password = qEnvironmentVariable("QUORVEL_TEST_PG_LOGIN_PASSWORD");
    // Missing credentials fail the test instead of skipping it, so a badly set up server is
    // noticed.
    QVERIFY2(!user.isEmpty() && !password.isEmpty(), "QUORVEL_TEST_PG_LOGIN_USER / _PASSWORD are not set");
    QTemporaryDir folder;
    QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    // Two aliases on one server: the first is opened without a question, the second logs in as the
    // user that needs a password.
    aliases.write((fixture().loginAliasSection(QStringLiteral("Trusted"), QStringLiteral("postgres")) + QLatin1Char('\n')
                   + fixture().loginAliasSection(QStringLiteral("Secured"), user))
                      .toUtf8());
    aliases.close();
    // A session of its own keeps the shared one and its connection out of the way when backends
    // are killed.
    Session session;
    session.setAliasFile(aliases.fileName());
    ScriptedLogin login;
    login.password = password;
    session.setLoginPrompt(&login);

    QStringList names;
    session.GetTableNames(QStringLiteral("Trusted"), QString(), true, false, names);
    session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
    // The alias opened last is at the back of the list. The session owns the object; the plain
    // pointer is kept to check later that the same object is still in use.
    Database *secured = session.Databases().back().get();
    // The open transaction is there to be lost, so that its state after the break can be checked.
    secured->StartTransaction();
    // Two aliases were opened but only one of them asked.
    QCOMPARE(login.asked.size(), 1);

    // This ends every backend of that user, so the fixture itself has to be connected as somebody
    // else.
    fixture().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"), {user});
    try {
        session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
        QFAIL("a terminated connection listed tables");
    } catch (const EConnectionLost &e) {
        // The message must name the alias and also carry the server's own words, so that the cause
        // stays visible.
        QVERIFY2(e.Message().contains(QString::fromUtf8("データベース 'Secured' への接続が切れました")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("terminating connection")), qPrintable(e.Message()));
    }
    QVERIFY(secured->ConnectionLost());
    // The server rolled the transaction back when the backend ended. The object must stop claiming
    // one, and Commit must throw, since reporting success would hide lost changes.
    QVERIFY(!secured->InTransaction());
    QVERIFY_THROWS_EXCEPTION(EConnectionLost, secured->Commit());

    // The next use connects again, asking for the password again, in the same place.
    session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
    // One question for the first login and one for the reconnection make two.
    QCOMPARE(login.asked.size(), 2);
    QCOMPARE(session.DatabaseCount(), 2);
    // The reconnection reuses the database object, so pointers held elsewhere stay valid and the
    // count stays at two.
    QCOMPARE(session.Databases().back().get(), secured);
    QVERIFY(!secured->ConnectionLost());
    // Starting and rolling back a transaction shows that no state of the broken one is left over.
    secured->StartTransaction();
    secured->Rollback();
}

void PostgresOnlyTest::serverEndsLongWaitsOnItsOwn()
{
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // The limits are read over the session's own connection, because they are settings of that
    // connection and another one could have different values.
    const auto limits = database.connection().select(
        QStringLiteral("SELECT current_setting('lock_timeout'), current_setting('statement_timeout')"));
    QCOMPARE(limits.value(0), (QVariantList{QStringLiteral("5s"), QStringLiteral("30s")}));
    // The client's deadline lies above both.
    QVERIFY(Connection::statementDeadline() > std::chrono::seconds(30));
}

// Wide rows, a few to a page, with rows missing here and there and a whole
// stretch of empty pages in the middle, wider than the first band.
void PostgresOnlyTest::keylessTableIsReadInBandsOfPages()
{
    if (fixture().engineName() != QStringLiteral("postgres"))
        QSKIP("through ODBC a table without a key is read by offset");
    // The padding fills every row to about 1000 bytes, so roughly seven fit on a page and 4200
    // rows take about 600 pages. Autovacuum is off so that it can't alter the pages while the test
    // runs.
    fixture().exec(QStringLiteral("CREATE TABLE loose (a INTEGER, pad CHAR(1000) DEFAULT '')"
                                  " WITH (autovacuum_enabled = off)"));
    fixture().exec(QStringLiteral("INSERT INTO loose (a) SELECT g FROM generate_series(1, 4200) g"));
    // A ctid such as (250,3) reads as a point whose first coordinate is the page. The delete
    // empties pages 200 to 299 and thins out the others by every fifth value, but the file keeps
    // its size.
    fixture().exec(QStringLiteral("DELETE FROM loose WHERE (ctid::text::point)[0] BETWEEN 200 AND 299 OR a % 5 = 0"));
    const QString sized = QStringLiteral("SELECT pg_relation_size('loose') / 8192");
    qint64 pages = fixture().column(sized).value(0).toLongLong();
    QVERIFY2(pages >= 550, qPrintable(QString::number(pages)));
    QStringList addresses; // of every row, in ctid order
    QList<qint64> blocks;
    const QString listed = QStringLiteral("SELECT ctid::text AS address FROM loose ORDER BY ctid");
    for (const QVariant &address : fixture().column(listed)) {
        addresses.append(address.toString());
        // From (199,3) this drops the bracket and takes the part before the comma, 199.
        blocks.append(address.toString().mid(1).section(u',', 0, 0).toLongLong());
    }
    // Values, addresses and blocks are all in ctid order, so one index means the same row in all
    // three lists.
    const QStringList values = committed(QStringLiteral("loose"), QStringLiteral("a"), QStringLiteral("ctid"));
    // The layout is confirmed first: rows right before and right after the stretch, none inside
    // it.
    QVERIFY(blocks.contains(199) && blocks.contains(300) && !blocks.contains(250));

    // Through the cursor, both ways, and by jumps over the empty stretch.
    StatementCounter counter;
    auto table = openTable(QStringLiteral("loose"));
    table->First();
    QCOMPARE(walkForward(*table, QStringLiteral("a")), values);
    table->Last();
    QStringList backward = values;
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(walkBackward(*table, QStringLiteral("a")), backward);
    const int gap = int(blocks.indexOf(300)); // the first row after the stretch
    // The targets are the last row before the stretch, the first after it, one well beyond, and
    // the last row of the table. Each is reached from both ends.
    for (const int to : {gap - 1, gap, gap + 350, int(values.size()) - 1}) {
        table->First();
        QCOMPARE(table->MoveBy(to), to);
        QCOMPARE(table->FieldByName(QStringLiteral("a"))->AsString(), values[to]);
        table->Last();
        // The distance from the last row: for the last target it is 0, so the move must stay put
        // and return 0.
        const int back = int(values.size()) - 1 - to;
        QCOMPARE(table->MoveBy(-back), -back);
        QCOMPARE(table->FieldByName(QStringLiteral("a"))->AsString(), values[to]);
    }
    for (const QString &sql : counter.statements()) {
        // Jumps and record numbers must not be bought with a count over the whole table.
        if (sql.contains(QStringLiteral("loose")))
            QVERIFY2(!sql.contains(QStringLiteral("COUNT("), Qt::CaseInsensitive), qPrintable(sql));
    }

    // Page by page: a read may drop its far bound only where the band has
    // passed the table's end, the start for the way back.
    Connection &connection = session().OpenDatabase(EngineFixture::testAlias()).connection();
    TableReader reader(connection, connection.describeTable(QStringLiteral("loose")));
    const int count = 100;
    const auto keysOf = [](const Rows &rows) {
        QStringList keys;
        // The key of a row without a primary key is its ctid as text, so it compares directly with
        // the listed addresses.
        for (const Row &row : rows)
            keys.append(row.key.value(0).toString());
        return keys;
    };
    // `from`: the index of the row the read starts after (before), -1 for an end.
    const auto checkRead = [&](const StatementCounter &read, int from, bool forward) {
        // A read without a start row begins at page 0 going forward and at the table's size going
        // back.
        const qint64 start = from < 0 ? (forward ? 0 : pages) : blocks[from];
        for (const QString &sql : read.statements()) {
            // With 600 pages, a forward read from page 480 may be unbounded, as 480 + 128 passes
            // the end, but one from page 400 may not. Going back, only a start below page 128 may
            // be.
            if (unbanded(sql))
                QVERIFY2(forward ? start + 128 > pages : start < 128,
                         qPrintable(QStringLiteral("from block %1 of %2: %3").arg(start).arg(pages).arg(sql)));
        }
    };
    QStringList read;
    {
        StatementCounter step;
        read = keysOf(reader.first(count));
        checkRead(step, -1, true);
        QCOMPARE(read, addresses.mid(0, count));
    }
    while (read.size() < addresses.size()) {
        // Each read continues after the last row already held.
        const int from = int(read.size()) - 1;
        StatementCounter step;
        const QStringList more = keysOf(reader.after({addresses[from]}, count));
        checkRead(step, from, true);
        // An empty read before the end would repeat this loop forever, so it ends the test here.
        QVERIFY2(!more.isEmpty(), qPrintable(addresses[from]));
        // A read may bring fewer rows than asked for, but they must follow on without a gap or a
        // repeat.
        QCOMPARE(more, addresses.mid(from + 1, more.size()));
        read += more;
    }
    QCOMPARE(read, addresses);
    QVERIFY(reader.after({addresses.last()}, count).empty());

    QStringList readBack;
    {
        StatementCounter step;
        readBack = keysOf(reader.last(count));
        checkRead(step, -1, false);
    }
    while (readBack.size() < addresses.size()) {
        // The index of the first row already held. With 1000 rows and 100 read it is 900, and a
        // full read brings rows 800 to 899.
        const int from = int(addresses.size() - readBack.size());
        StatementCounter step;
        const QStringList more = keysOf(reader.before({addresses[from]}, count));
        checkRead(step, from, false);
        QVERIFY2(!more.isEmpty(), qPrintable(addresses[from]));
        QCOMPARE(more, addresses.mid(from - more.size(), more.size()));
        // Rows read backwards still arrive in ascending order, so each batch goes in front of the
        // ones before it.
        readBack = more + readBack;
    }
    QCOMPARE(readBack, addresses);
    QVERIFY(reader.before({addresses.first()}, count).empty());

    // Skips over the stretch, and reads that start inside it.
    for (const int skip : {1, gap - 5, gap, 1500}) {
        StatementCounter step;
        // Reading after index 0 with a skip of 1 passes over index 1, so the result starts at
        // index 2.
        QCOMPARE(keysOf(reader.after({addresses[0]}, count, skip)), addresses.mid(1 + skip, count));
        checkRead(step, 0, true);
        // Cleared so that the backward read is judged by its own statements and start page.
        step.reset();
        const int last = int(addresses.size()) - 1;
        const int end = last - skip; // first index not returned
        // With the last index at 2799 and a skip of 1500, end is 1299 and the rows are 1199 to
        // 1298. The lower limit of 0 covers a skip that leaves less than a full read.
        const int begin = qMax(0, end - count);
        QCOMPARE(keysOf(reader.before({addresses[last]}, count, skip)), addresses.mid(begin, end - begin));
        checkRead(step, last, false);
    }
    // This address is on an emptied page. Reading from it must find the first row after the
    // stretch, and reading before it the last three rows ahead of the stretch.
    QCOMPARE(keysOf(reader.from({QStringLiteral("(250,1)")}, 3)), addresses.mid(gap, 3));
    QCOMPARE(keysOf(reader.before({QStringLiteral("(250,1)")}, 3)), addresses.mid(gap - 3, 3));

    // Rows added after the size was read are still found at the end, in
    // bands up to the end as it is now.
    fixture().exec(QStringLiteral("INSERT INTO loose (a) SELECT g FROM generate_series(5001, 6000) g"));
    const QStringList grown = committed(QStringLiteral("loose"), QStringLiteral("ctid::text AS address"),
                                        QStringLiteral("ctid"));
    // The check of the bounds refers to this variable, so it has to be refreshed or the new pages
    // would count as past the end.
    pages = fixture().column(sized).value(0).toLongLong();
    {
        StatementCounter step;
        QCOMPARE(keysOf(reader.after({addresses.last()}, count)), grown.mid(addresses.size(), count));
        checkRead(step, int(addresses.size()) - 1, true);
    }
    // More rows are asked for than were added, so the read must return all the new ones and then
    // stop.
    QCOMPARE(keysOf(reader.after({addresses.last()}, 2000)), grown.mid(addresses.size()));
    QCOMPARE(keysOf(reader.last(3)), grown.mid(grown.size() - 3));
}
