/*
 * Covers how a session turns aliases into open databases and what happens to tables that are
 * awkward to address. Lists of names and opened tables both go through the session, which keeps
 * one database per alias. The tests therefore check its database count as well as the result. Rows
 * written through a table are read back with the fixture, so a change has to have reached the
 * database to pass.
 */
#include "SessionContract.h"

#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

namespace {

QString quoted(const QString &identifier)
{
    // Inner quotes are doubled and the whole is wrapped, so say "hi" becomes "say ""hi""". Without
    // this, a quote in the name would end the identifier early.
    QString doubled = identifier;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

} // namespace

void SessionContract::tableNamesListUserTablesAndKeepTheDatabaseOpen()
{
    createItems(1);
    createItems(0, QString::fromUtf8("部署"));
    fixture().exec(QStringLiteral("CREATE VIEW items_view AS SELECT id, name FROM items"));
    // On SQLite this brings the system table sqlite_sequence into being.
    fixture().exec(QStringLiteral("CREATE TABLE counters (id %1, n INTEGER)").arg(fixture().autoKeyColumn()));
    // The insert makes sure the automatic key has been used, so any bookkeeping table behind it
    // exists before the names are listed.
    fixture().exec(QStringLiteral("INSERT INTO counters (n) VALUES (1)"));

    // The old entry must be gone afterwards: the list is replaced, not added to.
    QStringList names{QStringLiteral("stale")};
    session().GetTableNames(EngineFixture::testAlias(), QString(), true, false, names);
    // Both lists are sorted because the order in which names arrive is not part of the contract.
    names.sort();
    QStringList expected{QStringLiteral("counters"), QStringLiteral("items"), QStringLiteral("items_view"),
                         QString::fromUtf8("部署")};
    expected.sort();
    QCOMPARE(names, expected);

    QCOMPARE(session().DatabaseCount(), 1);
    QCOMPARE(session().Databases().front()->DatabaseName(), EngineFixture::testAlias());
    Database *open = session().FindDatabase(EngineFixture::testAlias());
    // The pattern keeps the table and the view that start with item. The call must also reuse the
    // open database, so the same pointer is found again.
    session().GetTableNames(EngineFixture::testAlias(), QStringLiteral("item*"), true, false, names);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("items"), QStringLiteral("items_view")}));
    QCOMPARE(session().DatabaseCount(), 1);
    QCOMPARE(session().FindDatabase(EngineFixture::testAlias()), open);
}

void SessionContract::openingATableConnectsItsAliasOnce()
{
    createItems(2);
    auto first = openTable(QStringLiteral("items"));
    auto second = openTable(QStringLiteral("items"));
    QCOMPARE(session().DatabaseCount(), 1);
    QCOMPARE(&session().OpenDatabase(EngineFixture::testAlias()), session().Databases().front().get());
    // The tables share a connection but not a position: moving the second leaves the first on row
    // 1.
    second->Next();
    QCOMPARE(first->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1"));
}

void SessionContract::brokenAliasFailsAndLeavesNothingOpen()
{
    QStringList names{QStringLiteral("stale")};
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, session().GetTableNames(EngineFixture::brokenAlias(), QString(), true,
                                                                      false, names));
    // Listing names and opening directly are both tried, because each could leave a failed
    // database behind in the list.
    QCOMPARE(session().DatabaseCount(), 0);
    try {
        session().OpenDatabase(EngineFixture::brokenAlias());
        QFAIL("a missing database was opened");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(EngineFixture::brokenAlias()), qPrintable(e.Message()));
    }
    QCOMPARE(session().DatabaseCount(), 0);
    // Some engines create a missing database file when they connect, so the failed attempt must
    // not have brought one into being.
    QVERIFY(!fixture().brokenDatabaseExists());

    // The good alias opens all the same.
    createItems(1);
    auto table = openTable(QStringLiteral("items"));
    QCOMPARE(session().DatabaseCount(), 1);
}

void SessionContract::unknownAliasFails()
{
    try {
        session().OpenDatabase(QString::fromUtf8("存在しない"));
        QFAIL("an unknown alias was opened");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QString::fromUtf8("エリアス '存在しない' が見つかりません"));
    }
    // The unknown name fails before anything is added to the list.
    QCOMPARE(session().DatabaseCount(), 0);
}

void SessionContract::tableWithoutKeyIsBrowsedAnyway_data()
{
    QTest::addColumn<bool>("view");
    QTest::addRow("table without a key") << false;
    QTest::addRow("view") << true;
}

