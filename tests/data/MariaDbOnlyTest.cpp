/*
 * Runs the database layer against a live MariaDB server and checks what happens at its limits: a
 * killed session, a lock wait, a client deadline, table engines that cannot roll back, isolation
 * levels and TLS modes. The session under test works through its tables while the fixture sends
 * plain SQL of its own to kill, lock or insert behind its back. Tests that need special login or
 * TLS settings build a separate session on a temporary alias file. Where the fixture opens a
 * transaction, it must be rolled back before the committed rows are compared.
 */
#include "MariaDbOnlyTest.h"
#include "ScriptedLogin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/Connection.h"
#include "engine/ConnectionLost.h"
#include "platform/Exceptions.h"

namespace {

// An alias file of its own in `folder`, holding `sections`.
QString aliasFile(const QTemporaryDir &folder, const QString &sections)
{
    QFile aliases(folder.filePath(QStringLiteral("aliases.ini")));
    if (!aliases.open(QIODevice::WriteOnly))
        return {};
    aliases.write(sections.toUtf8());
    // The file is closed and its text flushed when `aliases` goes out of scope, so the path is
    // ready to read on return. The file disappears with `folder`, which the caller must keep alive
    // as long as the session may read it.
    return aliases.fileName();
}

} // namespace

void MariaDbOnlyTest::lostConnectionConnectsAgainInPlace()
{
    // The login user comes from the environment; without it the test fails here instead of being
    // skipped.
    QVERIFY2(!fixture().loginUser().isEmpty(), "QUORVEL_TEST_MARIADB_LOGIN_USER is not set");
    QTemporaryDir folder;
    Session session;
    session.setAliasFile(aliasFile(folder, fixture().loginAliasSection(QStringLiteral("Secured"), fixture().loginUser())));
    ScriptedLogin login;
    login.password = fixture().loginPassword();
    session.setLoginPrompt(&login);

    QStringList names;
    // Listing the tables is what opens the connection and asks for the password, so the database
    // is in the session's list only after this call.
    session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
    Database *secured = session.Databases().back().get();
    // An open transaction makes the loss matter: the checks below want it gone after the kill, not
    // carried over to the new connection.
    secured->StartTransaction();
    QCOMPARE(login.asked.size(), 1);

    // KILL goes by user name and ends every session of that user, so the login user must not be
    // the one the fixture itself connects as.
    for (const QVariant &id : fixture().column(
             QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '%1'").arg(fixture().loginUser())))
        fixture().exec(QStringLiteral("KILL %1").arg(id.toLongLong()));
    try {
        session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
        QFAIL("a killed connection listed tables");
    } catch (const EConnectionLost &e) {
        QVERIFY2(e.Message().contains(QString::fromUtf8("データベース 'Secured' への接続が切れました")), qPrintable(e.Message()));
    }
    QVERIFY(secured->ConnectionLost());
    QVERIFY(!secured->InTransaction());
    // Commit has to throw here: the server dropped the transaction with the connection, and a
    // quiet success would report lost work as saved.
    QVERIFY_THROWS_EXCEPTION(EConnectionLost, secured->Commit());

    // The next use connects again, asking for the password again, in the same place.
    session.GetTableNames(QStringLiteral("Secured"), QString(), true, false, names);
    QCOMPARE(login.asked.size(), 2);
    QCOMPARE(session.DatabaseCount(), 1);
    // The same object must come back, because callers hold pointers to it across the loss.
    QCOMPARE(session.Databases().back().get(), secured);
    QVERIFY(!secured->ConnectionLost());
    secured->StartTransaction();
    secured->Rollback();
}

void MariaDbOnlyTest::serverEndsLongWaitsOnItsOwn()
{
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // Both values are in seconds. The client's own deadline has to be longer than the 30 of the
    // statement limit, so that the server gets to end a slow statement first.
    const auto limits = database.connection().select(
        QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout, @@SESSION.max_statement_time"));
    QCOMPARE(limits.value(0).value(0).toInt(), 5);
    QCOMPARE(limits.value(0).value(1).toDouble(), 30.0);
    QVERIFY(Connection::statementDeadline() > std::chrono::seconds(30));
}

// The caller receives the table positioned on the last row, with qty 222 posted but not committed.
// The fixture's transaction stays open and holds row 1 until the caller sends ROLLBACK.
std::unique_ptr<Table> MariaDbOnlyTest::postThenMeetALockedRow(Database *&database)
{
    createItems(2);
    database = &session().OpenDatabase(EngineFixture::testAlias());
    database->setTransIsolation(tiReadCommitted);
    database->StartTransaction();
    auto table = openTable(QStringLiteral("items"));
    table->Last();
    table->Edit();
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("222"));
    table->Post();

    // The two sessions touch different rows, 2 here and 1 in the fixture, so this UPDATE does not
    // wait. On the same row it would block the only thread that could release it.
    fixture().exec(QStringLiteral("BEGIN"));
    fixture().exec(QStringLiteral("UPDATE items SET qty = 111 WHERE id = 1"));
    return table;
}

// A row another session holds: the post gives up after the lock wait, and
// what the transaction posted before stays in it.
void MariaDbOnlyTest::lockWaitEndsAndKeepsTheTransaction()
{
    Database *held = nullptr;
    auto table = postThenMeetALockedRow(held);
    Database &database = *held;
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("999"));
    QElapsedTimer waited;
    waited.start();
    try {
        table->Post();
        QFAIL("posted into a locked row");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Lock wait timeout")), qPrintable(e.Message()));
    }
    // The lower bound sits just under the server's 5 s lock wait, which proves the post really
    // waited; the upper one stays well below the 30 s statement limit.
    QVERIFY2(waited.elapsed() >= 4500 && waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
    fixture().exec(QStringLiteral("ROLLBACK"));
    QVERIFY(database.InTransaction());
    // The refused edit is still pending in the table, so it is dropped before the commit. Row 1
    // then keeps its 10, and row 2 gets the 222 posted before the wait.
    table->Cancel();
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty"), QStringLiteral("id")),
             (QStringList{QStringLiteral("10"), QStringLiteral("222")}));
}

// A statement that outlives the client's deadline on a server that answers
// is stopped by KILL QUERY from a second connection: the user sees the
// program's error, and the session goes on with its transaction.
void MariaDbOnlyTest::deadlineStopsTheStatementAndKeepsTheSession()
{
    Database *held = nullptr;
    auto table = postThenMeetALockedRow(held);
    Database &database = *held;
    // The deadline is a static setting shared by all connections, so the old value is kept and put
    // back.
    const auto deadline = Connection::statementDeadline();
    Connection::setStatementDeadline(std::chrono::milliseconds(1500));
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("999"));
    QElapsedTimer waited;
    waited.start();
    QString message;
    // The outcome is only recorded here and checked later: a failing QVERIFY returns at once, and
    // would leave the short deadline and the row lock to the tests that follow.
    bool lostConnection = false;
    try {
        table->Post();
    } catch (const EConnectionLost &e) {
        lostConnection = true;
        message = e.Message();
    } catch (const EDatabaseError &e) {
        message = e.Message();
    }
    const qint64 took = waited.elapsed();
    Connection::setStatementDeadline(deadline);
    fixture().exec(QStringLiteral("ROLLBACK"));
    QVERIFY2(!lostConnection, qPrintable(message));
    QVERIFY2(message.contains(QString::fromUtf8("サーバーが 1.5 秒以内に応答しませんでした")), qPrintable(message));
    // Stopped at the deadline, not by the server's own 5 s lock wait.
    QVERIFY2(took >= 1400 && took < 4500, qPrintable(QString::number(took)));
    QVERIFY(!database.connection().isLost());
    QVERIFY(database.InTransaction());
    table->Cancel();
    // With the lock released, the same row is edited again on the same connection. Ending with 333
    // and 222 shows that the stopped statement took neither the session nor the earlier post with
    // it.
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("333"));
    table->Post();
    database.Commit();
    QCOMPARE(committed(QStringLiteral("items"), QStringLiteral("qty"), QStringLiteral("id")),
             (QStringList{QStringLiteral("333"), QStringLiteral("222")}));
}

