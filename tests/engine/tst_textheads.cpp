/*
 * Compares what TableReader holds of long and odd SQLite values with what Qt's own driver reads
 * from the same file. Two connections share that file: a named side connection creates the tables
 * and reads the values whole, and the engine's connection reads them as a page. Both results go
 * through describe, so they are compared as plain text. A StatementCounter then shows by which
 * path the column under test was read. The last test checks the text of a row just written, inside
 * its transaction and after the rollback.
 */
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "engine/AliasDefinition.h"
#include "engine/Connection.h"
#include "engine/Connector.h"
#include "engine/LongValue.h"
#include "engine/Statement.h"
#include "engine/StatementCounter.h"
#include "engine/TableReader.h"

// A page of a SQLite rowid table reads the start of its texts through blob
// handles, not substr(). Each row of a page must hold what the row window
// would keep of the whole value as Qt's own driver reads it: the same first
// characters, the same size, the same mark that more follows.
class TextHeadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageHoldsTheStartOfTheWholeValue_data();
    void pageHoldsTheStartOfTheWholeValue();
    void rowReadAfterAWriteHoldsTheNewText();

private:
    void side(const QString &sql);
    std::unique_ptr<Connection> connect() const;

    QTemporaryDir m_folder;
    QString m_path;
};

namespace {

const QString sideName = QStringLiteral("side");

// What a row window keeps of a value, in words a failure message can show.
QString describe(const QVariant &value)
{
    // Texts and bytes are shown in hex, so a NUL, a byte order mark or a wrongly cut character is
    // visible in a failure: 'abc' becomes "text 61 62 63".
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    if (!LongValues::isLong(value)) {
        if (value.typeId() == QMetaType::QString)
            return QStringLiteral("text ") + value.toString().toUtf8().toHex(' ');
        return QStringLiteral("value ") + value.toString();
    }
    const LongValue held = value.value<LongValue>();
    const QString head = held.binary() ? QStringLiteral("bytes ") + held.head.toByteArray().toHex(' ')
                                       : QStringLiteral("text ") + held.head.toString().toUtf8().toHex(' ');
    return head + QStringLiteral(" size %1").arg(held.size) + (held.partial ? QStringLiteral(" more") : QString());
}

// The row window's part of a value read whole. A blob over 64 KiB shows its
// size only: its first bytes sit behind every overflow page before it.
QVariant heldOfWhole(const QVariant &whole)
{
    // A blob of 70000 bytes is over the limit of 65536 and is expected with no first bytes but its
    // true size; one of exactly 65536 still shows its start.
    if (whole.typeId() == QMetaType::QByteArray && whole.toByteArray().size() > 65536)
        return LongValues::held(QByteArray(""), whole.toByteArray().size());
    return LongValues::held(whole, -1);
}

} // namespace

