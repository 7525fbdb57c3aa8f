/*
 * Runs a table cursor against rows numbered from 1 without gaps, so the expected id, record number
 * and buffer window can be worked out by plain arithmetic. Each test creates its own table through
 * the fixture and opens it through the session. It then moves the cursor and checks the row it
 * lands on together with Bof, Eof and RecNo. The buffer tests compare the visible window after
 * each move, so their steps build on each other and can't be reordered.
 */
#include "NavigationContract.h"

#include <QTest>

#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"

void NavigationContract::cursorVisitsEveryRowInKeyOrderBothWays_data()
{
    QTest::addColumn<int>("rows");
    // The row counts cover the edge cases: no row at all, one row that is both first and last, two
    // rows with nothing between the ends, and enough rows that a walk must fetch more than once.
    QTest::addRow("empty table") << 0;
    QTest::addRow("one row") << 1;
    QTest::addRow("two rows") << 2;
    QTest::addRow("more rows than a page") << 250;
}

void NavigationContract::cursorVisitsEveryRowInKeyOrderBothWays()
{
    QFETCH(int, rows);
    createItems(rows);
    auto table = openTable(QStringLiteral("items"));
    // The empty table gets its own empty list because range counts down when its first argument is
    // the larger, so range(1, 0) would not describe an empty walk.
    const QStringList ascending = rows ? range(1, rows) : QStringList();
    const QStringList descending = rows ? range(rows, 1) : QStringList();

    // A freshly opened table stands on its first row with Bof set. Eof is set at once only when
    // there are no rows, and RecNo is then -1 rather than 0.
    QVERIFY(table->Bof());
    QCOMPARE(table->Eof(), rows == 0);
    QCOMPARE(table->IsEmpty(), rows == 0);
    QCOMPARE(table->RecNo(), rows ? 1 : -1);

    QCOMPARE(walkForward(*table), ascending);
    QVERIFY(table->Eof());
    QCOMPARE(table->RecNo(), rows ? rows : -1);

    table->Last();
    QVERIFY(table->Eof());
    // Last sets Eof straight away but not Bof, even when the only row is also the first. Bof comes
    // back once the backward walk runs into the start.
    QCOMPARE(table->Bof(), rows == 0);
    QCOMPARE(walkBackward(*table), descending);
    QVERIFY(table->Bof());
    QCOMPARE(table->RecNo(), rows ? 1 : -1);

    // Stepping past either end leaves the cursor where it is.
    table->Prior();
    QVERIFY(table->Bof());
    // On an empty table a field can still be looked up and reads as an empty string.
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), rows ? QStringLiteral("1") : QString());
    table->Last();
    table->Next();
    QVERIFY(table->Eof());
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), rows ? QString::number(rows) : QString());

    if (rows > 0) {
        table->First();
        QVERIFY(table->Bof());
        // With one row, Eof after First is left open; with more rows it must be clear.
        QVERIFY(!table->Eof() || rows == 1);
        QCOMPARE(table->RecordCount(), rows);
    }
}

void NavigationContract::moveByStopsAtTheEndsAndSaysHowFarItWent_data()
{
    QTest::addColumn<bool>("fromLast");
    QTest::addColumn<int>("before");   // a MoveBy done first
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");

    QTest::addRow("a step inside the first page") << false << 0 << 5 << 5 << 6 << false << false;
    QTest::addRow("far forward") << false << 0 << 600 << 600 << 601 << false << false;
    // Landing exactly on the last row leaves Eof clear. Only a move that asks for more than there
    // is sets it, as the next row does: 1500 from row 1 moves 999 and stops on row 1000.
    QTest::addRow("exactly onto the last row") << false << 0 << 999 << 999 << 1000 << false << false;
    QTest::addRow("past the end") << false << 0 << 1500 << 999 << 1000 << false << true;
    QTest::addRow("far back from the last row") << true << 0 << -600 << -600 << 400 << false << false;
    QTest::addRow("past the start") << true << 0 << -2000 << -999 << 1 << true << false;
    // A move that can't go anywhere returns 0 but still sets Bof.
    QTest::addRow("before the first row") << false << 0 << -1 << 0 << 1 << true << false;
    QTest::addRow("forward from the middle") << false << 499 << 250 << 250 << 750 << false << false;
    // The first move goes from row 1 to row 500. Going back 700 from there stops at row 1, so the
    // result is -499.
    QTest::addRow("back from the middle past the start") << false << 499 << -700 << -499 << 1 << true << false;
    QTest::addRow("back from the middle") << false << 499 << -300 << -300 << 200 << false << false;
}

