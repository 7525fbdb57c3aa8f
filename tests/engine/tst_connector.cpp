// What an alias's keys make of its connection: the SSL mode libpq is given,
// and a login that gives up on a server that never answers.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "PostgresEnvironment.h"
#include "PostgresServer.h"
#include "engine/AliasDefinition.h"
#include "engine/AliasRegistry.h"
#include "engine/Connection.h"
#include "engine/Connector.h"
#include "platform/Exceptions.h"

namespace {

AliasDefinition aliasOf(const QString &name, const QList<QPair<QString, QString>> &entries)
{
    AliasDefinition alias;
    alias.name = name;
    alias.settings.name = name;
    alias.settings.entries = entries;
    alias.driverText = alias.value(QStringLiteral("Driver"));
    alias.driver = AliasRegistry::driverFromText(alias.driverText);
    return alias;
}

// The message openConnection raises, or "connected".
QString openOutcome(const AliasDefinition &alias)
{
    try {
        openConnection(alias, nullptr);
        return QStringLiteral("connected");
    } catch (const EDatabaseError &error) {
        return error.Message();
    }
}

} // namespace

class ConnectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sslModeReachesLibpq_data();
    void sslModeReachesLibpq();
    void odbcLoginGivesUpOnASilentServer();
};

void ConnectorTest::sslModeReachesLibpq_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("outcome"); // "connected", or the start of the message
    QTest::addColumn<QString>("engine");  // what the engine's part of the message says
    // The test server runs without SSL.
    QTest::addRow("none given") << "" << "connected" << "";
    QTest::addRow("disable") << "disable" << "connected" << "";
    QTest::addRow("prefer") << "prefer" << "connected" << "";
    QTest::addRow("require") << "require" << QString::fromUtf8("データベース 'A' に接続できません\n")
                             << "server does not support SSL, but SSL was required";
    QTest::addRow("an unknown word")
        << "bogus" << QString::fromUtf8("エリアス 'A' の SSL モード (SSLMode) 'bogus' が正しくありません") << "";
    QTest::addRow("a word with another option after it")
        << "disable;host=elsewhere"
        << QString::fromUtf8("エリアス 'A' の SSL モード (SSLMode) 'disable;host=elsewhere' が正しくありません") << "";
}

void ConnectorTest::sslModeReachesLibpq()
{
    QUORVEL_REQUIRE_POSTGRES();
    QFETCH(QString, mode);
    QFETCH(QString, outcome);
    QFETCH(QString, engine);
    const PostgresEnvironment server;
    // A password the server wants comes from PGPASSWORD: the alias has none.
    if (!server.password.isEmpty())
        qputenv("PGPASSWORD", server.password.toUtf8());
    const AliasDefinition alias = aliasOf(
        QStringLiteral("A"), {{QStringLiteral("Driver"), QStringLiteral("POSTGRES")},
                              {QStringLiteral("Host"), server.host},
                              {QStringLiteral("Port"), server.port},
                              {QStringLiteral("Database"), server.adminDatabase},
                              {QStringLiteral("User"), server.user},
                              {QStringLiteral("SSLMode"), mode}});
    const QString got = openOutcome(alias);
    QVERIFY2(got.startsWith(outcome) && got.contains(engine), qPrintable(got));
}

void ConnectorTest::odbcLoginGivesUpOnASilentServer()
{
    // A socket that takes the connection and never answers it.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&address), size) == 0);
    QVERIFY(::listen(silent, 8) == 0);
    QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &size) == 0);

    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Silent]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nServername=127.0.0.1\nPort="
              + QByteArray::number(ntohs(address.sin_port)) + "\nDatabase=x\nUsername=x\n");
    ini.close();
    qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));

    const AliasDefinition alias = aliasOf(
        QStringLiteral("Silent"), {{QStringLiteral("Driver"), QStringLiteral("ODBC")}, {QStringLiteral("DSN"), QStringLiteral("Silent")}});
    // Without a login timeout the attempt never ends: it runs on a thread the
    // test can leave behind.
    auto outcome = std::make_shared<std::promise<QString>>();
    std::future<QString> result = outcome->get_future();
    std::thread([alias, outcome] { outcome->set_value(openOutcome(alias)); }).detach();
    QVERIFY2(result.wait_for(std::chrono::seconds(20)) == std::future_status::ready,
             "the ODBC login still waits on the silent server after 20 s");
    const QString message = result.get();
    QVERIFY2(message.startsWith(QString::fromUtf8("データベース 'Silent' に接続できません")), qPrintable(message));
    ::close(silent);
}

QTEST_GUILESS_MAIN(ConnectorTest)
#include "tst_connector.moc"
