/*
 * Sets conditions on table columns and checks which rows the view then shows, by id, in both
 * directions and across page borders. The data-driven tests feed condition texts through
 * conditionAt, which builds the list setFilter takes, and read the result with shownIds or the
 * walk helpers. Others make setFilter fail, by a bad value or a cancel, and check that the old
 * filter, the current row and the open transaction are still there. As shownIds moves the cursor
 * to the end, checks of the current row come before it.
 */
#include "FilterContract.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "engine/CancelToken.h"
#include "platform/Exceptions.h"

namespace {

// Matches any engine name that contains the word, unlike the exact comparisons elsewhere in these
// tests.
bool postgresLike(const EngineFixture &fixture)
{
    return fixture.engineName().contains(QStringLiteral("postgres"));
}

// Every condition at its field, the others empty.
QStringList conditionAt(Table &table, const QString &field, const QString &condition)
{
    // setFilter takes one condition for each field, by index, and an empty string means no
    // condition there.
    QStringList conditions(table.FieldCount());
    conditions[table.FieldByName(field)->Index()] = condition;
    return conditions;
}

QStringList shownIds(Table &table)
{
    // Starts from the first row wherever the cursor was and leaves it past the last one, so a
    // caller that cares about the position has to check it beforehand.
    QStringList ids;
    table.First();
    while (!table.Eof()) {
        ids.append(table.FieldByName(QStringLiteral("id"))->AsString());
        table.Next();
    }
    return ids;
}

} // namespace

// Ten rows whose values tell the forms apart: case, literal % and _,
// reals one ulp apart, NULLs and the empty string.
void FilterContract::createMixedRows()
{
    fixture().exec(QStringLiteral("CREATE TABLE mixed (id INTEGER PRIMARY KEY, t VARCHAR(20), n INTEGER,"
                                  " r DOUBLE PRECISION, d DATE)"));
    // Rows 6 and 7 differ in % and _ and also hold the two neighbouring doubles; rows 9 and 10
    // differ only in the character a _ wildcard would cover. Row 4 has an empty t and a NULL n,
    // row 5 a NULL t, row 3 a NULL r and d, so each kind of column has a NULL to leave out or
    // find.
    fixture().insertRows(
        QStringLiteral("mixed"), {"id", "t", "n", "r", "d"},
        {{1, "Apple", 10, 1.5, "2024-01-01"},
         {2, "apple pie", 20, 2.5, "2024-02-01"},
         {3, "BANANA", 30, QVariant(), QVariant()},
         {4, "", QVariant(), 0.1, "2023-12-31"},
         {5, QVariant(), 5, 3.0, "2024-01-01"},
         {6, "50%_off", 50, 0.30000000000000004, "2025-01-01"},
         {7, "50 off", 60, 0.3, "2025-01-02"},
         {8, QString::fromUtf8("Äpfel"), 70, -1.0, "2025-01-03"},
         {9, "x_y", 80, 4.0, "2025-01-04"},
         {10, "xzy", 120, 5.0, "2025-01-05"}});
}