void NavigationContract::moveByStopsAtTheEndsAndSaysHowFarItWent()
{
    QFETCH(bool, fromLast);
    QFETCH(int, before);
    QFETCH(int, distance);
    QFETCH(int, moved);
    QFETCH(int, id);
    QFETCH(bool, bof);
    QFETCH(bool, eof);

    createItems(1000);
    auto table = openTable(QStringLiteral("items"));
    if (fromLast)
        table->Last();
    // The preparing move must succeed in full, or the expected values of the row would start from
    // the wrong place.
    if (before)
        QCOMPARE(table->MoveBy(before), before);

    QCOMPARE(table->MoveBy(distance), moved);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QString::number(id));
    QCOMPARE(table->Bof(), bof);
    QCOMPARE(table->Eof(), eof);
    // RecNo equals the id because the ids run from 1 to 1000 without gaps.
    QCOMPARE(table->RecNo(), id);
    // The neighbours are the right ones after a jump.
    if (id < 1000) {
        // Next is undone by Prior, so the check of the row before also starts from the row the
        // jump reached.
        table->Next();
        QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QString::number(id + 1));
        table->Prior();
    }
    if (id > 1) {
        table->Prior();
        QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QString::number(id - 1));
    }
}

namespace {

QStringList bufferIds(const Table &table)
{
    // Column 0 is the id, so the list shows which rows the window holds, top to bottom. A row
    // being inserted shows up as an empty string.
    QStringList ids;
    for (int row = 0; row < table.bufferCount(); ++row)
        ids.append(table.bufferText(row, 0));
    return ids;
}

} // namespace

void NavigationContract::bufferHoldsTheRowsAroundTheCurrentOne()
{
    createItems(300);
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(10);
    QCOMPARE(table->bufferCount(), 10);
    QCOMPARE(table->activeRecord(), 0);
    QCOMPARE(bufferIds(*table), range(1, 10));

    // From row 1 this reaches row 13, which becomes the bottom line of ten, so the window starts
    // at 4.
    table->MoveBy(12); // past the bottom: the buffer scrolls just enough
    QCOMPARE(table->activeRecord(), 9);
    QCOMPARE(bufferIds(*table), range(4, 13));

    // Row 8 is already in the window 4 to 13, at index 8 - 4 = 4.
    table->MoveBy(-5); // inside: the buffer stays
    QCOMPARE(table->activeRecord(), 4);
    QCOMPARE(bufferIds(*table), range(4, 13));

    table->Last();
    QCOMPARE(table->activeRecord(), 9);
    QCOMPARE(bufferIds(*table), range(291, 300));

    // Choosing a visible row moves the cursor but not the window: index 3 of 291 to 300 is row
    // 294.
    table->moveToBufferRow(3);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("294"));
    QCOMPARE(table->activeRecord(), 3);
    QCOMPARE(bufferIds(*table), range(291, 300));

    // Row 289 lies above the window's top, 291, so it becomes the top line and the window ends at
    // 298.
    table->MoveBy(-5);
    QCOMPARE(table->activeRecord(), 0);
    QCOMPARE(bufferIds(*table), range(289, 298));

    // A taller view fills from the table, still around the current row.
    table->setBufferCount(30);
    QCOMPARE(table->bufferCount(), 30);
    QCOMPARE(table->bufferText(table->activeRecord(), 0), QStringLiteral("289"));
    // Only 12 rows remain from 289 to the end, so the window is filled from above and becomes the
    // last 30 rows, 271 to 300.
    QCOMPARE(bufferIds(*table), range(271, 300));

    // Edits show in the buffer before they are posted.
    table->Edit();
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("edited"));
    QCOMPARE(table->bufferText(table->activeRecord(), 1), QStringLiteral("edited"));
    table->Cancel();
    QCOMPARE(table->bufferText(table->activeRecord(), 1), QStringLiteral("item 289"));
}

