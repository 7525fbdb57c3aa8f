/*
 * Checks the two directions of KeyPlace, fractionOf from a key to a place between 0 and 1 and
 * leadingAt from a place to a key, against ranges worked out by hand. The data method lists one
 * key range per row; the test method builds a KeyPlace from it and checks both directions, the two
 * ends and the order of two places between them. Two more tests cover ctid keys, placed by page
 * number, and a range that starts without ends and grows through include and setLast. Schemas and
 * statistics are built in memory, so no database is opened.
 */
#include <QDate>
#include <QTest>

#include "engine/KeyPlace.h"

// A row's place estimated from its key and back: a jump to a place lands on
// a key near the rows there, and the place of a key is where the jump to it
// would go. Keys are written as the tables keep them.
class KeyPlaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeAndJumpFollowTheKey_data();
    void placeAndJumpFollowTheKey();
    void physicalAddressesArePlacedOverThePages();
    void endsFoundLaterWidenTheRange();
};

namespace {

// Builds a two-column schema keyed by its first column, which has the kind under test. keyColumns
// holds an index into columns, so "k" has to stay first there to match the name in keyExpressions.
TableSchema schemaKeyedBy(ColumnKind kind)
{
    TableSchema schema;
    schema.columns = {ColumnInfo{QStringLiteral("k"), kind}, ColumnInfo{QStringLiteral("v"), ColumnKind::String}};
    schema.keyKind = RowKeyKind::Columns;
    schema.keyColumns = {0};
    schema.keyExpressions = {QStringLiteral("\"k\"")};
    schema.readOnly = false;
    return schema;
}

} // namespace

void KeyPlaceTest::placeAndJumpFollowTheKey_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("last");
    QTest::addColumn<QVariantList>("bounds");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QVariant>("key");    // a key at about that place
    QTest::addColumn<QVariant>("jumpAt"); // what leadingAt(fraction) gives; when invalid, a key placed there
    QTest::addColumn<bool>("foldsCase");  // the engine compares texts without letter case

    const int integer = int(ColumnKind::Integer);
    const int text = int(ColumnKind::String);
    const int date = int(ColumnKind::Date);
    const int other = int(ColumnKind::Other);
    // The span is 1000, so 0.25 lands on 10 + 250 = 260.
    QTest::addRow("integer range") << integer << QVariant(10) << QVariant(1010) << QVariantList() << 0.25
                                   << QVariant(260) << QVariant(qlonglong(260)) << false;
    // The digits count as one number: half of 1 to 10000000 is about 5000000, written with the
    // shared prefix and the full eight digits.
    QTest::addRow("codes count in their digits")
        << text << QVariant(QString::fromUtf8("コード00000001")) << QVariant(QString::fromUtf8("コード10000000"))
        << QVariantList() << 0.5 << QVariant(QString::fromUtf8("コード05000000"))
        << QVariant(QString::fromUtf8("コード05000000")) << false;
    // In base 26 MZZ is 12 * 676 + 25 * 26 + 25 = 8787 and ZZZ is 17575, which puts MZZ at about
    // 0.49997. No exact jump is given; it only has to be placed near 0.5.
    QTest::addRow("letters count in their alphabet")
        << text << QVariant(QStringLiteral("AAA")) << QVariant(QStringLiteral("ZZZ")) << QVariantList() << 0.5
        << QVariant(QStringLiteral("MZZ")) << QVariant() << false;
    // The first character of the last key is U+6771, and half of 0x6771 is 0x33B8.
    QTest::addRow("from the empty text to Japanese")
        << text << QVariant(QStringLiteral("")) << QVariant(QString::fromUtf8("東京")) << QVariantList() << 0.5
        << QVariant(QString(QChar(0x33B8))) << QVariant() << false;
    // Four bounds make three buckets of equal share, however wide each is in letters. 0.5 * 3 =
    // 1.5 falls halfway into the second, from "ba" to "ca", and 13 of 26 letters past "a" gives
    // "bn".
    QTest::addRow("between histogram bounds")
        << text << QVariant(QStringLiteral("aa")) << QVariant(QStringLiteral("za"))
        << QVariantList{QStringLiteral("aa"), QStringLiteral("ba"), QStringLiteral("ca"), QStringLiteral("za")} << 0.5
        << QVariant(QStringLiteral("bn")) << QVariant(QStringLiteral("bn")) << false;
    // 0.4 * 3 = 1.2 falls in the bucket from "B" to "c", and the jump is the bound "B" itself, not
    // a text made up between the two. Without a key, the test method skips the check from key to
    // place.
    QTest::addRow("bounds of another order are jump targets")
        << text << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("z"))
        << QVariantList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("Z")} << 0.4
        << QVariant() << QVariant(QStringLiteral("B")) << false;
    // The expected jump fills the first 13 hex digits, 52 bits that a double holds exactly, and
    // leaves the rest zero. It stands a hair below the true middle, far inside the tolerance of
    // 0.01.
    QTest::addRow("uuid") << other << QVariant(QStringLiteral("00000000-0000-0000-0000-000000000000"))
                          << QVariant(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")) << QVariantList() << 0.5
                          << QVariant(QStringLiteral("7fffffff-ffff-f000-0000-000000000000"))
                          << QVariant(QStringLiteral("7fffffff-ffff-f000-0000-000000000000")) << false;
    QTest::addRow("date") << date << QVariant(QDate(2024, 1, 1)) << QVariant(QDate(2024, 1, 11)) << QVariantList()
                          << 0.3 << QVariant(QDate(2024, 1, 4)) << QVariant(QDate(2024, 1, 4)) << false;
    // Times with microseconds, read as the server's text.
    QTest::addRow("date and time as text")
        << int(ColumnKind::DateTime) << QVariant(QStringLiteral("2024-01-01 00:00:00.000001"))
        << QVariant(QStringLiteral("2024-01-11 00:00:00.000001")) << QVariantList() << 0.3
        << QVariant(QStringLiteral("2024-01-04 00:00:00.000001")) << QVariant(QStringLiteral("2024-01-04 00:00:00.000001"))
        << false;
    QTest::addRow("dates as text") << date << QVariant(QStringLiteral("2024-01-01")) << QVariant(QStringLiteral("2024-01-11"))
                                   << QVariantList() << 0.3 << QVariant(QStringLiteral("2024-01-04"))
                                   << QVariant(QStringLiteral("2024-01-04")) << false;
    // A collation that ignores case sorts "mzz" between "AAA" and "ZZZ".
    QTest::addRow("letters of either case under a case-blind collation")
        << text << QVariant(QStringLiteral("AAA")) << QVariant(QStringLiteral("zzz")) << QVariantList() << 0.5
        << QVariant(QStringLiteral("mzz")) << QVariant() << true;
}