void MariaDbOnlyTest::tablesWithoutTransactionsAreReadOnly_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("editable");
    // InnoDB is the one engine here that can roll a change back, so it alone stays editable.
    QTest::addRow("InnoDB") << "InnoDB" << true;
    QTest::addRow("MyISAM") << "MyISAM" << false;
    QTest::addRow("Aria") << "Aria" << false;
    QTest::addRow("MEMORY") << "MEMORY" << false;
}

void MariaDbOnlyTest::tablesWithoutTransactionsAreReadOnly()
{
    QFETCH(QString, engine);
    QFETCH(bool, editable);
    fixture().exec(QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY, name VARCHAR(20)) ENGINE=%1").arg(engine));
    fixture().exec(QStringLiteral("INSERT INTO kept VALUES (1, 'one')"));
    auto table = openTable(QStringLiteral("kept"));
    QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("one"));
    QCOMPARE(table->CanModify(), editable);
    const QString reason = table->ReadOnlyReason();
    if (editable) {
        QVERIFY(reason.isEmpty());
        return;
    }
    // The reason must name the engine, and the error from Edit must repeat that reason, so the
    // user learns why the table is locked for changes.
    QVERIFY2(reason.contains(engine) && reason.contains(QString::fromUtf8("変更を取り消せません")), qPrintable(reason));
    try {
        table->Edit();
        QFAIL("a table without transactions went into edit");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
}

