/*
 * Runs statements against a fresh SQLite file and checks which of them two StatementCounter
 * objects record. A counter is not handed a connection; its lifetime decides what it sees, so
 * where each one is declared among the statements is part of the test.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/AliasDefinition.h"
#include "engine/Connection.h"
#include "engine/Connector.h"
#include "engine/StatementCounter.h"

// The counter sees exactly the statements sent while it lives, nested
// counters each see all of them, and a failed statement still counts.
class StatementCounterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsWhatRunsWhileItLives();
};

void StatementCounterTest::countsWhatRunsWhileItLives()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("c.db")));
    QVERIFY(file.open(QIODevice::WriteOnly)); // an empty file is an empty SQLite database
    file.close();
    AliasDefinition alias;
    alias.name = QStringLiteral("Counted");
    alias.driver = AliasDriver::Sqlite;
    alias.settings.entries.append({QStringLiteral("Database"), folder.filePath(QStringLiteral("c.db"))});
    alias.baseFolder = folder.path();
    std::unique_ptr<Connection> connection = openConnection(alias, nullptr);

    connection->execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    // Declared after CREATE TABLE, which is therefore missing from the list at the end.
    StatementCounter outer;
    connection->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
    {
        StatementCounter inner;
        QCOMPARE(connection->select(QStringLiteral("SELECT COUNT(*) FROM t")).value(0).value(0).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, connection->execute(QStringLiteral("SELECT * FROM missing")));
        // The SELECT that ran and the one that threw; the INSERT came before this counter.
        QCOMPARE(inner.count(), 2);
        // The lower-case text finds COUNT(*), so the search ignores case.
        QCOMPARE(inner.countContaining(QStringLiteral("count(")), 1);
    }
    connection->execute(QStringLiteral("DELETE FROM t"));
    // Texts stand in the order sent, with the ? as written and not the bound 1.
    QCOMPARE(outer.statements(),
             QStringList({QStringLiteral("INSERT INTO t VALUES (?)"), QStringLiteral("SELECT COUNT(*) FROM t"),
                          QStringLiteral("SELECT * FROM missing"), QStringLiteral("DELETE FROM t")}));
}

QTEST_GUILESS_MAIN(StatementCounterTest)
#include "tst_statementcounter.moc"
