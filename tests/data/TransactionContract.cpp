/*
 * Posts rows through a table inside a database transaction and compares what the table shows with
 * what another connection sees through the fixture. The table and the Database object come from
 * the same session and alias, so they share one connection, and a post belongs to the transaction
 * opened there. The tests then end that transaction, have a post or a commit refused in the middle
 * of it, or let another program write beside it. In the refused cases the typed values and the
 * earlier posts have to survive, so that the user can correct the input and go on.
 */
#include "TransactionContract.h"

#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "platform/Exceptions.h"

namespace {

void set(Table &table, const char *field, const QString &text)
{
    table.FieldByName(QLatin1String(field))->setAsString(text);
}

} // namespace

void TransactionContract::endingTheTransactionDecidesWhatOthersSee_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addRow("commit") << true;
    QTest::addRow("rollback") << false;
}

void TransactionContract::endingTheTransactionDecidesWhatOthersSee()
{
    QFETCH(bool, commit);
    createItems(2);
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // Opening the table has already connected the alias, and OpenDatabase returns that same
    // connection. With a second one, the posts below would run outside the transaction.
    QCOMPARE(session().DatabaseCount(), 1);
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    QVERIFY(database.InTransaction());

    table->Edit();
    set(*table, "qty", QStringLiteral("99"));
    table->Post();
    table->Insert();
    set(*table, "id", QStringLiteral("3"));
    set(*table, "name", QStringLiteral("third"));
    table->Post();
    table->First();
    // Row 1 was edited to 99 and is now deleted, so the transaction holds an edit, an insert and a
    // delete. Rows 2 and 3 remain, and row 3 has no qty.
    table->Delete();

    // The connection sees its own changes at once, others do not.
    table->First();
    QCOMPARE(walkForward(*table, QStringLiteral("qty")), (QStringList{"20", ""}));
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"10", "20"}));

    if (commit)
        database.Commit();
    else
        database.Rollback();
    QVERIFY(!database.InTransaction());

    // A commit keeps the delete of 1 and the insert of 3; a rollback brings 1 back and drops 3.
    const QStringList expectedIds = commit ? QStringList{"2", "3"} : QStringList{"1", "2"};
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("id")), expectedIds);
    // Opened again, the table reads its rows from the database, not from what it held before the
    // transaction ended.
    table->Close();
    table->Open();
    QCOMPARE(walkForward(*table), expectedIds);
}

void TransactionContract::refusedPostKeepsTheRowAndTheTransaction_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("good");

    // Each row names one field, a value the engine refuses in it and a value that then goes
    // through.
    QTest::addRow("new row with a duplicate unique value") << true << "name" << "item 1" << "fresh";
    QTest::addRow("new row with a key in use") << true << "id" << "1" << "50";
    QTest::addRow("edit leaving a required column blank") << false << "qty" << "" << "8";
    QTest::addRow("edit to a key in use") << false << "id" << "1" << "60";
}

