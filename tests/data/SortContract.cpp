#include "SortContract.h"

#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/CancelToken.h"
#include "platform/Exceptions.h"

namespace {

constexpr int rowCount = 260;

bool postgres(const EngineFixture &fixture)
{
    return fixture.engineName() == QStringLiteral("postgres");
}

QStringList ids(Table &table, bool forward)
{
    QStringList out;
    while (!(forward ? table.Eof() : table.Bof())) {
        out.append(table.FieldByName(QStringLiteral("id"))->AsString());
        forward ? table.Next() : table.Prior();
    }
    return out;
}

} // namespace

void SortContract::everyColumnTypeSortsInTheEngineOrder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values"); // cycled over the rows; "" is NULL
    QTest::addRow("integer") << "INTEGER" << QStringList{"5", "", "-3", "5", "0", "123456789"};
    QTest::addRow("real") << "DOUBLE PRECISION" << QStringList{"0.1", "", "0.30000000000000004", "0.1", "-2.5e-7", "1e300"};
    QTest::addRow("text") << "VARCHAR(20)" << QStringList{"b", "", "B", "a", QString::fromUtf8("東京"), "ab"};
    QTest::addRow("date") << "DATE" << QStringList{"2024-02-29", "", "1999-12-31", "2024-02-29", "2030-01-01"};
    if (postgres(fixture()))
        QTest::addRow("timestamp with microseconds")
            << "TIMESTAMP" << QStringList{"2024-01-01 10:00:00.000001", "", "2024-01-01 10:00:00.000002",
                                          "2024-01-01 10:00:00.000001", "1999-01-01 00:00:00"};
}

// Runs of equal values, NULLs among them, read both ways across pages: the
// cursor binds each value back as the engine compares it.
void SortContract::everyColumnTypeSortsInTheEngineOrder()
{
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    fixture().exec(QStringLiteral("CREATE TABLE sorted (id INTEGER PRIMARY KEY, s %1)").arg(type));
    QList<QVariantList> rows;
    for (int i = 0; i < rowCount; ++i) {
        const QString value = values.at((i / 7) % values.size());
        rows.append({i + 1, value.isEmpty() ? QVariant() : QVariant(value)});
    }
    fixture().insertRows(QStringLiteral("sorted"), {QStringLiteral("id"), QStringLiteral("s")}, rows);
    auto table = openTable(QStringLiteral("sorted"));
    const int field = table->FieldByName(QStringLiteral("s"))->Index();
    for (const bool descending : {false, true}) {
        const QString direction = descending ? QStringLiteral(" DESC") : QString();
        QStringList expected;
        for (const QVariant &id : fixture().column(
                 QStringLiteral("SELECT id FROM sorted ORDER BY s%1, id%1").arg(direction)))
            expected.append(id.toString());
        table->setSort(field, descending);
        QCOMPARE(ids(*table, true), expected);
        table->Last();
        QStringList back = ids(*table, false);
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, expected);
    }
}

// An edited row whose sort place changed, and a new row, stay where the
// user sees them until the view is read again; the cursor reads on around
// them.
void SortContract::postedRowStaysWhereItIsShown()
{
    createItems(250);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    auto table = openTable(QStringLiteral("items"));
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true); // 2500, 2490 ...
    table->MoveBy(120);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("130"));
    table->Edit();
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("1"));
    table->Post();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("130"));
    QCOMPARE(table->FieldByName(QStringLiteral("qty"))->AsString(), QStringLiteral("1"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("129"));
    table->Prior();
    table->Prior();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("131"));

    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("1000"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("new"));
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("5"));
    table->Post();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1000"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("131"));

    // Read again, both rows go to their sort places.
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true);
    QStringList all = ids(*table, true);
    QCOMPARE(all.size(), 251);
    QCOMPARE(all.last(), QStringLiteral("130"));
    QCOMPARE(all.at(all.size() - 2), QStringLiteral("1000"));
    database.Commit();
}