// Qt Test runs this once before the other tests. The side connection stays open under its name,
// and side() looks it up by that name.
void TextHeadsTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_path = m_folder.filePath(QStringLiteral("heads.db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sideName);
    db.setDatabaseName(m_path);
    QVERIFY(db.open());
}

void TextHeadsTest::side(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(sideName));
    QVERIFY2(query.exec(sql), qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
}

// Opens the same file through the engine. The tests call it after side() has made the table, so
// describeTable finds the columns of the current row.
std::unique_ptr<Connection> TextHeadsTest::connect() const
{
    AliasDefinition alias;
    alias.name = QStringLiteral("Heads");
    alias.driver = AliasDriver::Sqlite;
    alias.settings.entries = {{QStringLiteral("Database"), m_path}};
    alias.baseFolder = m_folder.path();
    return openConnection(alias, nullptr);
}

void TextHeadsTest::pageHoldsTheStartOfTheWholeValue_data()
{
    QTest::addColumn<QString>("columns"); // of table t after its key id; v is the column under test
    QTest::addColumn<QString>("value");   // SQL for v in the middle row
    // "apart": read by blob handles; "fallback": by SQL for that value alone;
    // "page": cut by substr() in the page; "whole": read as it is
    QTest::addColumn<QString>("path");

    const QString plain = QStringLiteral("note TEXT, v TEXT");
    // SQLite's %c repeats the character as often as the precision says, so x.arg(256) is a text of
    // 256 times x.
    const QString x = QStringLiteral("printf('%.%1c', 'x')");
    QTest::addRow("empty") << plain << "''" << "apart";
    QTest::addRow("NULL") << plain << "NULL" << "apart";
    QTest::addRow("short") << plain << "'abc'" << "apart";
    // 256 characters are the most a row window shows. This row and the next stand on either side
    // of that limit.
    QTest::addRow("256 characters, all shown") << plain << x.arg(256) << "apart";
    QTest::addRow("257 characters, more follows") << plain << x.arg(257) << "apart";
    // 256 characters take at most 4 bytes each in UTF-8, 1 024 in all, so these two rows stand on
    // either side of that length.
    QTest::addRow("1 024 bytes") << plain << x.arg(1024) << "apart";
    QTest::addRow("1 025 bytes") << plain << x.arg(1025) << "apart";
    QTest::addRow("long") << plain << x.arg(200000) << "apart";
    // Each character takes 3 bytes, and 1 024 = 341 * 3 + 1, so a cut after 1 024 bytes leaves one
    // byte of the next character, which must not show up in the head.
    QTest::addRow("Japanese, cut inside a character") << plain << "replace(" + x.arg(400) + ", 'x', 'あ')" << "apart";
    QTest::addRow("Japanese, 256 characters") << plain << "replace(" + x.arg(256) + ", 'x', '漢')" << "apart";
    // 341 * 3 + 1 = 1 024 bytes; the next row has one more.
    QTest::addRow("Japanese, 1 024 bytes") << plain << "replace(" + x.arg(341) + ", 'x', 'あ') || 'x'" << "apart";
    QTest::addRow("Japanese, 1 025 bytes") << plain << "replace(" + x.arg(341) + ", 'x', 'あ') || 'xx'" << "apart";
    QTest::addRow("Japanese after a run of ASCII") << plain << x.arg(200) + " || replace(" + x.arg(300) + ", 'x', 'い')"
                                                   << "apart";
    QTest::addRow("pairs") << plain << "replace(" + x.arg(300) + ", 'x', '😀')" << "apart";
    // In UTF-16 the first pair takes units 256 and 257, so a cut after 256 units would part its
    // halves.
    QTest::addRow("a pair across the cut") << plain << x.arg(255) + " || replace(" + x.arg(300) + ", 'x', '😀')"
                                           << "apart";
    // Code that takes the text as a C string would stop after the "a".
    QTest::addRow("NUL inside") << plain << "'a' || char(0) || 'b' || " + x.arg(2000) << "apart";
    QTest::addRow("byte order mark") << plain << "char(65279) || 'abc'" << "apart";
    QTest::addRow("noncharacters") << plain << "char(65534) || char(65535) || 'z'" << "apart";
    // 0x80 continues a character that was never begun, so this is not UTF-8, and the value is read
    // again by SQL.
    QTest::addRow("bytes not UTF-8") << plain << "CAST(X'41802042' AS TEXT)" << "fallback";
    QTest::addRow("long, bytes not UTF-8") << plain << "CAST(X'C0AF' AS TEXT) || " + x.arg(3000) << "fallback";
    QTest::addRow("text in a BLOB column") << "note TEXT, v BLOB" << x.arg(3000) << "apart";
    // A TEXT column keeps a blob as a blob, so the kind must come from the value and not from the
    // declared type.
    QTest::addRow("blob in a TEXT column") << plain << "X'00FF10C3'" << "apart";
    QTest::addRow("empty blob") << plain << "X''" << "apart";
    QTest::addRow("big blob") << plain << "zeroblob(70000)" << "apart";
    // A TEXT column would turn 42.5 into text; without a type it stays a number.
    QTest::addRow("number in an untyped column") << "note TEXT, v" << "42.5" << "apart";
    QTest::addRow("after a long text") << "note TEXT, w TEXT, v TEXT" << "'tail ' || " + x.arg(5000) << "apart";
    QTest::addRow("after a big blob") << "note TEXT, w BLOB, v TEXT" << "'tail ' || " + x.arg(5000) << "apart";
    // SQLite does not enforce the 20, so the value is as long as in the other rows.
    QTest::addRow("long text in a VARCHAR(20) column") << "note TEXT, v VARCHAR(20)" << x.arg(3000) << "page";
    QTest::addRow("text in an INTEGER column") << "note TEXT, v INTEGER" << x.arg(3000) << "whole";
    // With a generated column of either kind before it, even a plain TEXT column is cut by
    // substr() in the page.
    QTest::addRow("after a virtual generated column")
        << "note TEXT, g TEXT GENERATED ALWAYS AS (note || '!') VIRTUAL, v TEXT" << x.arg(3000) << "page";
    QTest::addRow("after a stored generated column")
        << "note TEXT, g TEXT GENERATED ALWAYS AS (note || '!') STORED, v TEXT" << x.arg(3000) << "page";
}

void TextHeadsTest::pageHoldsTheStartOfTheWholeValue()
{
    QFETCH(QString, columns);
    QFETCH(QString, value);
    QFETCH(QString, path);

    side(QStringLiteral("DROP TABLE IF EXISTS t"));
    side(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, %1)").arg(columns));
    // The column w is found by the text "w ", so a new column list must not contain it for any
    // other reason.
    const bool hasW = columns.contains(QStringLiteral("w "));
    const QString w = hasW ? (columns.contains(QStringLiteral("w BLOB")) ? QStringLiteral("zeroblob(300000), ")
                                                                         : QStringLiteral("printf('%.90000c', 'w'), "))
                           : QString();
    // The columns are named because SQLite refuses a value for the generated column g, which is
    // left to compute itself.
    const QString into = hasW ? QStringLiteral("id, note, w, v") : QStringLiteral("id, note, v");
    // Neighbours of another length and kind, so a head read from the wrong row shows.
    side(QStringLiteral("INSERT INTO t (%1) VALUES (1, 'first', %2printf('%.3000c', 'f'))").arg(into, w));
    // The note of 700 characters is over the limit too, so a second cut text stands in the same
    // row.
    side(QStringLiteral("INSERT INTO t (%1) VALUES (2, printf('%.700c', 'n'), %2%3)").arg(into, w, value));
    side(QStringLiteral("INSERT INTO t (%1) VALUES (3, 'third', %2'3')").arg(into, w));

    QSqlQuery whole(QSqlDatabase::database(sideName));
    QVERIFY(whole.exec(QStringLiteral("SELECT * FROM t ORDER BY id")));
    QList<QStringList> expected;
    while (whole.next()) {
        QStringList row;
        for (int c = 0; c < whole.record().count(); ++c)
            row.append(describe(heldOfWhole(whole.isNull(c) ? QVariant() : whole.value(c))));
        expected.append(row);
    }
    // Ends the side connection's read before the engine opens the file.
    whole.finish();
    QCOMPARE(expected.size(), 3);

    auto connection = connect();
    // The table is described before the counter exists, so that only the statements of the page
    // itself are counted.
    TableReader reader(*connection, connection->describeTable(QStringLiteral("t")));
    StatementCounter statements;
    const Rows rows = reader.first(10);
    QCOMPARE(int(rows.size()), 3);
    for (int r = 0; r < 3; ++r) {
        QStringList held;
        for (const QVariant &v : rows[size_t(r)].values)
            held.append(describe(v));
        QCOMPARE(held, expected.at(r));
    }

    // The 257th character is there to tell whether more follows the 256 shown.
    const QStringList cuts = statements.statements().filter(QStringLiteral("substr(\"v\", 1, 257)"));
    if (path == QStringLiteral("fallback")) {
        // One statement reads the page and a second reads the one value that is not UTF-8. Only
        // the second holds the substr(), and its WHERE shows that it does not cut the whole page
        // again.
        QCOMPARE(statements.count(), 2);
        QCOMPARE(cuts.size(), 1);
        QVERIFY2(cuts.first().contains(QStringLiteral(" WHERE ")), qPrintable(cuts.first()));
    } else {
        // Reading through blob handles sends no SQL, so the page stays one statement on this path
        // as well.
        QCOMPARE(statements.count(), 1);
        QCOMPARE(cuts.size(), path == QStringLiteral("page") ? 1 : 0);
    }
}

// A written row comes back through RETURNING; its text is read apart too,
// after the write, so it must be the new one.
void TextHeadsTest::rowReadAfterAWriteHoldsTheNewText()
{
    side(QStringLiteral("DROP TABLE IF EXISTS t"));
    side(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    side(QStringLiteral("INSERT INTO t VALUES (1, printf('%.5000c', 'a'))"));

    auto connection = connect();
    TableReader reader(*connection, connection->describeTable(QStringLiteral("t")));
    // Makes sure the old text is one that gets cut; a short one would not go through the reading
    // tested here.
    QVERIFY(LongValues::isLong(reader.first(1).front().values.at(1)));
    connection->startTransaction(Isolation::ReadCommitted);
    connection->beforeWrite();
    const QString sql = QStringLiteral("UPDATE t SET v = ? WHERE rowid = ? RETURNING ") + reader.selectList();
    // id is an INTEGER PRIMARY KEY and so another name for rowid, which is why 1 finds the row.
    // RETURNING uses the reader's own select list, so toRow can take the result like any row of a
    // page.
    const auto raw = reader.statement(sql)->run({QStringLiteral("新しい"), 1}, QString());
    QCOMPARE(raw.size(), 1);
    QCOMPARE(describe(reader.toRow(raw.first()).values.at(1)), describe(QStringLiteral("新しい")));
    // Read again on the same connection, the row shows the change before any commit.
    QCOMPARE(describe(reader.row({1})->values.at(1)), describe(QStringLiteral("新しい")));
    connection->rollback();
    // After the rollback the 5000 characters must be back, so a head kept from the read before
    // would fail here.
    QCOMPARE(describe(reader.row({1})->values.at(1)), describe(LongValues::held(QString(5000, u'a'), -1)));
}

QTEST_GUILESS_MAIN(TextHeadsTest)
#include "tst_textheads.moc"
