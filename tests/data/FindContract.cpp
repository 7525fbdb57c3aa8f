/*
 * Runs searches through a Table and compares the ids they stop at with ids known from the inserted
 * data or from a query on the fixture. Each test creates its own rows, opens a table on them and
 * may set a filter, a sort or a cursor position before it searches. Find moves the cursor on
 * success and keeps it otherwise, so later steps of a test start where the earlier ones ended and
 * cannot be reordered freely.
 */
#include "FindContract.h"

#include <QTest>
#include <algorithm>

#include "data/Field.h"
#include "data/Table.h"
#include "engine/CancelToken.h"
#include "engine/FindRequest.h"
#include "platform/Exceptions.h"

namespace {

QString id(Table &table)
{
    return table.FieldByName(QStringLiteral("id"))->AsString();
}

// Every row a search visits from the current one on, one way.
QStringList found(Table &table, const FindRequest &request, bool forward)
{
    QStringList ids;
    // Each successful Find moves the cursor to a match and the next one starts past it, so the
    // loop ends. The row the cursor stands on at the start is not examined: callers have to begin
    // on one that does not match.
    while (table.Find(request, forward))
        ids.append(id(table));
    return ids;
}

// The defaults give the loosest search: column -1 for any column, a part of the text, letter case
// ignored.
FindRequest request(const QString &text, int column = -1, FindRequest::Match match = FindRequest::Match::Part,
                    bool caseSensitive = false)
{
    FindRequest out;
    out.text = text;
    out.column = column;
    out.match = match;
    out.caseSensitive = caseSensitive;
    return out;
}

} // namespace

// "Needle" rows scattered over 400 rows, a filter taking two groups in
// three, sorted by a column with long runs of equal values: the search
// visits exactly the matching rows of the view, in its order, both ways,
// across its pages.
void FindContract::findWalksTheSortedFilteredView()
{
    fixture().exec(QStringLiteral("CREATE TABLE words (id INTEGER PRIMARY KEY, w VARCHAR(20), g INTEGER)"));
    QList<QVariantList> rows;
    // Of the 17 multiples of 23 up to 400, five are also multiples of 3 and fall to the filter.
    // That leaves 12 matches: 368 down to 23 in group 2, then 391 down to 46 in group 1.
    for (int i = 1; i <= 400; ++i)
        rows.append({i, i % 23 == 0 ? QStringLiteral("a NEEDLE %1").arg(i) : QStringLiteral("w%1").arg(i), i % 3});
    fixture().insertRows(QStringLiteral("words"), {"id", "w", "g"}, rows);
    QStringList expected;
    // The key turns round with the sort column, so rows of one group are expected by descending
    // id.
    for (const QVariant &value : fixture().column(QStringLiteral(
             "SELECT id FROM words WHERE g <> 0 AND w LIKE '%NEEDLE%' ORDER BY g DESC, id DESC")))
        expected.append(value.toString());
    QVERIFY(expected.size() > 8);

    auto table = openTable(QStringLiteral("words"));
    table->setFilter({QString(), QString(), QStringLiteral("<>0")});
    table->setSort(2, true);
    // The cursor stands on row 398, the highest id of group 2. A match here would be passed over
    // by the search and missing from the list.
    QVERIFY(!table->FieldByName(QStringLiteral("w"))->AsString().contains(QStringLiteral("NEEDLE")));
    QCOMPARE(found(*table, request(QStringLiteral("needle"), 1), true), expected);
    QCOMPARE(id(*table), expected.last());
    table->Last();
    // No column is given this time; only w holds letters, so the same rows must come back, last
    // one first.
    QStringList back = found(*table, request(QStringLiteral("Needle")), false);
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, expected);
    // The grid reads on around the row found, and the search goes on from
    // where the cursor moved meanwhile.
    table->First();
    QVERIFY(table->Find(request(QStringLiteral("needle")), true));
    QCOMPARE(id(*table), expected.at(0));
    table->Next();
    table->Prior();
    QCOMPARE(id(*table), expected.at(0));
    // A search starts past the current row, matching or not.
    QVERIFY(table->Find(request(QStringLiteral("needle")), true));
    QCOMPARE(id(*table), expected.at(1));
    QVERIFY(table->Find(request(QStringLiteral("needle")), false));
    QCOMPARE(id(*table), expected.at(0));
}