void TransactionContract::refusedPostKeepsTheRowAndTheTransaction()
{
    QFETCH(bool, insert);
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, good);

    // The table is made here because the cases need both a UNIQUE name and a required qty to
    // break.
    fixture().exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE,"
                                  " qty INTEGER NOT NULL)"));
    fixture().insertRows(QStringLiteral("items"), {"id", "name", "qty"},
                         {{1, "item 1", 10}, {2, "item 2", 20}, {3, "item 3", 30}});
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    // Counts the posts that went through: 1 after the first, still 1 after the refusal, 2 after
    // the corrected one.
    int posts = 0;
    table->AfterPost = [&posts] { ++posts; };

    // A post that goes through first: it must survive the refusal.
    table->Last();
    table->Edit();
    set(*table, "qty", QStringLiteral("33"));
    table->Post();
    QCOMPARE(posts, 1);

    // Moves to row 2, so that an edit of its id to 1 meets the key of row 1.
    table->First();
    table->Next();
    if (insert) {
        // A complete, valid row; the bad value then replaces one of its fields, which leaves a
        // single reason for the refusal.
        table->Insert();
        set(*table, "id", QStringLiteral("40"));
        set(*table, "name", QStringLiteral("new"));
        set(*table, "qty", QStringLiteral("4"));
    } else {
        table->Edit();
    }
    set(*table, qPrintable(field), bad);
    // On PostgreSQL a failed statement blocks the rest of its transaction until something is
    // rolled back. The refusal therefore has to be confined to this one post, or the corrected
    // post and the earlier 33 would be lost.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, table->Post());

    QCOMPARE(posts, 1);
    // The row stays in the state it was in, with the refused text in its field, ready to be
    // corrected.
    QCOMPARE(table->state(), insert ? Table::dsInsert : Table::dsEdit);
    QCOMPARE(table->FieldByName(field)->AsString(), bad);
    // The other typed values are kept as well: name still reads new, unless name was the refused
    // field.
    if (insert)
        QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), field == QStringLiteral("name") ? bad : QStringLiteral("new"));
    QVERIFY(database.InTransaction());

    set(*table, qPrintable(field), good);
    // The same row is posted again without a second Insert or Edit.
    table->Post();
    QCOMPARE(posts, 2);
    QCOMPARE(table->FieldByName(field)->AsString(), good);
    database.Commit();

    // Row 3 was posted before the refusal, and its 33 has to be in the database after the commit.
    QCOMPARE(fixture().column(QStringLiteral("SELECT qty FROM items WHERE id = 3")).value(0).toString(),
             QStringLiteral("33"));
    const QStringList values = committed(QStringLiteral("items"), field);
    // Looks for the good value in whichever column the case used, for example 50 among the ids.
    QVERIFY2(values.contains(good), qPrintable(values.join(u',')));
}