void FilterContract::grammarSelectsTheRows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("ids");
    const QStringList all{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    QTest::addRow("contains ignores ASCII case") << "t" << "aPPle" << QStringList{"1", "2"};
    // newRow is used where the name holds a %, because addRow reads its name as a printf format.
    // As a wildcard the % would bring in row 7, "50 off", too.
    QTest::newRow("contains, % literal") << "t" << "50%" << QStringList{"6"};
    QTest::addRow("contains, _ literal") << "t" << "x_y" << QStringList{"9"};
    QTest::addRow("contains, ! literal") << "t" << "!" << QStringList{};
    QTest::addRow("equal") << "t" << "=Apple" << QStringList{"1"};
    QTest::addRow("equal, full width") << "t" << QString::fromUtf8("＝Apple") << QStringList{"1"};
    // On a text column a lone = means the empty string, row 4, and not the NULL of row 5. On a
    // number, which has no empty value, the same condition finds NULL, as a later row shows.
    QTest::addRow("equal alone: the empty string") << "t" << "=" << QStringList{"4"};
    // In SQL a comparison with NULL is not true, so row 5 is missing from both = and <> results.
    QTest::addRow("not equal leaves NULL out")
        << "t" << "<>Apple" << QStringList{"2", "3", "4", "6", "7", "8", "9", "10"};
    QTest::addRow("not equal, full width")
        << "t" << QString::fromUtf8("＜＞Apple") << QStringList{"2", "3", "4", "6", "7", "8", "9", "10"};
    QTest::addRow("is null") << "t" << "IS NULL" << QStringList{"5"};
    QTest::addRow("is null, any case and spaces") << "t" << "  is   Null " << QStringList{"5"};
    QTest::addRow("is not null") << "t" << "Is Not NULL" << QStringList{"1", "2", "3", "4", "6", "7", "8", "9", "10"};
    // After ~ the same text x_y is a pattern, so _ stands for any one character and row 10, "xzy",
    // joins row 9.
    QTest::addRow("pattern, _ wildcard") << "t" << "~x_y" << QStringList{"9", "10"};
    QTest::newRow("pattern, % wildcard") << "t" << "~50%" << QStringList{"6", "7"};
    QTest::addRow("pattern ignores ASCII case") << "t" << "~A%E" << QStringList{"1", "2"};
    // The number is matched by its digits: 10, 20 and 120 end in 0, while 5 does not and the NULL
    // of row 4 never matches.
    QTest::addRow("pattern on a number's text") << "n" << "~%0" << QStringList{"1", "2", "3", "6", "7", "8", "9", "10"};
    QTest::addRow("number: plain is equal") << "n" << "20" << QStringList{"2"};
    QTest::addRow("number: spaces around") << "n" << " >= 70 " << QStringList{"8", "9", "10"};
    QTest::addRow("number: less") << "n" << "<10" << QStringList{"5"};
    QTest::addRow("number: less, full width") << "n" << QString::fromUtf8("＜10") << QStringList{"5"};
    QTest::addRow("number: less or equal") << "n" << "<=10" << QStringList{"1", "5"};
    QTest::addRow("number: less or equal, full width") << "n" << QString::fromUtf8("＜＝10") << QStringList{"1", "5"};
    // Compared as numbers, 120 in row 10 is above 70; compared as text it would sort before it and
    // be lost.
    QTest::addRow("number: greater") << "n" << ">70" << QStringList{"9", "10"};
    QTest::addRow("number: greater, full width") << "n" << QString::fromUtf8("＞70") << QStringList{"9", "10"};
    QTest::addRow("number: greater or equal, full width")
        << "n" << QString::fromUtf8("＞＝80") << QStringList{"9", "10"};
    QTest::addRow("number: not equal") << "n" << "<>20"
                                       << QStringList{"1", "3", "5", "6", "7", "8", "9", "10"};
    QTest::addRow("number: equal alone is NULL") << "n" << "=" << QStringList{"4"};
    QTest::addRow("number: is not null") << "n" << "is not null"
                                         << QStringList{"1", "2", "3", "5", "6", "7", "8", "9", "10"};
    // 0.3 and 0.30000000000000004 are neighbouring doubles. If the condition were rounded on its
    // way to the engine, to 15 digits say, this row and the next would find the same record.
    QTest::addRow("real: the exact double") << "r" << "=0.3" << QStringList{"7"};
    QTest::addRow("real: one ulp above") << "r" << "=0.30000000000000004" << QStringList{"6"};
    QTest::addRow("real: greater") << "r" << ">0.3" << QStringList{"1", "2", "5", "6", "9", "10"};
    QTest::addRow("real: negative") << "r" << "<0" << QStringList{"8"};
    QTest::addRow("date: equal") << "d" << "=2024-01-01" << QStringList{"1", "5"};
    QTest::addRow("date: greater") << "d" << ">2025-01-03" << QStringList{"9", "10"};
    QTest::addRow("date: plain") << "d" << "2024-01-01" << QStringList{"1", "5"};
    QTest::addRow("date: is null") << "d" << "IS NULL" << QStringList{"3"};
    // A condition of spaces only counts as none, which is why the test trims it before deciding
    // whether the table should say it is filtered.
    QTest::addRow("no condition") << "t" << "   " << all;
    // SQLite and PostgreSQL fold ASCII letters alone; MariaDB's LOWER folds
    // every letter its character set knows.
    QTest::addRow("non-ASCII letters keep their case")
        << "t" << QString::fromUtf8("äPFEL")
        << (fixture().engineName() == QStringLiteral("mariadb") ? QStringList{"8"} : QStringList{});
}