void NavigationContract::bufferShowsAllRowsOfASmallTable()
{
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(10);
    // The buffer never reports more rows than the table has, whatever height was asked for.
    QCOMPARE(table->bufferCount(), 3);
    QCOMPARE(bufferIds(*table), range(1, 3));
    table->Last();
    QCOMPARE(table->activeRecord(), 2);
    QCOMPARE(bufferIds(*table), range(1, 3));

    createItems(0, QStringLiteral("empty_items"));
    auto empty = openTable(QStringLiteral("empty_items"));
    empty->setBufferCount(10);
    QCOMPARE(empty->bufferCount(), 0);
    // With no row to stand on, the active index is -1, not 0.
    QCOMPARE(empty->activeRecord(), -1);
}

void NavigationContract::bufferShowsTheRowBeingInsertedInPlace()
{
    createItems(20);
    auto table = openTable(QStringLiteral("items"));
    table->setBufferCount(5);
    table->MoveBy(2);
    QCOMPARE(table->activeRecord(), 2);

    table->Insert();
    QCOMPARE(table->bufferCount(), 5);
    QCOMPARE(table->activeRecord(), 2);
    // The blank row takes index 2, where row 3 stood. Rows 3 and 4 move down and row 5 drops out,
    // because the height stays at five. The new row has no record number yet.
    QCOMPARE(bufferIds(*table), (QStringList{"1", "2", "", "3", "4"}));
    QCOMPARE(table->RecNo(), -1);

    table->Cancel();
    QCOMPARE(bufferIds(*table), range(1, 5));
    // Cancel returns to the row the insert started from.
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("3"));

    // Choosing another row while inserting posts the new row first.
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("100"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("new"));
    table->moveToBufferRow(4); // row 4, shown below the new one
    QCOMPARE(table->state(), Table::dsBrowse);
    // The posted row has key 100 and sorts to the end, so the rows shift once it is posted. The
    // cursor must follow the row that was clicked, id 4, and not the index 4.
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("4"));
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")).last(), QStringLiteral("100"));
}

void NavigationContract::positionFollowsTheCursorWithoutReadingTheTable()
{
    createItems(1000);
    auto table = openTable(QStringLiteral("items"));
    QCOMPARE(table->position(), 0.0);
    table->Last();
    QCOMPARE(table->position(), 1.0);

    table->moveToPosition(0.5);
    // Positions between the ends are estimates, so a tenth of the table is allowed as error. The
    // ends themselves, 0.0 and 1.0, must be exact and set Bof or Eof.
    QVERIFY2(table->RecNo() >= 450 && table->RecNo() <= 550, qPrintable(QString::number(table->RecNo())));
    const double middle = table->position();
    QVERIFY2(middle > 0.45 && middle < 0.55, qPrintable(QString::number(middle)));

    table->MoveBy(200);
    QVERIFY(table->position() > middle);
    table->moveToPosition(0.25);
    QVERIFY(table->position() > 0.2 && table->position() < 0.3);
    QVERIFY(!table->Bof() && !table->Eof());
    table->moveToPosition(0.0);
    QCOMPARE(table->RecNo(), 1);
    QVERIFY(table->Bof());
    table->moveToPosition(1.0);
    QCOMPARE(table->RecNo(), 1000);
    QVERIFY(table->Eof());
}

void NavigationContract::rowsOfOtherTransactionsShowAfterFirst()
{
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    fixture().exec(QStringLiteral("INSERT INTO items (id, name) VALUES (0, 'zero')"));
    table->First();
    // The row was added through the fixture and has the lowest key, so it shows only if First
    // reads the start of the table again.
    QCOMPARE(walkForward(*table), range(0, 3));
}
