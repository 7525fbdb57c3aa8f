// The statements each user action sends to a server, where every one is a
// network round trip: PostgreSQL, or MariaDB with QUORVEL_TEST_ENGINE=mariadb.
// The figures are listed in bench/README.md.
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <QScopeGuard>
#include <functional>
#include <map>

#include "ContractTest.h"
#include "EngineFixture.h"
#include "data/Database.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Table.h"
#include "engine/StatementCounter.h"

namespace {

constexpr int kRows = 1000;
constexpr int kGridRows = 30; // a grid's worth, as the window asks

} // namespace

class RoundTripTest : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private:
    std::unique_ptr<Table> m_table;

    Table &openItems()
    {
        m_table = openTable(QStringLiteral("items"));
        m_table->setBufferCount(kGridRows);
        return *m_table;
    }
    Database &database() { return session().OpenDatabase(EngineFixture::testAlias()); }

    struct Action {
        std::function<void()> prepare; // untimed: brings the table to where the action starts
        std::function<void()> act;     // counted
    };

    std::map<QString, Action> actions()
    {
        std::map<QString, Action> all;
        const auto opened = [this] { openItems(); };
        all["open"] = {[this] { database(); }, [this] { openItems(); }};
        all["First"] = {[this] { openItems().Last(); }, [this] { m_table->First(); }};
        all["Last"] = {opened, [this] { m_table->Last(); }};
        all["Next within the window"] = {opened, [this] { m_table->Next(); }};
        all["Prior within the window"] = {[this] { openItems().Next(); }, [this] { m_table->Prior(); }};
        all["page border"] = {opened, [this] {
                                  // Every Next before the border is free; the one that crosses it pays.
                                  int steps = 0;
                                  for (;;) {
                                      StatementCounter step;
                                      m_table->Next();
                                      ++steps;
                                      if (step.count() > 0 || m_table->Eof())
                                          break;
                                  }
                                  QVERIFY2(steps > kGridRows, qPrintable(QString::number(steps)));
                                  QVERIFY(!m_table->Eof());
                              }};
        all["jump"] = {opened, [this] { m_table->moveToPosition(0.5); }};
        all["second jump"] = {[this] { openItems().moveToPosition(0.5); }, [this] { m_table->moveToPosition(0.25); }};
        all["StartTransaction"] = {opened, [this] { database().StartTransaction(); }};
        all["post"] = {[this] {
                           openItems();
                           database().StartTransaction();
                           m_table->Edit();
                           m_table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("7"));
                       },
                       [this] { m_table->Post(); }};
        all["commit"] = {[this] {
                             openItems();
                             database().StartTransaction();
                             m_table->Edit();
                             m_table->FieldByName(QStringLiteral("qty"))->setAsString(QStringLiteral("7"));
                             m_table->Post();
                         },
                         [this] { database().Commit(); }};
        all["rollback"] = {all["commit"].prepare, [this] { database().Rollback(); }};
        return all;
    }

private Q_SLOTS:
    void eachActionCostsItsStatements_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("statements");
        const bool mariaDb = fixture().engineName() == QStringLiteral("mariadb");
        // Describing a table reads the catalog (table, columns, key), then the
        // first page, the last key and the key's statistics: what places a row
        // from then on without asking the server. MariaDB keeps no statistics
        // an integer key needs.
        QTest::newRow("open") << "open" << (mariaDb ? 5 : 6);
        QTest::newRow("First") << "First" << 1;
        QTest::newRow("Last") << "Last" << 1;
        QTest::newRow("Next within the window") << "Next within the window" << 0;
        QTest::newRow("Prior within the window") << "Prior within the window" << 0;
        QTest::newRow("page border") << "page border" << 1;
        // The window around the estimated key, from both sides.
        QTest::newRow("jump") << "jump" << 2;
        QTest::newRow("second jump") << "second jump" << 2;
        // MariaDB sets the next transaction's isolation, then starts it.
        QTest::newRow("StartTransaction") << "StartTransaction" << (mariaDb ? 2 : 1);
        // The update in a savepoint, the row read back by RETURNING (on
        // MariaDB, which has none, by its key).
        QTest::newRow("post") << "post" << (mariaDb ? 4 : 3);
        // Deferred constraints checked in a savepoint first, so a refusal
        // keeps the transaction; MariaDB defers none.
        QTest::newRow("commit") << "commit" << (mariaDb ? 1 : 4);
        QTest::newRow("rollback") << "rollback" << 1;
    }
    void eachActionCostsItsStatements()
    {
        QFETCH(QString, action);
        QFETCH(int, statements);
        createItems(0);
        if (fixture().engineName() == QStringLiteral("mariadb"))
            fixture().exec(QStringLiteral("INSERT INTO items WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1"
                                          " FROM s WHERE g < %1) SELECT g, 'item ' || g, g * 10, g / 2.0 FROM s")
                               .arg(kRows));
        else
            fixture().exec(QStringLiteral("INSERT INTO items SELECT g, 'item ' || g, g * 10, g / 2.0"
                                          " FROM generate_series(1, %1) g").arg(kRows));
        const auto closeFirst = qScopeGuard([this] { m_table.reset(); }); // before the session goes
        const Action step = actions().at(action);
        step.prepare();
        StatementCounter counter;
        step.act();
        QVERIFY2(counter.count() == statements,
                 qPrintable(QStringLiteral("%1 statements, expected %2:\n  %3")
                                .arg(counter.count())
                                .arg(statements)
                                .arg(counter.statements().join(QStringLiteral("\n  ")))));
        // Nothing whose cost grows with the table's size.
        QCOMPARE(counter.countContaining(QStringLiteral("OFFSET")), 0);
        QCOMPARE(counter.countContaining(QStringLiteral("COUNT(")), 0);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // libpq reads no ~/.pgpass and the ODBC manager nothing of the machine.
    qputenv("PGPASSFILE", QFile::encodeName(work.filePath(QStringLiteral("no-pgpass"))));
    qputenv("ODBCSYSINI", QFile::encodeName(work.path()));
    qunsetenv("QUORVEL_ALIASES");
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    const QString engine = qEnvironmentVariable("QUORVEL_TEST_ENGINE", QStringLiteral("postgres"));
    if (engine == QStringLiteral("mariadb") && qEnvironmentVariableIsEmpty("QUORVEL_TEST_MARIADB_HOST")
        && qEnvironmentVariableIntValue("QUORVEL_TEST_REQUIRE_MARIADB") == 0) {
        std::fprintf(stderr, "SKIP: no MariaDB server (QUORVEL_TEST_MARIADB_HOST is not set; scripts/test starts one)\n");
        return 77;
    }
    std::unique_ptr<EngineFixture> fixture;
    try {
        fixture = EngineFixture::create(engine, work.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "FAIL: cannot set up the %s engine: %s\n", qPrintable(engine), e.what());
        return 1;
    }
    int status = 0;
    {
        RoundTripTest test(*fixture);
        status = QTest::qExec(&test, argc, argv);
    }
    fixture.reset();
    return status;
}

#include "tst_RoundTrips.moc"
