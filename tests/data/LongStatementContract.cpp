#include "LongStatementContract.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/CancelToken.h"
#include "engine/Connection.h"
#include "engine/LongStatement.h"
#include "platform/Exceptions.h"

namespace {

bool postgres(const EngineFixture &fixture)
{
    return fixture.engineName().contains(QStringLiteral("postgres"), Qt::CaseInsensitive);
}

bool odbc(const EngineFixture &fixture)
{
    return fixture.engineName().contains(QStringLiteral("odbc"), Qt::CaseInsensitive);
}

// A statement that never ends by itself: only a cancel that reaches the
// engine stops it.
QString slowStatement(const EngineFixture &fixture)
{
    if (postgres(fixture))
        return QStringLiteral("SELECT pg_sleep(100000)");
    // MariaDB ends a recursion after 1000 rounds on its own.
    if (fixture.engineName() == QLatin1String("mariadb"))
        return QStringLiteral("SELECT SLEEP(100000)");
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                          " SELECT count(*) FROM c");
}

QString typeAndValue(const QVariant &value)
{
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

QStringList described(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &value : row)
            cells.append(typeAndValue(value));
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

void LongStatementContract::rowsComeAsAnOrdinaryStatementReadsThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addRow("every row") << "SELECT id, name, qty, price FROM items ORDER BY id" << QVariantList{};
    QTest::addRow("bound integer and text") << "SELECT id, name FROM items WHERE id > ? AND name <> ? ORDER BY id DESC"
                                            << QVariantList{150, QStringLiteral("item 200")};
    QTest::addRow("bound real") << "SELECT id, price FROM items WHERE price >= ? ORDER BY price, id"
                                << QVariantList{123.5};
    QTest::addRow("NULLs and a question mark in quotes")
        << "SELECT id, NULL, '?', qty FROM items WHERE id <= ? ORDER BY id" << QVariantList{3};
}

// The rows feed the same readers as an ordinary statement's: the same
// values of the same types, in the same order.
void LongStatementContract::rowsComeAsAnOrdinaryStatementReadsThem()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    createItems(5000);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    Connection &connection = database.connection();
    const QList<QVariantList> expected = connection.select(sql, values);
    QVERIFY(!expected.isEmpty());
    const QList<QVariantList> rows = LongStatement::select(connection, sql, values, QStringLiteral("read"));
    QCOMPARE(described(rows), described(expected));
    // Skipping and cutting short, as client-side paging does.
    QCOMPARE(described(LongStatement::select(connection, sql, values, QStringLiteral("read"), 2, 1)),
             described(expected.mid(1, 2)));
}

void LongStatementContract::sinkThatStopsEndsTheStatementCleanly()
{
    createItems(5000);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    Connection &connection = database.connection();
    int seen = 0;
    LongStatement::run(connection, QStringLiteral("SELECT id FROM items ORDER BY id"), {}, {},
                       [&](QVariantList &&) { return ++seen < 10; });
    QCOMPARE(seen, 10);
    // The connection is free for the next statement at once.
    QCOMPARE(connection.select(QStringLiteral("SELECT COUNT(*) FROM items")).value(0).value(0).toInt(), 5000);
}

void LongStatementContract::endingKeepsTheTransactionAndThePostedRow_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addRow("cancelled by the user") << true;
    QTest::addRow("refused by the engine") << false;
}

// Whatever ends a long statement, the transaction goes on with the row the
// user posted before it, and commits.
void LongStatementContract::endingKeepsTheTransactionAndThePostedRow()
{
    QFETCH(bool, cancel);
    if (cancel && odbc(fixture()))
        QSKIP("An ODBC data source runs a long statement as an ordinary one, which cannot be cancelled");
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("10"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("posted"));
    table->Post();

    CancelToken token;
    if (cancel) {
        QTimer::singleShot(300, [&token] { token.cancel(); });
        QVERIFY_THROWS_EXCEPTION(EAbort, LongStatement::run(database.connection(), slowStatement(fixture()), {},
                                                            QStringLiteral("read"),
                                                            [](QVariantList &&) { return true; }, &token));
    } else {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 LongStatement::select(database.connection(),
                                                       QStringLiteral("SELECT no_such_column FROM items"), {},
                                                       QStringLiteral("read")));
    }
    QVERIFY(database.InTransaction());
    table->First();
    QCOMPARE(walkForward(*table), (QStringList{"1", "2", "3", "10"}));
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")),
             (QStringList{"item 1", "item 2", "item 3", "posted"}));
}

// The server's statement limit and the client's deadline end ordinary
// statements; the user cancels a long one instead.
void LongStatementContract::timeoutsDoNotEndALongStatement()
{
    const bool mariaDb = fixture().engineName() == QLatin1String("mariadb");
    if ((!postgres(fixture()) || odbc(fixture())) && !mariaDb)
        QSKIP("Only a server connection of its own has a statement limit and a client deadline");
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    Connection &connection = database.connection();
    connection.execute(mariaDb ? QStringLiteral("SET SESSION max_statement_time = 0.5")
                               : QStringLiteral("SELECT set_config('statement_timeout', '500ms', false)"));
    const auto deadline = Connection::statementDeadline();
    Connection::setStatementDeadline(std::chrono::milliseconds(700));
    QElapsedTimer waited;
    waited.start();
    // A sleep the server cuts short ends early without an error on MariaDB:
    // the time it took tells.
    const QList<QVariantList> rows = LongStatement::select(
        connection,
        mariaDb ? QStringLiteral("SELECT 7 FROM (SELECT SLEEP(1.2) AS s) AS t") : QStringLiteral("SELECT 7 FROM pg_sleep(1.2)"),
        {}, QStringLiteral("read"));
    const qint64 took = waited.elapsed();
    Connection::setStatementDeadline(deadline);
    QCOMPARE(rows.value(0).value(0).toInt(), 7);
    QVERIFY2(took >= 1150, qPrintable(QString::number(took)));
    QVERIFY(!connection.isLost());
    if (mariaDb) {
        QCOMPARE(connection.select(QStringLiteral("SELECT @@SESSION.max_statement_time")).value(0).value(0).toDouble(), 0.5);
        return;
    }
    QCOMPARE(connection.select(QStringLiteral("SELECT current_setting('statement_timeout')")).value(0).value(0).toString(),
             QStringLiteral("30s"));
}