// The table was opened before another program dropped one of its columns:
// the post names the column and must fail, never read its name as a value.
void TransactionContract::columnDroppedByAnotherProgramRefusesThePost()
{
    fixture().exec(QStringLiteral("CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20))"));
    fixture().insertRows(QStringLiteral("emp"), {"id", "name", "note"}, {{1, "first", "memo"}});
    auto table = openTable(QStringLiteral("emp"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // The table still knows note, which is now gone. The column is dropped before the transaction
    // starts, because on PostgreSQL ALTER TABLE waits for open transactions that have read the
    // table.
    fixture().exec(QStringLiteral("ALTER TABLE emp DROP COLUMN note"));
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();

    table->Edit();
    set(*table, "name", QStringLiteral("changed"));
    try {
        table->Post();
        // SQLite can take a quoted name that matches no column for a text. The message shows what
        // note reads, which tells such a case from other wrong posts.
        QFAIL(qPrintable(QStringLiteral("posted; the row reads note = '%1'")
                             .arg(table->FieldByName(QStringLiteral("note"))->AsString())));
    } catch (const EDatabaseError &e) {
        // The engine's own wording is checked for MariaDB and SQLite, so that an unrelated error
        // does not count; for the postgres engines any EDatabaseError is enough.
        if (fixture().engineName() == QStringLiteral("mariadb"))
            QVERIFY2(e.Message().contains(QStringLiteral("Unknown column")), qPrintable(e.Message()));
        else if (!fixture().engineName().contains(QStringLiteral("postgres")))
            QVERIFY2(e.Message().contains(QStringLiteral("no such column")), qPrintable(e.Message()));
    }
    QCOMPARE(table->state(), Table::dsEdit);
    database.Commit();
    QCOMPARE(committed(QStringLiteral("emp"), QStringLiteral("name")), QStringList{"first"});
}

void TransactionContract::refusedCommitKeepsTheTransactionAndItsRows()
{
    if (fixture().engineName() == QStringLiteral("mariadb"))
        QSKIP("MariaDB checks every constraint at once: it has none a COMMIT could refuse");
    fixture().exec(QStringLiteral("CREATE TABLE parents (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    // The deferred reference is checked at the commit, so a child may be posted before its parent.
    // SQLite checks references just on connections where foreign_keys is switched on.
    fixture().exec(QStringLiteral("CREATE TABLE children (id INTEGER PRIMARY KEY, parent_id INTEGER"
                                  " REFERENCES parents (id) DEFERRABLE INITIALLY DEFERRED)"));
    auto children = openTable(QStringLiteral("children"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();

    children->Insert();
    set(*children, "id", QStringLiteral("1"));
    set(*children, "parent_id", QStringLiteral("7"));
    children->Post(); // deferred: accepted until the commit

    // Parent 7 does not exist. On PostgreSQL a COMMIT that fails ends the transaction and discards
    // its rows, so there the violation has to come to light before the real COMMIT for the child
    // to survive.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, database.Commit());
    QVERIFY(database.InTransaction());
    children->First();
    QCOMPARE(walkForward(*children, QStringLiteral("parent_id")), QStringList{QStringLiteral("7")});

    // The program asks again; the user supplies the parent and commits again.
    auto parents = std::make_unique<Table>(session());
    // The same session and alias as children, so the parent goes into the transaction that is
    // still open and the second commit finds it.
    parents->setDatabaseName(EngineFixture::testAlias());
    parents->setTableName(QStringLiteral("parents"));
    parents->Open();
    parents->Insert();
    set(*parents, "id", QStringLiteral("7"));
    parents->Post();
    database.Commit();
    QVERIFY(!database.InTransaction());

    QCOMPARE(committed(QStringLiteral("children"), QStringLiteral("parent_id")), QStringList{QStringLiteral("7")});
    QCOMPARE(committed(QStringLiteral("parents"), QStringLiteral("id")), QStringList{QStringLiteral("7")});
}

void TransactionContract::transactionCallsOutOfTurnAreRefused()
{
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, database.Commit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, database.Rollback());
    database.StartTransaction();
    // The refused second start must leave the first transaction open, which the Rollback below
    // then ends.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, database.StartTransaction());
    QVERIFY(database.InTransaction());
    database.Rollback();
    QVERIFY(!database.InTransaction());
}

void TransactionContract::browsingInATransactionLetsOthersWrite()
{
    createItems(3);
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.setTransIsolation(tiDirtyRead);
    database.StartTransaction();
    QVERIFY(database.InTransaction());
    // Rows read inside the transaction, as a user scrolling would.
    table->Close();
    table->Open();
    QCOMPARE(walkForward(*table), range(1, 3));

    // Another program writes while the table is only being read.
    try {
        // On SQLite a read left unfinished can keep a lock that stops another writer from
        // committing, so the walk above must not leave one behind.
        fixture().exec(QStringLiteral("UPDATE items SET qty = 25 WHERE id = 2"));
        fixture().exec(QStringLiteral("INSERT INTO items (id, name, qty) VALUES (4, 'item 4', 40)"));
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("another writer was locked out: ") + QString::fromLocal8Bit(e.what())));
    }
    QVERIFY(database.InTransaction());
    table->Close();
    table->Open();
    // Still in the same transaction, the table shows the other program's 25 and its new row 4. A
    // snapshot kept since the first read would show 10, 20, 30.
    QCOMPARE(walkForward(*table, QStringLiteral("qty")), (QStringList{"10", "25", "30", "40"}));

    // The user's own post joins the transaction; nobody's change is lost.
    table->First();
    table->Edit();
    set(*table, "qty", QStringLiteral("11"));
    table->Post();
    // Others still read 10 for row 1 until the commit makes it 11, while the other program's 25
    // and 40 stay in place.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"10", "25", "30", "40"}));
    database.Commit();
    QVERIFY(!database.InTransaction());
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), (QStringList{"11", "25", "30", "40"}));
}

void TransactionContract::transactionWithoutWritesEndsCleanly_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addRow("commit") << true;
    QTest::addRow("rollback") << false;
}

void TransactionContract::transactionWithoutWritesEndsCleanly()
{
    QFETCH(bool, commit);
    createItems(1);
    auto table = openTable(QStringLiteral("items"));
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    database.StartTransaction();
    QVERIFY(database.InTransaction());
    if (commit)
        database.Commit();
    else
        database.Rollback();
    QVERIFY(!database.InTransaction());
    // A new transaction starts and takes a write as usual.
    database.StartTransaction();
    // The table is not reopened after the first transaction, so its current row has to remain
    // editable.
    table->Edit();
    set(*table, "qty", QStringLiteral("12"));
    table->Post();
    database.Rollback();
    // Had the post run outside the second transaction, the rollback would not have undone it and
    // 12 would stand here.
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty")), QStringList{QStringLiteral("10")});
}