void MariaDbOnlyTest::dirtyReadSeesUncommittedRows_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("seen");
    QTest::addRow("dirty read") << int(tiDirtyRead) << true;
    QTest::addRow("read committed") << int(tiReadCommitted) << false;
    QTest::addRow("repeatable read") << int(tiRepeatableRead) << false;
}

void MariaDbOnlyTest::dirtyReadSeesUncommittedRows()
{
    QFETCH(int, level);
    QFETCH(bool, seen);
    createItems(1);
    Database &database = session().OpenDatabase(EngineFixture::testAlias());
    // The level is set before the transaction starts, since a running transaction keeps the one it
    // began with.
    database.setTransIsolation(TTransIsolation(level));
    database.StartTransaction();
    fixture().exec(QStringLiteral("BEGIN"));
    fixture().exec(QStringLiteral("INSERT INTO items (id, name) VALUES (2, 'uncommitted')"));
    auto table = openTable(QStringLiteral("items"));
    const QStringList names = walkForward(*table, QStringLiteral("name"));
    // Both transactions end before the comparison, so a failing check leaves no lock or open
    // transaction behind. The names were already collected while the insert was uncommitted.
    fixture().exec(QStringLiteral("ROLLBACK"));
    database.Rollback();
    QCOMPARE(names.contains(QStringLiteral("uncommitted")), seen);
}

void MariaDbOnlyTest::sslModeIsHonouredOrRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("refusal"); // empty: opens
    QTest::addRow("disable") << "disable" << "";
    QTest::addRow("prefer") << "prefer" << "";
    // The test server offers no TLS.
    QTest::addRow("require") << "require" << QString::fromUtf8("サーバーが SSL による暗号化に応じません");
    QTest::addRow("verify-full") << "verify-full" << QString::fromUtf8("MariaDB / MySQL では使用できません");
    // A misspelt mode has to be an error; falling back to a default could open an unencrypted
    // connection the user did not ask for.
    QTest::addRow("misspelt") << "requir" << QString::fromUtf8("SSLMode 'requir' が正しくありません");
}

void MariaDbOnlyTest::sslModeIsHonouredOrRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    Session session;
    // The mode is appended as a further line of the alias section, so the section text must end
    // with a line break.
    session.setAliasFile(aliasFile(
        folder, fixture().loginAliasSection(QStringLiteral("Tls"), QStringLiteral("root")) + QStringLiteral("SSLMode=")
                    + mode + QLatin1Char('\n')));
    QStringList names;
    if (refusal.isEmpty()) {
        session.GetTableNames(QStringLiteral("Tls"), QString(), true, false, names);
        QCOMPARE(session.DatabaseCount(), 1);
        return;
    }
    try {
        session.GetTableNames(QStringLiteral("Tls"), QString(), true, false, names);
        QFAIL("the alias opened");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(refusal), qPrintable(e.Message()));
    }
    // A refused open must leave no half-open database in the session's list.
    QCOMPARE(session.DatabaseCount(), 0);
}
