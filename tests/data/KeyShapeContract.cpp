/*
 * Creates a table or view for each kind of key, reads and edits it through Table, and compares the
 * result with what plain SQL returns for the same rows. shapeFor describes a shape for the engine
 * at hand, createShape fills it with 250 rows, and committedKeys and committedSorted fetch the
 * expected order. A row is identified by its key columns joined into one text, so keyOf,
 * createShape and both queries must spell it alike. A StatementCounter runs alongside, and its
 * statements are searched for counts and offsets unless the shape is browsed by offset.
 */
#include "KeyShapeContract.h"

#include <QDate>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <functional>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/StatementCounter.h"
#include "platform/Exceptions.h"

namespace {

constexpr int shapeRows = 250; // two and a half pages of the row window
// The name the tests open; for a view shape the rows are in a second table with _rows appended.
const QString tableName = QStringLiteral("shape");
// Must stay equal to the ' | ' written out in the SQL of committedKeys and committedSorted, or
// keys of several parts would not match.
const QString keySeparator = QStringLiteral(" | ");

// One table shape as an engine has it.
struct Shape {
    QString columns;        // the column list of CREATE TABLE
    bool withoutRowid = false;
    QString storage;        // what follows the column list on this engine, if anything
    QStringList keyColumns; // the columns a row is known by in these tests
    QString order;          // the table's own order, as another connection asks for it
    // Must give a different key for each i, since createShape keeps the rows in a map by key.
    std::function<QVariantList(int)> row; // values of keyColumns then "v", row i of shapeRows
    // Neither this nor newKey may be among the keys that row gives: a clash would violate the
    // primary key or merge two entries of the expected rows.
    QStringList changedKey; // the key an edit gives a row
    QStringList newKey;     // the key of an inserted row
    bool editable = true;
    bool offsetBrowsed = false; // no key the engine can seek by: counted and stepped over like a view
    bool view = false;          // a view over a table of these columns, in key order
};

// Name-based, so a seed gives the same uuid in each call, while successive numbers give keys in no
// particular order.
QString uuidOf(const QString &seed)
{
    static const QUuid space(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
    return QUuid::createUuidV5(space, seed).toString(QUuid::WithoutBraces);
}

// Japanese text, texts differing only in letter case and the empty text.
// Where the collation ignores case those would be one key: there the texts
// mix cases and differ in a letter too, so case-blind order interleaves them.
QString textKey(int i, bool caseBlind)
{
    static const QStringList fixed = {QString(),
                                      QStringLiteral("ABC"),
                                      QStringLiteral("Abc"),
                                      QStringLiteral("Zeta"),
                                      QStringLiteral("aBc"),
                                      QStringLiteral("abc"),
                                      QString::fromUtf8("かな"),
                                      QString::fromUtf8("東京")};
    static const QStringList blind = {QString(),
                                      QStringLiteral("ABC"),
                                      QStringLiteral("Abd"),
                                      QStringLiteral("Zeta"),
                                      QStringLiteral("aBe"),
                                      QStringLiteral("abf"),
                                      QString::fromUtf8("かな"),
                                      QString::fromUtf8("東京")};
    const QStringList &texts = caseBlind ? blind : fixed;
    if (i < texts.size())
        return texts[i].isNull() ? QStringLiteral("") : texts[i];
    i -= int(texts.size());
    // (250 - 8) / 2 is 121: after the eight fixed texts come key000 to key120, then as many
    // Japanese ones, 品目000 to 品目120. Zero padding keeps text order equal to number order.
    const int half = (shapeRows - int(texts.size())) / 2;
    return i < half ? QStringLiteral("key%1").arg(i, 3, 10, QLatin1Char('0'))
                    : QString::fromUtf8("品目%1").arg(i - half, 3, 10, QLatin1Char('0'));
}

// Called with i / 10, thus 0 to 24: six fixed texts, then t06 to t24. The blind list again avoids
// texts that differ only in case.
QString leadingText(int i, bool caseBlind)
{
    static const QStringList fixed = {QStringLiteral(""), QStringLiteral("ABC"), QStringLiteral("Abc"),
                                      QStringLiteral("abc"), QString::fromUtf8("かな"), QString::fromUtf8("東京")};
    static const QStringList blind = {QStringLiteral(""), QStringLiteral("ABC"), QStringLiteral("Abd"),
                                      QStringLiteral("abe"), QString::fromUtf8("かな"), QString::fromUtf8("東京")};
    const QStringList &texts = caseBlind ? blind : fixed;
    return i < texts.size() ? texts[i] : QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Differs from row to row, so a value shown beside the wrong key is noticed, and makes the text go
// beyond ASCII on its way through the engine.
QString value(int i)
{
    return QString::fromUtf8("値 %1").arg(i);
}

// Gives nothing for an unknown name or a shape the engine does not have. The tests dereference the
// result unchecked, which holds because their data rows are made only for names that gave a shape
// here.
std::optional<Shape> shapeFor(const QString &name, const EngineFixture &fixture)
{
    const QString engine = fixture.engineName();
    const bool caseBlind = fixture.caseBlindText();
    const bool sqlite = engine == QStringLiteral("sqlite");
    const bool postgres = engine == QStringLiteral("postgres");
    const bool mariaDb = engine == QStringLiteral("mariadb");
    // The server's own tables, whether reached directly or through psqlODBC.
    const bool serverTables = postgres || mariaDb || engine == QStringLiteral("odbc-postgres");
    Shape shape;
    if (name == QStringLiteral("integer key")) {
        shape.columns = QStringLiteral("k INTEGER PRIMARY KEY, v VARCHAR(40)");
        shape.keyColumns = {QStringLiteral("k")};
        shape.order = QStringLiteral("k");
        // Keys 3, 6 and on to 750: 1 sorts before them all and 100000 behind, so the edits send
        // rows to both ends.
        shape.row = [](int i) { return QVariantList{(i + 1) * 3, value(i)}; };
        shape.changedKey = {QStringLiteral("100000")};
        shape.newKey = {QStringLiteral("1")};
    } else if (name == QStringLiteral("text key")) {
        shape.columns = QStringLiteral("k VARCHAR(40) PRIMARY KEY, v VARCHAR(40)");
        // Has SQLite store the rows by the primary key itself, with no rowid to read them by.
        shape.withoutRowid = true;
        shape.keyColumns = {QStringLiteral("k")};
        shape.order = QStringLiteral("k");
        shape.row = [caseBlind](int i) { return QVariantList{textKey(i, caseBlind), value(i)}; };
        shape.changedKey = {QString::fromUtf8("zz最後")};
        // In byte order this falls between "aBc" and "abc"; where case is ignored it comes right
        // after the empty text.
        shape.newKey = {QStringLiteral("aaa")};
    } else if (name == QStringLiteral("text key of a rowid table")) {
        if (serverTables)
            return std::nullopt;
        shape.columns = QStringLiteral("k VARCHAR(40) PRIMARY KEY, v VARCHAR(40)");
        shape.keyColumns = {QStringLiteral("k")};
        // SQLite reads such a table by rowid; through ODBC it is known by its key.
        shape.order = sqlite ? QStringLiteral("rowid") : QStringLiteral("k");
        shape.row = [caseBlind](int i) { return QVariantList{textKey(i, caseBlind), value(i)}; };
        shape.changedKey = {QString::fromUtf8("zz最後")};
        shape.newKey = {QStringLiteral("aaa")};
    } else if (name == QStringLiteral("integer and text key")) {
        shape.columns = QStringLiteral("a INTEGER NOT NULL, b VARCHAR(20) NOT NULL, v VARCHAR(40), PRIMARY KEY (a, b)");
        shape.withoutRowid = true;
        shape.keyColumns = {QStringLiteral("a"), QStringLiteral("b")};
        shape.order = QStringLiteral("a, b");
        // Four texts to each number: i from 0 to 3 gives a = 1, and 249 ends at (63, "B").
        shape.row = [caseBlind](int i) {
            static const QStringList parts = {QStringLiteral(""), QStringLiteral("B"), QStringLiteral("b"),
                                              QString::fromUtf8("日本")};
            static const QStringList blind = {QStringLiteral(""), QStringLiteral("B"), QStringLiteral("c"),
                                              QString::fromUtf8("日本")};
            return QVariantList{i / 4 + 1, (caseBlind ? blind : parts)[i % 4], value(i)};
        };
        shape.changedKey = {QStringLiteral("7"), QString::fromUtf8("新")};
        shape.newKey = {QStringLiteral("0"), QString::fromUtf8("挿入")};
    } else if (name == QStringLiteral("text and date key")) {
        shape.columns = QStringLiteral("t VARCHAR(20) NOT NULL, d DATE NOT NULL, v VARCHAR(40), PRIMARY KEY (t, d)");
        shape.withoutRowid = true;
        shape.keyColumns = {QStringLiteral("t"), QStringLiteral("d")};
        shape.order = QStringLiteral("t, d");
        shape.row = [caseBlind](int i) {
            // Ten dates to a text, from 2024-01-01 in steps of 37 days to 2024-11-29.
            const QDate day = QDate(2024, 1, 1).addDays((i % 10) * 37);
            return QVariantList{leadingText(i / 10, caseBlind), day.toString(Qt::ISODate), value(i)};
        };
        // The changed row goes behind the other dates of "ABC". The new one goes ahead of the 2024
        // dates of "abc", or of "ABC" where case is ignored.
        shape.changedKey = {QStringLiteral("ABC"), QStringLiteral("2030-12-31")};
        shape.newKey = {QStringLiteral("abc"), QStringLiteral("2023-06-15")};
    } else if (name == QStringLiteral("three-part key")) {
        shape.columns = QStringLiteral("a INTEGER NOT NULL, b VARCHAR(20) NOT NULL, c INTEGER NOT NULL,"
                                       " v VARCHAR(40), PRIMARY KEY (a, b, c)");
        shape.withoutRowid = true;
        shape.keyColumns = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        shape.order = QStringLiteral("a, b, c");
        // i = 100 gives (3, "", 2): 100 / 35 + 1, then text 14 % 5 = 4, then 100 % 7. Each text
        // covers seven successive values of c.
        shape.row = [caseBlind](int i) {
            static const QStringList parts = {QStringLiteral("X"), QStringLiteral("x"), QString::fromUtf8("ｘ"),
                                              QString::fromUtf8("エックス"), QStringLiteral("")};
            static const QStringList blind = {QStringLiteral("X"), QStringLiteral("w"), QString::fromUtf8("ｘ"),
                                              QString::fromUtf8("エックス"), QStringLiteral("")};
            // Groups of 35 rows, so page borders fall inside them.
            return QVariantList{i / 35 + 1, (caseBlind ? blind : parts)[i / 7 % 5], i % 7, value(i)};
        };
        shape.changedKey = {QStringLiteral("4"), QStringLiteral("y"), QStringLiteral("9")};
        shape.newKey = {QStringLiteral("0"), QStringLiteral("X"), QStringLiteral("0")};
    } else if (name == QStringLiteral("uuid key")) {
        // psqlODBC hands uuids over as ODBC GUIDs, in capitals: only the direct driver reads them as stored.
        if (!postgres)
            return std::nullopt;
        shape.columns = QStringLiteral("k UUID PRIMARY KEY, v VARCHAR(40)");
        shape.keyColumns = {QStringLiteral("k")};
        shape.order = QStringLiteral("k");
        shape.row = [](int i) { return QVariantList{uuidOf(QString::number(i)), value(i)}; };
        shape.changedKey = {uuidOf(QStringLiteral("changed"))};
        shape.newKey = {uuidOf(QStringLiteral("inserted"))};
    } else if (name == QStringLiteral("timestamp key")) {
        // Microseconds, which no Qt date type holds: the row must be found again.
        if (!postgres && !mariaDb)
            return std::nullopt;
        // Without the (6) MariaDB would store whole seconds, and the rows of one day would share a
        // key.
        shape.columns = mariaDb ? QStringLiteral("k DATETIME(6) PRIMARY KEY, v VARCHAR(40)")
                                : QStringLiteral("k TIMESTAMP PRIMARY KEY, v VARCHAR(40)");
        shape.keyColumns = {QStringLiteral("k")};
        shape.order = QStringLiteral("k");
        // Days 10 to 12, with up to 100 keys inside one second of each: i = 205 gives 2024-03-12
        // 10:00:00.049951. The + 1 makes the last digit a 1, so there is no trailing zero to be
        // dropped when the server writes the key as text.
        shape.row = [](int i) {
            return QVariantList{QStringLiteral("2024-03-%1 10:00:00.%2")
                                    .arg(i / 100 + 10)
                                    .arg(i % 100 * 9990 + 1, 6, 10, QLatin1Char('0')),
                                value(i)};
        };
        shape.changedKey = {QStringLiteral("2030-12-31 23:59:59.999999")};
        shape.newKey = {QStringLiteral("2000-01-01 00:00:00.000001")};
    } else if (name == QStringLiteral("no declared key")) {
        // One row to a page on PostgreSQL: a page of the row window spans
        // more pages than the first band of pages it is read from.
        shape.columns = mariaDb ? QStringLiteral("a INTEGER, v VARCHAR(40), pad CHAR(255) DEFAULT ''")
                                : QStringLiteral("a INTEGER, v VARCHAR(40), pad CHAR(1000) DEFAULT ''");
        // Inserts then fill only a tenth of a page, less than a row with its 1000-character pad
        // takes, so each row gets a page of its own.
        if (postgres)
            shape.storage = QStringLiteral(" WITH (fillfactor = 10)");
        shape.keyColumns = {QStringLiteral("a")};
        // SQLite's rowid makes it editable; PostgreSQL browses it by ctid;
        // MariaDB keeps its row id from SQL and reads the rows as stored.
        shape.order = mariaDb ? QString() : serverTables ? QStringLiteral("ctid") : QStringLiteral("rowid");
        shape.row = [](int i) { return QVariantList{i + 1, value(i)}; };
        // Used on SQLite alone, where the order is by rowid: the changed row keeps its place and
        // the inserted one comes last, whatever a says.
        shape.changedKey = {QStringLiteral("100000")};
        shape.newKey = {QStringLiteral("0")};
        shape.editable = sqlite;
        shape.offsetBrowsed = engine.startsWith(QStringLiteral("odbc")) || mariaDb;
    } else if (name == QStringLiteral("view")) {
        shape.columns = QStringLiteral("a INTEGER PRIMARY KEY, v VARCHAR(40)");
        shape.keyColumns = {QStringLiteral("a")};
        shape.order = QStringLiteral("a");
        shape.row = [](int i) { return QVariantList{(i + 1) * 2, value(i)}; };
        shape.editable = false;
        shape.offsetBrowsed = true;
        shape.view = true;
    } else {
        return std::nullopt;
    }
    // WITHOUT ROWID is SQLite syntax that the servers would reject, so it is dropped here once for
    // all branches.
    shape.withoutRowid = shape.withoutRowid && !serverTables;
    return shape;
}

QString keyOf(const Table &table, const Shape &shape)
{
    QStringList parts;
    for (const QString &column : shape.keyColumns)
        parts.append(table.FieldByName(column)->AsString());
    return parts.join(keySeparator);
}

// Starts at the current row, so callers first go to the end they walk from. It counts on Eof and
// Bof turning true only on a step beyond the outermost row, as that row would otherwise be missing
// from the list.
QStringList walk(Table &table, const Shape &shape, bool forward)
{
    QStringList keys;
    while (!(forward ? table.Eof() : table.Bof())) {
        keys.append(keyOf(table, shape));
        forward ? table.Next() : table.Prior();
    }
    return keys;
}

// Takes the order out of a comparison. It sorts by the same QString ordering as QMap, which lets
// the result be compared with QMap::keys() directly.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// What the table did that grows with its size.
QString sizeDependent(const StatementCounter &counter)
{
    QStringList found;
    for (const QString &sql : counter.statements()) {
        // Looks for the words anywhere in a statement, in either case. The statements found are
        // returned so that a failure prints them; an empty text means there were none.
        if (sql.contains(QStringLiteral("COUNT("), Qt::CaseInsensitive)
            || sql.contains(QStringLiteral("OFFSET"), Qt::CaseInsensitive))
            found.append(sql);
    }
    return found.join(QLatin1Char('\n'));
}

} // namespace

void KeyShapeContract::addShapes()
{
    QTest::addColumn<QString>("shape");
    for (const char *name : {"integer key", "text key", "text key of a rowid table", "integer and text key",
                             "text and date key", "three-part key", "uuid key", "timestamp key", "no declared key",
                             "view"}) {
        if (shapeFor(QLatin1String(name), fixture()))
            QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Returns the rows written, key text to v, for the tests to compare with and to update as they
// edit. With sortValues, v holds a few repeated values and some NULLs instead of one text per row.
QMap<QString, QString> KeyShapeContract::createShape(const QString &name, bool sortValues)
{
    const Shape shape = *shapeFor(name, fixture());
    const QString table = shape.view ? tableName + QStringLiteral("_rows") : tableName;
    fixture().exec(QStringLiteral("CREATE TABLE %1 (%2)%3")
                       .arg(table, shape.columns, shape.withoutRowid ? QStringLiteral(" WITHOUT ROWID") : shape.storage));
    if (shape.view)
        fixture().exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 ORDER BY a").arg(tableName, table));
    // Inserted out of key order, so that an order by insertion shows.
    QList<QVariantList> rows;
    QMap<QString, QString> written;
    for (int n = 0; n < shapeRows; ++n) {
        // 97 shares no factor with 250, so each i comes exactly once: 0, 97, 194, then 291 - 250 =
        // 41.
        const int i = (n * 97) % shapeRows;
        QVariantList row = shape.row(i);
        // NULLs, and runs of 40 equal values that cross the window's pages.
        if (sortValues)
            row.last() = i % 11 == 3 ? QVariant() : QVariant(QStringLiteral("g%1").arg(i / 40));
        rows.append(row);
        QStringList key;
        for (qsizetype part = 0; part < shape.keyColumns.size(); ++part)
            key.append(row[part].toString());
        written.insert(key.join(keySeparator), row.last().toString());
    }
    fixture().insertRows(table, shape.keyColumns + QStringList{QStringLiteral("v")}, rows);
    fixture().exec(fixture().analyze(table)); // the statistics a real table has
    return written;
}

// The keys in the table's order as SQL returns them, read through the fixture instead of the Table
// under test. With values set, each text also carries " = " and v.
QStringList KeyShapeContract::committedKeys(const QString &name, bool values)
{
    const Shape shape = *shapeFor(name, fixture());
    QStringList parts;
    for (const QString &column : shape.keyColumns)
        parts.append(QStringLiteral("CAST(%1 AS %2)").arg(column, fixture().textType()));
    QString selected = parts.join(QStringLiteral(" || ' | ' || "));
    // One NULL operand makes the whole concatenation NULL, so this fits only shapes created
    // without sortValues.
    if (values)
        selected += QStringLiteral(" || ' = ' || v");
    QStringList keys;
    // Named apart from every column, so ORDER BY reads the columns themselves.
    const QString order = shape.order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + shape.order;
    const QString sql = QStringLiteral("SELECT %1 AS key_text FROM %2%3").arg(selected, tableName, order);
    for (const QVariant &key : fixture().column(sql))
        keys.append(key.toString());
    return keys;
}

// The expected rows of a table sorted by v, each as "key = v". Where NULLs go is left to the
// engine, and the table has to agree with it.
QStringList KeyShapeContract::committedSorted(const QString &name, bool descending)
{
    const Shape shape = *shapeFor(name, fixture());
    QStringList parts;
    for (const QString &column : shape.keyColumns)
        parts.append(QStringLiteral("CAST(%1 AS %2)").arg(column, fixture().textType()));
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    // The key columns get the same direction as v: "a, b" descending becomes v DESC, a DESC, b
    // DESC, so rows of equal v turn round too.
    QStringList order{QStringLiteral("v") + direction};
    for (const QString &part : shape.order.split(QLatin1Char(','), Qt::SkipEmptyParts))
        order.append(part.trimmed() + direction);
    // COALESCE keeps a NULL v from turning the whole text into NULL; the word must match the one
    // rowOf writes.
    const QString sql = QStringLiteral("SELECT %1 || ' = ' || COALESCE(v, 'NULL') AS key_text FROM %2 ORDER BY %3")
                            .arg(parts.join(QStringLiteral(" || ' | ' || ")), tableName,
                                 order.join(QStringLiteral(", ")));
    QStringList keys;
    for (const QVariant &key : fixture().column(sql))
        keys.append(key.toString());
    return keys;
}

void KeyShapeContract::cursorReadsEveryShapeInKeyOrderWithoutCounting_data()
{
    addShapes();
}

// Walks the table from both ends, then jumps to a quarter, half and three quarters and steps
// around each landing place. Each row stepped on has to be the one the query lists at that index.
void KeyShapeContract::cursorReadsEveryShapeInKeyOrderWithoutCounting()
{
    QFETCH(QString, shape);
    const Shape s = *shapeFor(shape, fixture());
    const QMap<QString, QString> written = createShape(shape);
    const QStringList expected = committedKeys(shape);
    // Checks the test data first: if a key came back from the engine in another spelling, the
    // comparisons below would fail for that reason alone.
    QCOMPARE(sorted(expected), QStringList(written.keys()));
    const int last = int(expected.size()) - 1;

    StatementCounter counter;
    auto table = openTable(tableName);
    QCOMPARE(walk(*table, s, true), expected);
    table->Last();
    QCOMPARE(walk(*table, s, false), reversed(expected));
    table->First();
    QCOMPARE(keyOf(*table, s), expected.first());
    table->Last();
    QCOMPARE(keyOf(*table, s), expected.last());
    QCOMPARE(table->position(), 1.0);
    table->Prior(); // a row read from the end: placed near it
    QVERIFY2(table->position() > 0.5 && table->position() <= 1.0, qPrintable(QString::number(table->position())));

    // Jumps by key land in order, the middle one inside the table, and the
    // cursor reads on from there both ways across page borders.
    // The place the scroll bar shows follows them.
    int previous = 0;
    double previousPlace = 0.0;
    for (const double fraction : {0.25, 0.5, 0.75}) {
        table->moveToPosition(fraction);
        // indexOf gives -1 for a key that is not in the list, which the check below refuses
        // because previous starts at 0.
        const int at = int(expected.indexOf(keyOf(*table, s)));
        QVERIFY2(at >= previous, qPrintable(QStringLiteral("%1 at row %2").arg(fraction).arg(at)));
        previous = at;
        if (fraction == 0.5)
            QVERIFY2(at > 0 && at < last, qPrintable(QString::number(at)));
        const double place = table->position();
        QVERIFY2(place >= previousPlace && place <= 1.0, qPrintable(QString::number(place)));
        previousPlace = place;
        // More than a page back if there are as many rows, then forward past the landing row. From
        // row 125 that is 120 back to row 5 and 240 on to row 245.
        const int back = std::min(at, 120);
        for (int step = 1; step <= back; ++step) {
            table->Prior();
            QCOMPARE(keyOf(*table, s), expected[at - step]);
        }
        const int ahead = std::min(last - (at - back), 240);
        for (int step = 1; step <= ahead; ++step) {
            table->Next();
            QCOMPARE(keyOf(*table, s), expected[at - back + step]);
        }
    }
    if (!s.offsetBrowsed)
        QVERIFY2(sizeDependent(counter).isEmpty(), qPrintable(sizeDependent(counter)));
}

void KeyShapeContract::editsOfEveryShapeLandInKeyOrderWithoutCounting_data()
{
    addShapes();
}

// Changes a value, changes a key, inserts and deletes in one transaction, and mirrors each step in
// rows. After the commit the mirror and the SQL result must hold the same rows.
void KeyShapeContract::editsOfEveryShapeLandInKeyOrderWithoutCounting()
{
    QFETCH(QString, shape);
    const Shape s = *shapeFor(shape, fixture());
    QMap<QString, QString> rows = createShape(shape);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();

    StatementCounter counter;
    auto table = openTable(tableName);
    // A shape that cannot be edited has to refuse each of the three calls. Nothing was changed, so
    // the transaction is rolled back and the test ends here.
    if (!s.editable) {
        QVERIFY(!table->CanModify());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Edit());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Insert());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Delete());
        database.Rollback();
        return;
    }
    Field *valueField = table->FieldByName(QStringLiteral("v"));
    auto setKey = [&](const QStringList &key) {
        for (qsizetype part = 0; part < key.size(); ++part)
            table->FieldByName(s.keyColumns[part])->setAsString(key[part]);
    };

    // A value beyond the first page.
    table->MoveBy(150);
    const QString edited = keyOf(*table, s);
    table->Edit();
    valueField->setAsString(QString::fromUtf8("変更済み"));
    table->Post();
    QCOMPARE(keyOf(*table, s), edited);
    QCOMPARE(valueField->AsString(), QString::fromUtf8("変更済み"));
    rows[edited] = QString::fromUtf8("変更済み");

    // The key: the row goes to its new place and the cursor with it.
    table->MoveBy(-30);
    const QString moved = keyOf(*table, s);
    table->Edit();
    setKey(s.changedKey);
    table->Post();
    const QString changed = s.changedKey.join(keySeparator);
    QCOMPARE(keyOf(*table, s), changed);
    // take removes the old key and hands over its value, as only the key was changed.
    rows.insert(changed, rows.take(moved));

    table->Insert();
    setKey(s.newKey);
    valueField->setAsString(QString::fromUtf8("挿入"));
    table->Post();
    const QString inserted = s.newKey.join(keySeparator);
    QCOMPARE(keyOf(*table, s), inserted);
    QCOMPARE(valueField->AsString(), QString::fromUtf8("挿入"));
    rows.insert(inserted, QString::fromUtf8("挿入"));

    // The first row of the second page: the row after it comes from there.
    table->First();
    // From the first row 98 steps lead to the 99th, and Next to the 100th, the one deleted.
    table->MoveBy(98);
    const QString beforeDeleted = keyOf(*table, s);
    table->Next();
    const QString deleted = keyOf(*table, s);
    table->Delete();
    rows.remove(deleted);
    // Delete leaves the cursor on a row; it has to be the one that followed, which is checked
    // against the committed order below.
    const QString afterDeleted = keyOf(*table, s);
    // Needs no exception here, as no editable shape is browsed by offset. It comes before the
    // queries the test itself sends.
    QVERIFY2(sizeDependent(counter).isEmpty(), qPrintable(sizeDependent(counter)));

    // committedKeys reads what is committed, so it has to wait until here.
    database.Commit();
    const QStringList expected = committedKeys(shape);
    QStringList expectedRows;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        expectedRows.append(row.key() + QStringLiteral(" = ") + row.value());
    // The map is in QString order and the query in the engine's, so both sides are sorted.
    QCOMPARE(sorted(committedKeys(shape, true)), sorted(expectedRows));
    QCOMPARE(expected.indexOf(afterDeleted), expected.indexOf(beforeDeleted) + 1);
    table->First();
    QCOMPARE(walk(*table, s, true), expected);
}

// Two data rows per shape, one for each direction. It repeats the names listed in addShapes, so a
// new shape has to be entered in both.
void KeyShapeContract::sortedViewOfEveryShapeReadsInOrderBothWays_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("descending");
    for (const char *name : {"integer key", "text key", "text key of a rowid table", "integer and text key",
                             "text and date key", "three-part key", "uuid key", "timestamp key", "no declared key",
                             "view"}) {
        if (!shapeFor(QLatin1String(name), fixture()))
            continue;
        QTest::addRow("%s ascending", name) << QString::fromLatin1(name) << false;
        QTest::addRow("%s descending", name) << QString::fromLatin1(name) << true;
    }
}

