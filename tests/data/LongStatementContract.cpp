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
#include "engine/RawRows.h"
#include "platform/Exceptions.h"

namespace {

bool postgres(const EngineFixture &fixture)
{
    return fixture.engineName().contains(QStringLiteral("postgres"), Qt::CaseInsensitive);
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

// A value's type and every byte of it.
QString exactly(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("<NULL>");
    QString text;
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        text = QString::fromLatin1(value.toByteArray().toHex());
        break;
    case QMetaType::Double:
        text = QString::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(Qt::ISODateWithMs);
        break;
    default:
        text = value.toString();
    }
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + text;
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

void LongStatementContract::everyTypeComesAsAnOrdinaryStatementReadsIt_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    const QString engine = fixture().engineName();
    const bool pg = engine.contains(QStringLiteral("postgres"));
    const bool sqlite = engine == QStringLiteral("sqlite") || engine == QStringLiteral("odbc");
    QTest::addRow("text") << "VARCHAR(40)" << QString::fromUtf8("'東京 ? x'");
    QTest::addRow("empty text") << "VARCHAR(40)" << "''";
    // Longer than a driver's buffer, with characters outside the BMP.
    const QString longText = pg ? QString::fromUtf8("repeat('é😀', 50000)")
        : sqlite                ? QString::fromUtf8("replace(hex(zeroblob(50000)), '00', 'é😀')")
                                : QString::fromUtf8("REPEAT('é😀', 50000)");
    QTest::addRow("long text") << (pg ? "TEXT" : sqlite ? "TEXT" : "LONGTEXT") << longText;
    QTest::addRow("largest integer") << "BIGINT" << "9223372036854775807";
    QTest::addRow("small integer") << "SMALLINT" << "-32768";
    QTest::addRow("real needing 17 digits") << "DOUBLE PRECISION" << "0.30000000000000004";
    QTest::addRow("large real") << "DOUBLE PRECISION" << "1.2345678901234567e300";
    QTest::addRow("single precision real") << "REAL" << "1.1";
    QTest::addRow("numeric") << "NUMERIC(30,10)" << "12345678901234567890.0123456789";
    QTest::addRow("date") << "DATE" << "'2024-02-29'";
    QTest::addRow("timestamp") << (engine == QStringLiteral("mariadb") ? "DATETIME(6)" : "TIMESTAMP")
                               << "'2024-02-29 23:59:58.123456'";
    QTest::addRow("time") << (engine == QStringLiteral("mariadb") ? "TIME(6)" : "TIME") << "'23:59:58.5'";
    const QString blob = pg ? QStringLiteral("BYTEA") : QStringLiteral("LONGBLOB");
    QTest::addRow("binary") << blob << (pg ? "decode('00ff7f80', 'hex')" : "X'00FF7F80'");
    QTest::addRow("empty binary") << blob << (pg ? "decode('', 'hex')" : "X''");
    QTest::addRow("long binary") << blob
                                 << (pg       ? "decode(repeat('00ff', 50000), 'hex')"
                                     : sqlite ? "zeroblob(100000)"
                                              : "UNHEX(REPEAT('00FF', 50000))");
    QTest::addRow("boolean") << "BOOLEAN" << "TRUE";
    if (pg) {
        QTest::addRow("uuid") << "UUID" << "'550e8400-e29b-41d4-a716-446655440000'";
        QTest::addRow("json") << "JSON" << QString::fromUtf8("'{\"a\": \"東\"}'");
        QTest::addRow("interval") << "INTERVAL" << "'1 day 02:03:04'";
        QTest::addRow("timestamp with time zone") << "TIMESTAMPTZ" << "'2024-02-29 23:59:58.123+09'";
        QTest::addRow("padded character") << "CHAR(6)" << "'ab'";
        QTest::addRow("infinite real") << "DOUBLE PRECISION" << "'-Infinity'";
    }
}

// Every type the engine has, and its NULL, read as an ordinary statement
// reads it, byte for byte: a value shown, exported or bound back after a
// long read is the value of any other read.
void LongStatementContract::everyTypeComesAsAnOrdinaryStatementReadsIt()
{
    QFETCH(QString, type);
    QFETCH(QString, literal);
    fixture().exec(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, v %1)").arg(type));
    fixture().exec(QStringLiteral("INSERT INTO typed (id, v) VALUES (1, %1), (2, NULL)").arg(literal));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    Connection &connection = database.connection();
    const QString sql = QStringLiteral("SELECT id, v FROM typed WHERE id >= ? ORDER BY id");
    const QList<QVariantList> expected = connection.select(sql, {1});
    QCOMPARE(expected.size(), 2);
    const QList<QVariantList> rows = LongStatement::select(connection, sql, {1}, QStringLiteral("read"));
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (qsizetype c = 0; c < rows.at(i).size(); ++c)
            QCOMPARE(exactly(rows.at(i).at(c)), exactly(expected.at(i).at(c)));
    }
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

// SQLite on its own handle and PostgreSQL (COPY, the bound value written in
// as a literal) give the rows in their own form, the other engines through
// the general sink: the same rows either way, and a raw sink that stops
// leaves the connection free.
void LongStatementContract::engineFormRowsComeWhereTheEngineOffersThem()
{
    createItems(3000);
    Connection &connection = session().OpenDatabase(EngineFixture::testAlias()).connection();
    const QString sql = QStringLiteral("SELECT id, name FROM items WHERE name <> ? ORDER BY id DESC");
    const QVariantList values{QStringLiteral("item 7' OR 'x' = 'x")};
    QStringList general;
    QStringList own;
    LongStatement::runRaw(
        connection, sql, values, QStringLiteral("read"),
        [&](QVariantList &&row) {
            general.append(row.at(0).toString() + u'|' + row.at(1).toString());
            return true;
        },
        [&](const RawRows &rows) {
            for (qsizetype row = 0; row < rows.rows(); ++row) {
                const bool typed = rows.type(row, 0) == RawRows::Type::Integer && rows.type(row, 1) == RawRows::Type::Text;
                own.append(typed ? QString::number(rows.integer(row, 0)) + u'|' + QString::fromUtf8(rows.bytes(row, 1))
                                 : QStringLiteral("untyped"));
            }
            return true;
        });
    const QString engine = fixture().engineName();
    const bool offered = engine == QStringLiteral("sqlite") || engine == QStringLiteral("postgres");
    QStringList expected;
    for (int id = 3000; id >= 1; --id)
        expected.append(QStringLiteral("%1|item %1").arg(id));
    QCOMPARE(offered ? own : general, expected);
    QVERIFY((offered ? general : own).isEmpty());

    int batches = 0;
    LongStatement::runRaw(
        connection, sql, values, QStringLiteral("read"), [&](QVariantList &&) { return ++batches < 1; },
        [&](const RawRows &) { return ++batches < 1; });
    QCOMPARE(batches, 1);
    QCOMPARE(connection.select(QStringLiteral("SELECT COUNT(*) FROM items")).value(0).value(0).toInt(), 3000);
}

// Rows with long pauses between them, from a statement that never ends on
// its own: each reaches the sink while the statement runs, so a sink that
// wants two ends it.
void LongStatementContract::rowsThatTrickleInReachTheSinkWhileTheStatementRuns()
{
    if (fixture().engineName() == QLatin1String("mariadb"))
        QSKIP("MariaDB ends a recursion after 1000 rounds");
    // The ODBC drivers read the whole result while the statement executes.
    if (fixture().engineName().startsWith(QLatin1String("odbc")))
        QSKIP("the driver reads every row before it gives the first");
    Connection &connection = session().OpenDatabase(EngineFixture::testAlias()).connection();
    QList<qlonglong> seen;
    LongStatement::run(connection,
                       QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                                      " SELECT x FROM c WHERE x % 300000 = 1"),
                       {}, {}, [&](QVariantList &&row) {
                           seen.append(row.value(0).toLongLong());
                           return seen.size() < 2;
                       });
    QCOMPARE(seen, (QList<qlonglong>{1, 300001}));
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
// statements; the user cancels a long one instead. (Through the ODBC driver
// the server's timeout is set as on a connection of the program's own.)
void LongStatementContract::timeoutsDoNotEndALongStatement()
{
    const bool mariaDb = fixture().engineName() == QLatin1String("mariadb");
    if (!postgres(fixture()) && !mariaDb)
        QSKIP("Only a server connection has a statement limit and a client deadline");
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