// A new row the engine does not keep as posted (a trigger drops it, or gives
// it another key) cannot be shown where it was typed: the view is read
// again. Leaving it for another row of the grid still lands on that row, and
// the view reads on in its own order around it.
void SortContract::leavingANewRowLandsOnTheChosenRowInTheViewOrder()
{
    createItems(250);
    const QString engine = fixture().engineName();
    if (engine == QStringLiteral("mariadb")) {
        fixture().exec(QStringLiteral("CREATE TRIGGER rekey_new BEFORE INSERT ON items FOR EACH ROW"
                                      " SET NEW.id = NEW.id + 1000"));
    } else if (engine.contains(QStringLiteral("postgres"))) {
        fixture().exec(QStringLiteral("CREATE FUNCTION drop_new() RETURNS trigger LANGUAGE plpgsql"
                                      " AS $$ BEGIN RETURN NULL; END $$"));
        fixture().exec(QStringLiteral("CREATE TRIGGER drop_new BEFORE INSERT ON items FOR EACH ROW"
                                      " EXECUTE FUNCTION drop_new()"));
    } else {
        fixture().exec(QStringLiteral("CREATE TRIGGER drop_new BEFORE INSERT ON items"
                                      " BEGIN SELECT RAISE(IGNORE); END"));
    }
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(10);
    const int id = table->FieldByName(QStringLiteral("id"))->Index();
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true); // 250, 249 ...
    table->MoveBy(120);
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("1000"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("new"));
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("5"));
    const int chosen = table->activeRecord() - 3; // above the new row: 131, 132, 133
    QCOMPARE(table->bufferText(chosen, id), QStringLiteral("133"));
    table->moveToBufferRow(chosen);
    QCOMPARE(table->state(), Table::dsBrowse);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("133"));
    QCOMPARE(table->bufferText(table->activeRecord(), id), QStringLiteral("133"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("132"));
    table->MoveBy(-2);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("134"));
}

// A sort the user cancels leaves the view in the order it had, at the row
// it was on, and the transaction with the rows posted in it.
void SortContract::cancelledSortKeepsTheViewAndThePostedRows()
{
    createItems(250);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    auto table = openTable(QStringLiteral("items"));
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("0"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("posted"));
    table->Post();
    table->setSort(table->FieldByName(QStringLiteral("name"))->Index(), false);
    table->MoveBy(3); // item 1, item 10, item 100, item 101
    {
        CancelToken token;
        token.cancel();
        const CancelToken::Scope scope(token);
        QVERIFY_THROWS_EXCEPTION(EAbort, table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true));
    }
    QCOMPARE(table->sortField(), table->FieldByName(QStringLiteral("name"))->Index());
    QCOMPARE(table->sortDescending(), false);
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("item 101"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("item 102"));
    QVERIFY(database.InTransaction());
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")).first(), QStringLiteral("posted"));
}

void SortContract::binaryColumnDoesNotSort()
{
    fixture().exec(postgres(fixture()) || fixture().engineName() == QStringLiteral("odbc-postgres")
                       ? QStringLiteral("CREATE TABLE bin (id INTEGER PRIMARY KEY, b BYTEA)")
                       : QStringLiteral("CREATE TABLE bin (id INTEGER PRIMARY KEY, b BLOB)"));
    auto table = openTable(QStringLiteral("bin"));
    QVERIFY(table->CanSort(0));
    QVERIFY(!table->CanSort(1));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->setSort(1, false));
    QCOMPARE(table->sortField(), -1);
}

void SortContract::reopenStartsInKeyOrder()
{
    createItems(5);
    auto table = openTable(QStringLiteral("items"));
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("5"));
    table->Close();
    table->Open();
    QCOMPARE(table->sortField(), -1);
    QCOMPARE(ids(*table, true), (QStringList{"1", "2", "3", "4", "5"}));
}