void FilterContract::grammarSelectsTheRows()
{
    QFETCH(QString, field);
    QFETCH(QString, condition);
    QFETCH(QStringList, ids);
    createMixedRows();
    auto table = openTable(QStringLiteral("mixed"));
    table->setFilter(conditionAt(*table, field, condition));
    QCOMPARE(shownIds(*table), ids);
    // The table and the field must agree with the condition: both report a filter only when
    // something other than spaces was given.
    QCOMPARE(table->isFiltered(), !condition.trimmed().isEmpty());
    QCOMPARE(table->isFieldFiltered(table->FieldByName(field)->Index()), !condition.trimmed().isEmpty());
    // No data row puts its condition on id, field 0, so that field must stay unmarked.
    QVERIFY(!table->isFieldFiltered(0));
    // Read backwards too, and counted, through the same condition.
    table->Last();
    // Walking back from the last row gives the ids in reverse; turned round they must equal the
    // forward list, so a row skipped or read twice in one direction shows up.
    QStringList back = walkBackward(*table);
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, ids);
    QCOMPARE(table->RecordCount(), qint64(ids.size()));
}

void FilterContract::valueThatDoesNotConvertKeepsTheFilter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addRow("integer") << "n" << ">=abc";
    QTest::addRow("integer, plain") << "n" << "12x";
    // An operator with nothing after it is refused here; only = has a meaning alone.
    QTest::addRow("integer, empty after an operator") << "n" << "<";
    QTest::addRow("real") << "r" << "=1.2.3";
    if (fixture().engineName() != QStringLiteral("sqlite") && fixture().engineName() != QStringLiteral("odbc"))
        QTest::addRow("date") << "d" << "=2024-13-45"; // SQLite keeps dates as text
}

void FilterContract::valueThatDoesNotConvertKeepsTheFilter()
{
    QFETCH(QString, field);
    QFETCH(QString, condition);
    createMixedRows();
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    auto table = openTable(QStringLiteral("mixed"));
    // The kept filter shows rows 1 and 2, and the cursor is moved to the second. A view that was
    // read again from its start would stand on row 1 and be noticed.
    const QStringList kept = conditionAt(*table, QStringLiteral("t"), QStringLiteral("apple"));
    table->setFilter(kept);
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
    try {
        // Tried by hand rather than with the throwing macro because the message is checked as
        // well. QFAIL returns from the test and throws nothing, so the catch does not swallow it.
        table->setFilter(conditionAt(*table, field, condition));
        QFAIL("the condition was taken");
    } catch (const EDatabaseError &e) {
        // The message has to name the field in quotes and repeat the condition, so the user can
        // tell which of several conditions was wrong.
        QVERIFY2(e.Message().contains(QStringLiteral("'%1'").arg(field)), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(condition.trimmed()), qPrintable(e.Message()));
    }
    QCOMPARE(table->filter(), kept);
    // Checked before shownIds, which moves the cursor.
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));
    QCOMPARE(shownIds(*table), (QStringList{"1", "2"}));
    // A refused condition must not end the transaction the caller opened.
    QVERIFY(database.InTransaction());
    database.Commit();
}

void FilterContract::binaryColumnTakesOnlyNullConditions()
{
    fixture().exec(postgresLike(fixture()) ? QStringLiteral("CREATE TABLE bin (id INTEGER PRIMARY KEY, b BYTEA)")
                                           : QStringLiteral("CREATE TABLE bin (id INTEGER PRIMARY KEY, b BLOB)"));
    fixture().insertRows(QStringLiteral("bin"), {"id", "b"}, {{1, QByteArray("ab")}, {2, QVariant()}});
    auto table = openTable(QStringLiteral("bin"));
    // The list is by field index: nothing for id, the condition for b.
    table->setFilter({QString(), QStringLiteral("is null")});
    QCOMPARE(shownIds(*table), QStringList{"2"});
    table->setFilter({QString(), QStringLiteral("IS NOT NULL")});
    QCOMPARE(shownIds(*table), QStringList{"1"});
    // A plain value, an operator and a pattern are each refused, as all three would need a value
    // to compare with the bytes.
    for (const QString &refused : {QStringLiteral("ab"), QStringLiteral("=ab"), QStringLiteral("~a%")}) {
        try {
            table->setFilter({QString(), refused});
            QFAIL("a binary column took a value");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("'b'")), qPrintable(e.Message()));
        }
        // Checked after every refusal, so one bad condition cannot wear down the filter that the
        // next one should find.
        QCOMPARE(table->filter(), (QStringList{QString(), QStringLiteral("IS NOT NULL")}));
    }
}