// Sorted by a column with NULLs and runs of equal values across page
// borders: First, Next, Last, Prior and jumps read the engine's own order,
// by a seek cursor on (column, key) that neither counts nor skips rows.
void KeyShapeContract::sortedViewOfEveryShapeReadsInOrderBothWays()
{
    QFETCH(QString, shape);
    QFETCH(bool, descending);
    const Shape s = *shapeFor(shape, fixture());
    createShape(shape, true);
    const QStringList expected = committedSorted(shape, descending);
    const int last = int(expected.size()) - 1;
    auto table = openTable(tableName);
    Field *valueField = table->FieldByName(QStringLiteral("v"));
    // Spells a row just as committedSorted does, with NULL written out as a word.
    auto rowOf = [&]() -> QString {
        return keyOf(*table, s) + QStringLiteral(" = ")
            + (valueField->IsNull() ? QStringLiteral("NULL") : valueField->AsString());
    };
    auto walkRows = [&](bool forward) {
        QStringList rows;
        while (!(forward ? table->Eof() : table->Bof())) {
            rows.append(rowOf());
            forward ? table->Next() : table->Prior();
        }
        return rows;
    };
    // A view has no key to break ties by: its rows of equal values may come
    // in any order, so only the values' order is compared there.
    auto comparable = [&](const QStringList &rows) {
        if (!s.offsetBrowsed)
            return rows;
        QStringList values;
        // Section 1 onwards is what follows the first " = ", which is the value without its key.
        for (const QString &row : rows)
            values.append(row.section(QStringLiteral(" = "), 1));
        return values;
    };

    StatementCounter counter;
    // v comes after the key columns, so its index varies with the shape and is taken from the
    // field.
    table->setSort(valueField->Index(), descending);
    QCOMPARE(table->sortField(), valueField->Index());
    QCOMPARE(table->sortDescending(), descending);
    // The walk begins without a call to First: setSort itself has to put the cursor on the first
    // row.
    QCOMPARE(comparable(walkRows(true)), comparable(expected));
    table->Last();
    QCOMPARE(comparable(walkRows(false)), comparable(reversed(expected)));
    table->Last();
    QCOMPARE(table->position(), 1.0);
    table->First();
    QCOMPARE(table->position(), 0.0);

    int previous = 0;
    for (const double fraction : {0.25, 0.5, 0.75}) {
        table->moveToPosition(fraction);
        // For a shape browsed by offset only the value is looked up, which finds the first row of
        // its run. The place inside the run stays unknown, hence the early continue below.
        const int at = int(comparable(expected).indexOf(comparable({rowOf()}).first()));
        QVERIFY2(at >= 0, qPrintable(rowOf()));
        if (s.offsetBrowsed)
            continue;
        QVERIFY2(at >= previous, qPrintable(QStringLiteral("%1 at row %2").arg(fraction).arg(at)));
        previous = at;
        const int back = std::min(at, 120);
        for (int step = 1; step <= back; ++step) {
            table->Prior();
            // The whole text is compared, so rows of equal v must also come in the order of their
            // keys.
            QCOMPARE(rowOf(), expected[at - step]);
        }
        const int ahead = std::min(last - (at - back), 240);
        for (int step = 1; step <= ahead; ++step) {
            table->Next();
            QCOMPARE(rowOf(), expected[at - back + step]);
        }
    }
    if (!s.offsetBrowsed)
        QVERIFY2(sizeDependent(counter).isEmpty(), qPrintable(sizeDependent(counter)));

    // A third click: key order again, from the first row.
    table->setSort(-1, false);
    QCOMPARE(table->sortField(), -1);
    QCOMPARE(walk(*table, s, true), committedKeys(shape));
}