void FindContract::matchKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("ids"); // found forward from the first row (which never matches)
    const int part = int(FindRequest::Match::Part);
    const int whole = int(FindRequest::Match::Whole);
    const int prefix = int(FindRequest::Match::Prefix);
    // Row 2 is "Apple", row 3 "apple pie" and row 4 "big Apple 12", so this one word tells the
    // kinds of match and the case rule apart.
    QTest::addRow("part, any case") << "apple" << 1 << part << false << QStringList{"2", "3", "4"};
    QTest::addRow("part, case-sensitive") << "apple" << 1 << part << true << QStringList{"3"};
    QTest::addRow("whole, any case") << "APPLE" << 1 << whole << false << QStringList{"2"};
    QTest::addRow("whole, case-sensitive") << "Apple" << 1 << whole << true << QStringList{"2"};
    QTest::addRow("whole, wrong case") << "APPLE" << 1 << whole << true << QStringList{};
    QTest::addRow("prefix") << "apple" << 1 << prefix << false << QStringList{"2", "3"};
    QTest::addRow("prefix, case-sensitive") << "apple" << 1 << prefix << true << QStringList{"3"};
    // newRow takes the name as it is; addRow would read the % in it as a printf conversion.
    QTest::newRow("%, _ and ! are plain characters") << "5%_!" << 1 << part << false << QStringList{"6"};
    QTest::addRow("* ? and [ are plain characters") << "[*?]" << 1 << part << true << QStringList{"7"};
    // n is 12 in row 5 and 3120 in row 6, which has 12 in its middle.
    QTest::addRow("a number's text") << "12" << 2 << part << false << QStringList{"5", "6"};
    QTest::addRow("a number's whole text") << "12" << 2 << whole << false << QStringList{"5"};
    QTest::addRow("any column") << "12" << -1 << part << false << QStringList{"4", "5", "6"};
    // Row 2 holds the bytes "ab" and lies past the starting row, so it would turn up if binary
    // columns were searched.
    QTest::addRow("binary never matches") << "ab" << 3 << part << false << QStringList{};
}

void FindContract::matchKinds()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(int, match);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, ids);
    const bool postgres = fixture().engineName().contains(QStringLiteral("postgres"));
    fixture().exec(QStringLiteral("CREATE TABLE kinds (id INTEGER PRIMARY KEY, t VARCHAR(20), n INTEGER, b %1)")
                       .arg(postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    fixture().insertRows(QStringLiteral("kinds"), {"id", "t", "n", "b"},
                         {{1, "pear", 1, QByteArray("ab")},
                          {2, "Apple", 2, QByteArray("ab")},
                          {3, "apple pie", 3, QVariant()},
                          {4, "big Apple 12", 4, QVariant()},
                          {5, "x", 12, QVariant()},
                          {6, "5%_!", 3120, QVariant()},
                          {7, "[*?]", 7, QVariant()}});
    auto table = openTable(QStringLiteral("kinds"));
    QCOMPARE(found(*table, request(text, column, FindRequest::Match(match), caseSensitive), true), ids);
}

void FindContract::notFoundLeavesTheCursor()
{
    createItems(250);
    auto table = openTable(QStringLiteral("items"));
    table->setFilter({QString(), QString(), QStringLiteral(">=500")});
    // The filter makes id 50 the first row, and 130 steps from there lead to 180.
    table->MoveBy(130);
    QCOMPARE(id(*table), QStringLiteral("180"));
    QVERIFY(!table->Find(request(QStringLiteral("item 17")), true)); // before the cursor
    QCOMPARE(id(*table), QStringLiteral("180"));
    QVERIFY(!table->Find(request(QStringLiteral("item 3")), false)); // filtered out
    QCOMPARE(id(*table), QStringLiteral("180"));
    QVERIFY(table->Find(request(QStringLiteral("item 17")), false));
    QCOMPARE(id(*table), QStringLiteral("179"));
    QVERIFY(!table->Find(request(QStringLiteral("no such")), true));
    QCOMPARE(id(*table), QStringLiteral("179"));
    // Next goes on from the row the failed search kept, not from where it stopped reading.
    table->Next();
    QCOMPARE(id(*table), QStringLiteral("180"));
}

void FindContract::cancelledFindLeavesTheCursor()
{
    createItems(250);
    auto table = openTable(QStringLiteral("items"));
    table->MoveBy(20);
    {
        // Cancelled before the search begins, so Find has to throw EAbort rather than return
        // false. The block ends the scope, and the steps below it run without the cancelled token.
        CancelToken token;
        token.cancel();
        const CancelToken::Scope scope(token);
        QVERIFY_THROWS_EXCEPTION(EAbort, table->Find(request(QStringLiteral("item 200")), true));
    }
    QCOMPARE(id(*table), QStringLiteral("21"));
    table->Next();
    QCOMPARE(id(*table), QStringLiteral("22"));
}

void FindContract::viewWithoutKeyIsSearchedByOffset()
{
    createItems(250);
    fixture().exec(QStringLiteral("CREATE VIEW some_items AS SELECT id, name, qty FROM items WHERE id > 100"));
    auto table = openTable(QStringLiteral("some_items"));
    QVERIFY(!table->CanModify());
    // Leaves ids 101 to 199: the view starts above 100, and the filter on qty cuts off from id
    // 200.
    table->setFilter({QString(), QString(), QStringLiteral("<2000")});
    QVERIFY(table->Find(request(QStringLiteral("item 150"), 1, FindRequest::Match::Whole), true));
    QCOMPARE(id(*table), QStringLiteral("150"));
    // RecNo counts from 1 within the filtered view: id 101 is row 1, so 150 is row 50.
    QCOMPARE(table->RecNo(), 50);
    table->Next();
    QCOMPARE(id(*table), QStringLiteral("151"));
    QVERIFY(table->Find(request(QStringLiteral("item 12")), false));
    QCOMPARE(id(*table), QStringLiteral("129"));
    QVERIFY(!table->Find(request(QStringLiteral("item 2")), true)); // 200 and above are filtered out
    QCOMPARE(id(*table), QStringLiteral("129"));
}