void FilterContract::filterAndSortReadAcrossPages_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addRow("ascending") << false;
    QTest::addRow("descending") << true;
}

// Runs of equal sort values (and NULLs) across the 100-row pages, the
// filter taking every row but each third: First, Last, Next, Prior, a far
// move and a jump all read the same rows in the same order as the engine's
// own ORDER BY.
void FilterContract::filterAndSortReadAcrossPages()
{
    QFETCH(bool, descending);
    fixture().exec(QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY, g INTEGER, k INTEGER)"));
    QList<QVariantList> rows;
    // g changes every nine ids and starts over after 63, and where it would be 3 it is NULL: ids
    // 27 to 35 give 27 / 9 = 3 up to 35 / 9 = 3. Equal values therefore come from runs far apart
    // in the table and need the id to order them. k is 0 for every third id, which the filter
    // drops.
    for (int i = 1; i <= 400; ++i)
        rows.append({i, (i / 9) % 7 == 3 ? QVariant() : QVariant((i / 9) % 7), i % 3});
    fixture().insertRows(QStringLiteral("runs"), {"id", "g", "k"}, rows);
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    QStringList expected;
    // The key follows the direction of the sort, so descending turns the ids within equal g round
    // as well. Where NULLs go is left to the engine, hence a query instead of a fixed list.
    for (const QVariant &id :
         fixture().column(QStringLiteral("SELECT id FROM runs WHERE k <> 0 ORDER BY g%1, id%1").arg(direction)))
        expected.append(id.toString());
    // 133 of the 400 ids divide by three, which leaves 267 rows, enough for more than two pages.
    QCOMPARE(expected.size(), 267);

    auto table = openTable(QStringLiteral("runs"));
    table->setSort(1, descending);
    // The condition is on k, and the full-width signs mean the same as <>.
    table->setFilter({QString(), QString(), QString::fromUtf8("＜＞0")});
    QCOMPARE(table->sortField(), 1);
    QCOMPARE(walkForward(*table), expected);
    table->Last();
    QStringList back = walkBackward(*table);
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, expected);

    table->First();
    // From index 0 to 150 crosses a page border, and 140 back to index 10 crosses it again. MoveBy
    // returns the signed number of rows moved, so a move cut short would show.
    QCOMPARE(table->MoveBy(150), 150);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), expected.at(150));
    QCOMPARE(table->MoveBy(-140), -140);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), expected.at(10));

    table->moveToPosition(0.5);
    // Where the jump lands is not fixed; it only has to be a row of the view. From there the walk
    // must give the rest of the expected list, the landing row included, which shows that reading
    // goes on correctly from a jump.
    const QString landed = table->FieldByName(QStringLiteral("id"))->AsString();
    const qsizetype at = expected.indexOf(landed);
    QVERIFY2(at >= 0, qPrintable(landed)); // a row of the filtered view
    QCOMPARE(walkForward(*table), expected.mid(at));

    // The sort changes under the filter, the filter goes under the sort.
    table->setSort(-1, false);
    // A sort field of -1 means no sort, so the rows come in key order while the filter on k still
    // holds.
    QStringList byKey;
    for (const QString &id : range(1, 400)) {
        if (id.toInt() % 3 != 0)
            byKey.append(id);
    }
    QCOMPARE(shownIds(*table), byKey);
    table->setSort(1, descending);
    // An empty list clears every condition. The sort was set again just before, and all 400 rows
    // are back, those with NULL in g included.
    table->setFilter({});
    QVERIFY(!table->isFiltered());
    QCOMPARE(shownIds(*table).size(), 400);
}

// An edited row that no longer meets the filter, and a new one that never
// did, stay where the user sees them until the view is read again.
void FilterContract::postedRowThatStopsMatchingStaysInPlace()
{
    createItems(250);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    auto table = openTable(QStringLiteral("items"));
    // The first item with a qty of at least 100 is id 10, so 120 rows further on is id 130, beyond
    // the first page.
    table->setFilter(conditionAt(*table, QStringLiteral("qty"), QStringLiteral(">=100")));
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("10"));
    table->MoveBy(120);
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("130"));
    table->Edit();
    // A qty of 1 fails the filter, yet the row has to stay current after Post, between 129 and
    // 131.
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("1"));
    table->Post();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("130"));
    QCOMPARE(table->FieldByName(QStringLiteral("qty"))->AsString(), QStringLiteral("1"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("131"));
    table->Prior();
    // The first step back lands on 130, the edited row, and the second on 129. Had the row left
    // the view, two steps would end at 128.
    table->Prior();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("129"));

    // The new row goes in front of the current one, 129, and stays there although its key of 1000
    // belongs at the end; the Next after Post therefore comes back to 129.
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("1000"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("new"));
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("5"));
    table->Post();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("1000"));
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("129"));

    // Read again, neither row meets the filter.
    table->setFilter(table->filter());
    // Setting the same filter again reads the view anew, and now 130 is gone and 1000 does not
    // appear.
    const QStringList shown = shownIds(*table);
    QCOMPARE(shown, range(10, 129) + range(131, 250));
    database.Commit();
}

