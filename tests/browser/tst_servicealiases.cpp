#include "PostgresServer.h"
#include "TableScenario.h"

// Services of PostgreSQL's service files as aliases of the tree, connected by
// libpq from the service's own keys.
class ServiceAliasesTest : public QObject {
    Q_OBJECT

    // Points libpq (and the alias list) at this test's service files only.
    static void useServiceFiles(const TableScenario &s, const QByteArray &user, const QByteArray &system)
    {
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        write(s.temp.filePath(QStringLiteral("services.conf")), user);
        write(s.temp.filePath(QStringLiteral("pg_service.conf")), system);
        qputenv("PGSERVICEFILE", QFile::encodeName(s.temp.filePath(QStringLiteral("services.conf"))));
        qputenv("PGSYSCONFDIR", QFile::encodeName(s.temp.path()));
    }

private Q_SLOTS:
    void serviceAliasListsItsTables()
    {
        QUORVEL_REQUIRE_POSTGRES();
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Postgres, u8("直"), &alias);
        QVERIFY2(db->error().isEmpty(), qPrintable(db->error()));
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY)")), QString());
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY)")), QString());
        const QString service = TableScenario::uniqueAlias(QStringLiteral("sales"));
        const QString keys = QStringLiteral("host=%1\nport=%2\ndbname=%3\nuser=postgres\n")
                                 .arg(qEnvironmentVariable("QUORVEL_TEST_PG_HOST"),
                                      qEnvironmentVariable("QUORVEL_TEST_PG_PORT"), db->pgName());
        // A service whose keys libpq refuses is listed, and refused when opened;
        // one beyond a line the reader cannot take is not listed.
        useServiceFiles(s,
                        (u8("# the team's servers\n[%1]\n%2\n[refused]\nhost=%3\nno_such_key=1\n\nstray line\n[late]\n%2")
                             .arg(service, keys, qEnvironmentVariable("QUORVEL_TEST_PG_HOST")))
                            .toUtf8(),
                        QByteArray("[system]\nhost=127.0.0.1\n"));
        s.start();
        QCOMPARE(TableScenario::childTexts(s.root()),
                 (QStringList{alias, service, QStringLiteral("refused"), QStringLiteral("system")}));

        s.click(s.node(service));
        QCOMPARE(TableScenario::childTexts(s.node(service)), (QStringList{QStringLiteral("orders"), u8("顧客")}));
        QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));
        QTreeWidgetItem *orders = s.node(QStringLiteral("orders"), s.node(service));
        s.click(orders);
        QVERIFY(s.form->Table1->Active());

        s.click(s.node(QStringLiteral("refused")));
        QCOMPARE(s.boxes.boxes.size(), 1);
        // libpq's own words, naming the line of the unknown key.
        QVERIFY2(s.boxes.boxes.first().text.startsWith(u8("データベース 'refused' に接続できません"))
                     && s.boxes.boxes.first().text.contains(QStringLiteral("line 10")),
                 qPrintable(s.boxes.boxes.first().text));
        QCOMPARE(s.node(QStringLiteral("refused"))->childCount(), 0);
    }
};

QTEST_MAIN(ServiceAliasesTest)
#include "tst_servicealiases.moc"
