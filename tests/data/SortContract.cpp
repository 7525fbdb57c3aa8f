#include "SortContract.h"

#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/CancelToken.h"
#include "engine/FindRequest.h"
#include "engine/StatementCounter.h"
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

QString idOf(Table &table)
{
    return table.FieldByName(QStringLiteral("id"))->AsString();
}

// Statements reading the view backwards: in an ascending view only its last
// row's value (or Last) reads so.
int backwardReads(const StatementCounter &counter)
{
    return counter.countContaining(QStringLiteral(" DESC"));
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

// Without an index on the column every read of a sorted view sorts the
// table: opening it reads its first page alone, and the last row's value
// (the scroll bar's scale) waits until the cursor leaves the rows held.
void SortContract::sortReadsItsLastValueOnlyWhenTheCursorLeavesTheFirstRows()
{
    createItems(250); // qty = id * 10
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(10);
    StatementCounter counter;
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), false);
    QCOMPARE(backwardReads(counter), 0);
    const int opened = counter.count();
    table->MoveBy(50);
    QCOMPARE(idOf(*table), QStringLiteral("51"));
    QCOMPARE(counter.count(), opened); // within the first page
    QCOMPARE(table->position(), 0.0);  // the scroll bar at its top
    table->MoveBy(100);
    QCOMPARE(idOf(*table), QStringLiteral("151"));
    QCOMPARE(backwardReads(counter), 1);
    QVERIFY2(qAbs(table->position() - 150.0 / 249) < 0.02, qPrintable(QString::number(table->position())));

    // Last reads the last page, which gives the value: nothing more.
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), false);
    counter.reset();
    table->Last();
    QCOMPARE(idOf(*table), QStringLiteral("250"));
    QCOMPARE(backwardReads(counter), 1);
    QCOMPARE(table->position(), 1.0);
    table->MoveBy(-50);
    QVERIFY2(qAbs(table->position() - 199.0 / 249) < 0.02, qPrintable(QString::number(table->position())));
    QCOMPARE(backwardReads(counter), 1);

    // A view the first page holds whole is placed from it.
    table->setFilter({QString(), QString(), QStringLiteral("<=500")});
    counter.reset();
    table->MoveBy(30);
    QCOMPARE(idOf(*table), QStringLiteral("31"));
    QCOMPARE(counter.count(), 0);
    QVERIFY2(qAbs(table->position() - 30.0 / 49) < 0.02, qPrintable(QString::number(table->position())));
}

void SortContract::placeFollowsTheRowOnceTheLastValueIsRead_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("id");       // the row the action reaches
    QTest::addColumn<int>("tolerance"); // rows either side for a jump's estimate
    QTest::addRow("move down, ascending") << false << "move" << 151 << 0;
    QTest::addRow("move down, descending") << true << "move" << 100 << 0;
    QTest::addRow("jump, ascending") << false << "jump" << 151 << 5;
    QTest::addRow("jump, descending") << true << "jump" << 100 << 5;
    QTest::addRow("find, ascending") << false << "find" << 200 << 0;
    QTest::addRow("find, descending") << true << "find" << 60 << 0;
}

// The scroll bar's place after the first move that needed the last row's
// value: the row's rank in the view (qty rises evenly with id).
void SortContract::placeFollowsTheRowOnceTheLastValueIsRead()
{
    QFETCH(bool, descending);
    QFETCH(QString, action);
    QFETCH(int, id);
    QFETCH(int, tolerance);
    createItems(250);
    auto table = openTable(QStringLiteral("items"));
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), descending);
    if (action == QStringLiteral("move")) {
        table->MoveBy(150);
    } else if (action == QStringLiteral("jump")) {
        table->moveToPosition(0.6);
    } else {
        FindRequest request;
        request.text = QStringLiteral("item %1").arg(id);
        request.column = table->FieldByName(QStringLiteral("name"))->Index();
        request.match = FindRequest::Match::Whole;
        QVERIFY(table->Find(request, true));
    }
    const int reached = idOf(*table).toInt();
    QVERIFY2(qAbs(reached - id) <= tolerance, qPrintable(QString::number(reached)));
    const int rank = descending ? 250 - reached : reached - 1;
    QVERIFY2(qAbs(table->position() - rank / 249.0) < 0.02,
             qPrintable(QStringLiteral("%1 at row %2").arg(table->position()).arg(reached)));
}

// The last row's value is read before the move that needs it: a cancel
// there leaves the cursor on its row, in the view it was in.
void SortContract::cancelledReadOfTheLastValueKeepsTheViewAndItsRow()
{
    createItems(250);
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(10);
    const int qty = table->FieldByName(QStringLiteral("qty"))->Index();
    table->setSort(qty, true); // 250, 249 ...
    table->MoveBy(3);
    QCOMPARE(idOf(*table), QStringLiteral("247"));
    {
        CancelToken token;
        token.cancel();
        const CancelToken::Scope scope(token);
        QVERIFY_THROWS_EXCEPTION(EAbort, table->MoveBy(200));
        QVERIFY_THROWS_EXCEPTION(EAbort, table->moveToPosition(0.5));
    }
    QCOMPARE(table->sortField(), qty);
    QCOMPARE(table->sortDescending(), true);
    QCOMPARE(idOf(*table), QStringLiteral("247"));
    QCOMPARE(table->position(), 0.0);
    table->Next();
    QCOMPARE(idOf(*table), QStringLiteral("246"));
    table->MoveBy(200);
    QCOMPARE(idOf(*table), QStringLiteral("46"));
    QVERIFY2(qAbs(table->position() - 204.0 / 249) < 0.02, qPrintable(QString::number(table->position())));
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