void KeyPlaceTest::placeAndJumpFollowTheKey()
{
    QFETCH(int, kind);
    QFETCH(QVariant, first);
    QFETCH(QVariant, last);
    QFETCH(QVariantList, bounds);
    QFETCH(double, fraction);
    QFETCH(QVariant, key);
    QFETCH(QVariant, jumpAt);
    QFETCH(bool, foldsCase);

    // The middle value is the page count, 0 for these column keys; the ctid test below sets it to
    // 40.
    const KeyPlace place(schemaKeyedBy(ColumnKind(kind)), first, last, KeyStatistics{bounds, 0, foldsCase});
    if (jumpAt.isValid()) {
        QCOMPARE(place.leadingAt(fraction), jumpAt);
    } else {
        // Without an exact key to expect, the jump is sent back through fractionOf and has to come
        // out where it started.
        const double landed = place.fractionOf(place.leadingAt(fraction));
        QVERIFY2(qAbs(landed - fraction) < 0.01, qPrintable(place.leadingAt(fraction).toString()));
    }
    QCOMPARE(place.fractionOf(first), 0.0);
    QCOMPARE(place.fractionOf(last), 1.0);
    if (key.isValid()) {
        const double at = place.fractionOf(key);
        QVERIFY2(qAbs(at - fraction) < 0.01, qPrintable(QString::number(at)));
    }
    // The place grows with the key, and the ends hold.
    QCOMPARE(place.leadingAt(0.0), bounds.isEmpty() ? first : bounds.first());
    QVERIFY(place.fractionOf(place.leadingAt(0.2)) <= place.fractionOf(place.leadingAt(0.8)));
}

void KeyPlaceTest::physicalAddressesArePlacedOverThePages()
{
    TableSchema schema;
    schema.keyKind = RowKeyKind::PhysicalRowId;
    schema.keyExpressions = {QStringLiteral("ctid")};
    // 40 pages by the statistics, although the last row seen stands on page 19.
    const KeyPlace place(schema, QStringLiteral("(0,1)"), QStringLiteral("(19,7)"), KeyStatistics{{}, 40});
    // 10 of 40 pages is 0.25; measured by the last row seen, on page 19, it would be about a half.
    QCOMPARE(place.fractionOf(QStringLiteral("(10,0)")), 0.25);
    // Rows in a PostgreSQL page are numbered from 1, so row 0 stands before all rows of page 20
    // and the jump skips none of them.
    QCOMPARE(place.leadingAt(0.5), QVariant(QStringLiteral("(20,0)")));
    // Without statistics the last row's page ends the table.
    const KeyPlace unanalysed(schema, QStringLiteral("(0,1)"), QStringLiteral("(19,7)"), KeyStatistics{});
    // Pages count from 0, so a last row on page 19 makes 20 pages, and half of them is 10.
    QCOMPARE(unanalysed.leadingAt(0.5), QVariant(QStringLiteral("(10,0)")));
}

void KeyPlaceTest::endsFoundLaterWidenTheRange()
{
    KeyPlace place(schemaKeyedBy(ColumnKind::Integer), QVariant(), QVariant(), KeyStatistics{});
    QVERIFY(!place.leadingAt(0.5).isValid()); // an empty table has no place to go
    place.include(100);
    place.include(300);
    // Both ends came from include alone: 100 + 0.5 * 200 = 200.
    QCOMPARE(place.leadingAt(0.5), QVariant(qlonglong(200)));
    place.setLast(500);
    // The range is now 100 to 500, so 300 is 200 / 400 of the way.
    QCOMPARE(place.fractionOf(300), 0.5);
    place.include(400); // inside: nothing changes
    QCOMPARE(place.fractionOf(300), 0.5);
}

QTEST_GUILESS_MAIN(KeyPlaceTest)
#include "tst_keyplace.moc"