// A filter the user cancels leaves the view with the filter it had, at its
// row, and the transaction with the rows posted in it.
void FilterContract::cancelledFilterKeepsTheViewAndThePostedRows()
{
    createItems(250);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    auto table = openTable(QStringLiteral("items"));
    // Posted but not committed when the filter is cancelled. Its id of 0 puts it ahead of the
    // other items, which the last check relies on.
    table->Insert();
    table->FieldByName(QStringLiteral("id"))->setAsString(QStringLiteral("0"));
    table->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("posted"));
    table->Post();
    const QStringList kept = conditionAt(*table, QStringLiteral("name"), QStringLiteral("item 1"));
    table->setFilter(kept);
    // Names containing "item 1" run item 1, 10, 11, 12 in key order, so three steps end on item
    // 12.
    table->MoveBy(3);
    const QString row = table->FieldByName(QStringLiteral("name"))->AsString();
    QCOMPARE(row, QStringLiteral("item 12"));
    {
        CancelToken token;
        // Cancelled before setFilter starts, so the outcome does not depend on timing. The inner
        // block ends the scope, and the reads that follow run without the token.
        token.cancel();
        const CancelToken::Scope scope(token);
        QVERIFY_THROWS_EXCEPTION(EAbort, table->setFilter(conditionAt(*table, QStringLiteral("qty"), QStringLiteral(">5"))));
    }
    QCOMPARE(table->filter(), kept);
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), row);
    // Moving on shows that the view can still be read under its old filter, not just that the
    // current row was kept.
    table->Next();
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("item 13"));
    QVERIFY(database.InTransaction());
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("name")).first(), QStringLiteral("posted"));
}

void FilterContract::reopenStartsUnfiltered()
{
    createItems(5);
    auto table = openTable(QStringLiteral("items"));
    table->setFilter(conditionAt(*table, QStringLiteral("qty"), QStringLiteral(">30")));
    // Descending by qty turns the two matching rows round, 5 before 4, which proves that the sort
    // was in force before the reopening.
    table->setSort(table->FieldByName(QStringLiteral("qty"))->Index(), true);
    QCOMPARE(shownIds(*table), (QStringList{"5", "4"}));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    database.Commit(); // the table is opened again after it
    table->Close();
    table->Open();
    QVERIFY(!table->isFiltered());
    QVERIFY(table->filter().isEmpty());
    // Both the filter and the sort are dropped by Close and Open: -1 means no sort, and the rows
    // are back in key order.
    QCOMPARE(table->sortField(), -1);
    QCOMPARE(shownIds(*table), (QStringList{"1", "2", "3", "4", "5"}));
}

void FilterContract::exportWritesTheFilteredView()
{
    createMixedRows();
    auto table = openTable(QStringLiteral("mixed"));
    table->setSort(table->FieldByName(QStringLiteral("r"))->Index(), true);
    // Six rows have an n of at least 30: 3 and 6 to 10. Row 3 has a NULL r, and engines differ on
    // where NULLs sort, so the expected order is taken from the table's own walk.
    table->setFilter(conditionAt(*table, QStringLiteral("n"), QStringLiteral(">=30")));
    table->First();
    const QStringList shown = walkForward(*table);
    QCOMPARE(shown.size(), 6);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("filtered.csv"));
    CsvExportOptions options;
    options.format = {u',', CsvEncoding::Utf8, false};
    options.titles = false;
    options.columns = {0};
    // The walk has left the cursor away from the first row, and the export still has to write the
    // whole view from its start.
    QCOMPARE(TableExport::write(*table, path, options), qint64(shown.size()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One id a line, without titles or quotes, so splitting gives the ids in file order; the empty
    // piece after the last line feed is dropped.
    QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), shown);
}
