/*
 * Checks which row a write reaches on SQLite when a table holds a row by its rowid. Three of the
 * tests open a table, change the same rows behind its back through the fixture, and then post or
 * delete through the table; the last one writes alone, with values that are hard to compare. The
 * order of steps matters: the table has to read its row before the fixture writes, or there is no
 * stale row to meet. The result is read back with committed(), apart from the rows the table
 * itself holds.
 */
#include "SqliteOnlyTest.h"

#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

namespace {

const QString changedElsewhere = QString::fromUtf8("レコードはほかのユーザーによって変更または削除されています");

QString text(const Table &table, const char *field)
{
    return table.FieldByName(QLatin1String(field))->AsString();
}

// Runs `write`, which must be refused as a write to a row another program changed.
template <class Write> void expectChangedElsewhere(Write &&write)
{
    // QFAIL and QCOMPARE return from this helper, not from the test that calls it, so the lines
    // after the call still run. An exception of another type is not caught here and ends the test.
    try {
        write();
        QFAIL("the write went through");
    } catch (const EDatabaseError &e) {
        // The whole message is compared, so that a locked database or a broken statement cannot
        // pass for the refusal expected here.
        QCOMPARE(e.Message(), changedElsewhere);
    }
}

} // namespace

void SqliteOnlyTest::writeNeverReachesTheRowThatTookItsRowid_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addRow("update") << false;
    QTest::addRow("delete") << true;
}