void SessionContract::tableWithoutKeyIsBrowsedAnyway()
{
    QFETCH(bool, view);
    const int rows = 250; // more than a page
    fixture().exec(QStringLiteral("CREATE TABLE loose (id INTEGER, name VARCHAR(10))"));
    QList<QVariantList> values;
    for (int i = 1; i <= rows; ++i)
        values.append({i, QStringLiteral("n%1").arg(i)});
    fixture().insertRows(QStringLiteral("loose"), {"id", "name"}, values);
    if (view)
        fixture().exec(QStringLiteral("CREATE VIEW loose_view AS SELECT id, name FROM loose"));

    auto table = openTable(view ? QStringLiteral("loose_view") : QStringLiteral("loose"));
    // No order is promised without a key: every row exactly once.
    QStringList seen = walkForward(*table);
    // The ids are compared as numbers, since as text 10 would sort before 2 and never match the
    // expected range.
    std::sort(seen.begin(), seen.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(seen, range(1, rows));
    table->Last();
    QVERIFY(table->Eof());
    QStringList back = walkBackward(*table);
    std::sort(back.begin(), back.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QCOMPARE(back, range(1, rows));
    // The backward walk ended on the first row, so 120 steps lead to record 121.
    table->MoveBy(120);
    QCOMPARE(table->RecNo(), 121);

    // A view is never editable here. For a table without a key it depends on whether the engine
    // can address a single row.
    const bool editable = !view && fixture().keylessTableIsEditable();
    QCOMPARE(table->CanModify(), editable);
    if (editable) {
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("edited"));
        table->Post();
        QVERIFY(committed(QStringLiteral("loose"), QStringLiteral("name")).contains(QStringLiteral("edited")));
        // The refusals below apply only to read-only tables.
        return;
    }
    const QString refusal = QString::fromUtf8("Table1: 書き込み禁止のデータは変更できません");
    // The three ways to start a change are run through the same check, so each must refuse with
    // the same message.
    const std::function<void()> attempts[] = {[&] { table->Edit(); }, [&] { table->Insert(); },
                                              [&] { table->Delete(); }};
    for (const auto &attempt : attempts) {
        try {
            attempt();
            QFAIL("a read-only table took a change");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), refusal);
        }
        // A refused change must leave the table browsing, not stuck in an edit state.
        QCOMPARE(table->state(), Table::dsBrowse);
    }
}

void SessionContract::hostileTableNamesWork_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("double quotes") << QStringLiteral("say \"hi\"");
    // A name that carries its own quotes must not be taken for one that is already quoted.
    QTest::addRow("quoted whole") << QStringLiteral("\"quoted\"");
    QTest::addRow("single quote") << QStringLiteral("it's");
    // MariaDB refuses a name that ends in a space.
    QTest::addRow("spaces") << (fixture().engineName() == QStringLiteral("mariadb") ? QStringLiteral(" with  spaces")
                                                                                   : QStringLiteral("with  spaces "));
    QTest::addRow("semicolon") << QStringLiteral("a; DROP TABLE items; --");
    QTest::addRow("reserved word") << QStringLiteral("select");
    // Read as schema and table, this would point to the items table that the test also creates.
    QTest::addRow("dot") << QStringLiteral("main.items");
    QTest::addRow("brackets") << QStringLiteral("[x]");
    QTest::addRow("question mark") << QStringLiteral("what?");
    QTest::addRow("japanese") << QString::fromUtf8("売上明細");
}

void SessionContract::hostileTableNamesWork()
{
    QFETCH(QString, name);
    createItems(1); // the victim of any injection
    const QString column = QString::fromUtf8("品 \"名\"");
    // Both names are passed to a single arg call, which fills them in one pass, so a percent sign
    // in one can't be replaced by the other.
    fixture().exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2 VARCHAR(10))").arg(quoted(name), quoted(column)));
    fixture().exec(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (1, 'one')").arg(quoted(name), quoted(column)));

    QStringList names;
    session().GetTableNames(EngineFixture::testAlias(), QString(), true, false, names);
    // The name must be listed exactly as it was created, because that same text is then used to
    // open the table.
    QVERIFY2(names.contains(name), qPrintable(names.join(u'|')));

    auto table = openTable(name);
    QCOMPARE(table->FieldByName(column)->AsString(), QStringLiteral("one"));
    // Insert, edit and delete are each exercised, since each sends its own statement with the
    // table and column names in it.
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("2"));
    table->FieldByName(column)->setAsString(QStringLiteral("two"));
    table->Post();
    table->First();
    table->Edit();
    table->FieldByName(column)->setAsString(QStringLiteral("uno"));
    table->Post();
    // The last row is the one just inserted, id 2, so only the edited first row remains.
    table->Last();
    table->Delete();
    table->First();
    QCOMPARE(walkForward(*table, column), QStringList{QStringLiteral("uno")});
    QCOMPARE(committed(quoted(name), quoted(column)), QStringList{QStringLiteral("uno")});
    // The ordinary table must come through with its single row.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), QStringList{QStringLiteral("1")});
}