// r has no INTEGER PRIMARY KEY: after the other program's VACUUM, row "c"'s
// rowid belongs to row "d".
void SqliteOnlyTest::writeNeverReachesTheRowThatTookItsRowid()
{
    QFETCH(bool, remove);
    fixture().exec(QStringLiteral("CREATE TABLE r (a text, b int)"));
    fixture().exec(QStringLiteral("INSERT INTO r VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4)"));
    // The table reads its rows now, while c still has rowid 3.
    auto table = openTable(QStringLiteral("r"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    table->MoveBy(2);
    QCOMPARE(text(*table, "a"), QStringLiteral("c"));

    // With b gone, VACUUM closes the gap: a keeps 1, c moves from 3 to 2 and d from 4 to 3. The
    // table still knows c by 3, so a write by that number alone would land on d.
    fixture().exec(QStringLiteral("DELETE FROM r WHERE a = 'b'"));
    fixture().exec(QStringLiteral("VACUUM"));
    // Checks the premise first: had VACUUM left the rowids as they were, the refusals below would
    // prove nothing.
    QCOMPARE(committed(QStringLiteral("r"), QStringLiteral("rowid || a"), QStringLiteral("a")),
             (QStringList{"1a", "2c", "3d"}));

    if (remove) {
        expectChangedElsewhere([&] { table->Delete(); });
    } else {
        table->Edit();
        table->FieldByName(QStringLiteral("b"))->setAsString(QStringLiteral("333"));
        expectChangedElsewhere([&] { table->Post(); });
        // The refused post leaves the row in edit with the typed 333 next to its own c, so the
        // input is not lost.
        QCOMPARE(table->state(), Table::dsEdit);
        QCOMPARE(text(*table, "a") + text(*table, "b"), QStringLiteral("c333"));
    }
    // The refusal must not have ended the transaction, since a Commit without one throws.
    // Afterwards c still has 3 and d still has 4: neither the right row nor its neighbour was
    // written.
    database.Commit();
    QCOMPARE(committed(QStringLiteral("r"), QStringLiteral("a || '|' || b"), QStringLiteral("a")),
             (QStringList{"a|1", "c|3", "d|4"}));
}

void SqliteOnlyTest::rowAnotherProgramChangedIsNotOverwritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("duringTheEdit");
    QTest::addColumn<QStringList>("after"); // a, b and the length of t as the other program left them
    QTest::addRow("a value shown whole, before the edit")
        << "UPDATE r SET b = 30 WHERE a = 'c'" << false << QStringList{"a|1|600", "c|30|600"};
    // The shown part of t stays the same here and just its end differs, so a check limited to that
    // part would miss the change. The length goes from 600 to 601.
    QTest::addRow("a long text past its shown start, during the edit")
        << "UPDATE r SET t = t || 'x' WHERE a = 'c'" << true << QStringList{"a|1|600", "c|3|601"};
    QTest::addRow("the row deleted") << "DELETE FROM r WHERE a = 'c'" << false << QStringList{"a|1|600"};
}

void SqliteOnlyTest::rowAnotherProgramChangedIsNotOverwritten()
{
    QFETCH(QString, change);
    QFETCH(bool, duringTheEdit);
    QFETCH(QStringList, after);
    fixture().exec(QStringLiteral("CREATE TABLE r (a text, b int, t text)"));
    const QString longText(600, u'長');
    // Row a is the bystander: it has to read a|1|600 in each case, whatever happens to c.
    fixture().insertRows(QStringLiteral("r"), {"a", "b", "t"}, {{"a", 1, longText}, {"c", 3, longText}});
    auto table = openTable(QStringLiteral("r"));
    table->Next();
    QCOMPARE(text(*table, "a"), QStringLiteral("c"));

    // The table has already read c with b = 3, so even this earlier change leaves it with an
    // outdated row.
    if (!duringTheEdit)
        fixture().exec(change);
    table->Edit();
    table->FieldByName(QStringLiteral("b"))->setAsString(QStringLiteral("333"));
    if (duringTheEdit)
        fixture().exec(change);
    expectChangedElsewhere([&] { table->Post(); });
    QCOMPARE(table->state(), Table::dsEdit);
    QCOMPARE(committed(QStringLiteral("r"), QStringLiteral("a || '|' || b || '|' || length(t)"), QStringLiteral("a")),
             after);
}

// Such a table is still read by its rowid, but written by its key: another
// program that writes the rows again (an import, say) gives them new rowids.
void SqliteOnlyTest::declaredPrimaryKeyFindsTheRowWhateverItsRowid()
{
    fixture().exec(QStringLiteral("CREATE TABLE p (k VARCHAR(10) PRIMARY KEY, v INTEGER)"));
    fixture().exec(QStringLiteral("INSERT INTO p VALUES ('k1', 1), ('k2', 2), ('k3', 3), ('k4', 4)"));
    auto table = openTable(QStringLiteral("p"));
    table->MoveBy(2);
    QCOMPARE(text(*table, "k"), QStringLiteral("k3"));
    // The rows come back in another order and are numbered from 1 again: k4 gets 1, k3 gets 2, k1
    // gets 3. The table read k3 under rowid 3, which is now k1's.
    fixture().exec(QStringLiteral("DELETE FROM p"));
    fixture().exec(QStringLiteral("INSERT INTO p VALUES ('k4', 4), ('k3', 3), ('k1', 1)"));
    QCOMPARE(committed(QStringLiteral("p"), QStringLiteral("rowid || k"), QStringLiteral("rowid")),
             (QStringList{"1k4", "2k3", "3k1"}));

    table->Edit();
    table->FieldByName(QStringLiteral("v"))->setAsString(QStringLiteral("333"));
    // The key leads to k3 at its new rowid 2; a write by the old rowid 3 would have set k1 to 333.
    table->Post();
    QCOMPARE(text(*table, "k") + text(*table, "v"), QStringLiteral("k3333"));
    QCOMPARE(committed(QStringLiteral("p"), QStringLiteral("k || '|' || v"), QStringLiteral("k")),
             (QStringList{"k1|1", "k3|333", "k4|4"}));

    table->Delete();
    QCOMPARE(committed(QStringLiteral("p"), QStringLiteral("k"), QStringLiteral("k")), (QStringList{"k1", "k4"}));
}

// Nobody else wrote: the row is found by its values as they were read,
// whatever their storage class, collation or length.
void SqliteOnlyTest::rowKnownByItsRowidStaysEditable_data()
{
    QTest::addColumn<QString>("declared"); // the type of x
    QTest::addColumn<QVariant>("value");   // of x
    QTest::addRow("a real in a column without a type") << "" << QVariant(1.5);
    QTest::addRow("an integer in a column without a type") << "" << QVariant(qlonglong(42));
    // A column without a type keeps the text as it is. Compared as a number, 012 would become 12
    // and no longer match.
    QTest::addRow("digits held as text") << "" << QVariant(QStringLiteral("012"));
    QTest::addRow("text of a NOCASE column") << "TEXT COLLATE NOCASE" << QVariant(QStringLiteral("Abc"));
    QTest::addRow("a long text") << "TEXT" << QVariant(QString(700, u'字') + u'x');
    QTest::addRow("a blob") << "BLOB" << QVariant(QByteArray(300, '\x01') + '\x02');
    QTest::addRow("a blob longer than a page reads a start of") << "BLOB" << QVariant(QByteArray(70000, '\x03'));
    QTest::addRow("a short blob") << "BLOB" << QVariant(QByteArray("\x00\x01", 2));
    QTest::addRow("the empty text") << "TEXT" << QVariant(QStringLiteral(""));
    QTest::addRow("NULL") << "TEXT" << QVariant();
    // SQLite lets a primary key that is not INTEGER hold NULL. An equality test on the key cannot
    // find such a row, as NULL equals nothing.
    QTest::addRow("NULL in a primary key") << "TEXT PRIMARY KEY" << QVariant();
    QTest::addRow("a long text primary key") << "TEXT PRIMARY KEY" << QVariant(QString(700, u'鍵'));
}

void SqliteOnlyTest::rowKnownByItsRowidStaysEditable()
{
    QFETCH(QString, declared);
    QFETCH(QVariant, value);
    // An empty type leaves x without one, which SQLite accepts; values then keep the storage class
    // they were bound with.
    fixture().exec(QStringLiteral("CREATE TABLE kinds (x %1, v INTEGER)").arg(declared));
    fixture().exec(QStringLiteral("INSERT INTO kinds VALUES ('other', 1)"));
    fixture().exec(QStringLiteral("INSERT INTO kinds VALUES (?, 2)"), {value});
    // typeof and quote show the storage class and the exact content: the real 1.5 reads real1.5|2.
    // quote also turns NULL into the word NULL, which keeps the joined text from becoming NULL as
    // a whole.
    const QString stored = QStringLiteral("typeof(x) || quote(x) || '|' || v");
    const QStringList before = committed(QStringLiteral("kinds"), stored, QStringLiteral("rowid"));
    auto table = openTable(QStringLiteral("kinds"));
    table->Last();

    table->Edit();
    table->FieldByName(QStringLiteral("v"))->setAsString(QStringLiteral("3"));
    table->Post();
    QCOMPARE(text(*table, "v"), QStringLiteral("3"));
    // Just the last character, v, may differ: real1.5|2 becomes real1.5|3. A post that rewrote x
    // in another class or cut it short would show here.
    QCOMPARE(committed(QStringLiteral("kinds"), stored, QStringLiteral("rowid")),
             (QStringList{before.value(0), before.value(1).chopped(1) + u'3'}));

    // This delete follows the row's own post, so it has to look for the row as just written, with
    // v = 3, not as first read.
    table->Delete();
    QCOMPARE(committed(QStringLiteral("kinds"), stored, QStringLiteral("rowid")), QStringList{before.value(0)});
}
