#include "TableScenario.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "engine/Connection.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <chrono>
#include <csignal>
#include <sys/types.h>

namespace {

// A MariaDB server of this test alone (scripts/mariadb.sh with a state folder
// and port of its own), which the test may stop, restart and freeze.
class OwnServer {
public:
    QString start()
    {
        QProcess process;
        if (!run(QStringLiteral("start"), &process))
            return QStringLiteral("cannot start a server: ") + QString::fromLocal8Bit(process.readAllStandardError());
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QByteArray assignment = line.startsWith("export ") ? line.mid(7) : QByteArray();
            const qsizetype equals = assignment.indexOf('=');
            if (equals > 0)
                m_env.insert(QString::fromLatin1(assignment.left(equals)), QString::fromLocal8Bit(assignment.mid(equals + 1)));
        }
        m_started = true;
        return {};
    }
    ~OwnServer()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }
    // Killed outright, its folder and port kept.
    bool halt() { return run(QStringLiteral("halt")); }
    // Started again on the same folder and port; nothing when it runs.
    bool resume() { return run(QStringLiteral("status")) || run(QStringLiteral("resume")); }
    qint64 pid()
    {
        QProcess process;
        return run(QStringLiteral("server-pid"), &process) ? process.readAllStandardOutput().trimmed().toLongLong() : 0;
    }
    QString host() const { return m_env.value(QStringLiteral("QUORVEL_TEST_MARIADB_HOST")); }
    QString port() const { return m_env.value(QStringLiteral("QUORVEL_TEST_MARIADB_PORT")); }

private:
    bool run(const QString &command, QProcess *process = nullptr)
    {
        QProcess own;
        QProcess &p = process ? *process : own;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_MARIADB_STATE"), m_state.path());
        env.insert(QStringLiteral("QUORVEL_MARIADB_PORT"), QStringLiteral("57306"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_MARIADB_SCRIPT), command});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_state;
    QHash<QString, QString> m_env;
    bool m_started = false;
};

// The server process stopped as by SIGSTOP, let go again when this ends.
class Frozen {
public:
    explicit Frozen(qint64 pid) : m_pid(pid) { m_ok = pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0 && waitStopped(); }
    ~Frozen() { thaw(); }
    void thaw()
    {
        if (std::exchange(m_ok, false))
            ::kill(pid_t(m_pid), SIGCONT);
    }
    bool ok() const { return m_ok; }

private:
    // kill() returns before the server stops: the one thread the signal went
    // to stops the others once it runs, and on a loaded machine a connection
    // thread may answer the next statements first. Waits until every thread
    // is stopped.
    bool waitStopped() const
    {
        QDeadlineTimer deadline(30000);
        while (!allThreadsStopped()) {
            if (deadline.hasExpired())
                return false;
            QTest::qSleep(2);
        }
        return true;
    }
    bool allThreadsStopped() const
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_pid));
        const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (threads.isEmpty())
            return false;
        for (const QString &thread : threads) {
            QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            // "pid (name) state ...": the name may hold spaces and brackets.
            const QByteArray line = stat.readAll();
            const qsizetype nameEnd = line.lastIndexOf(')');
            if (nameEnd < 0 || line.mid(nameEnd + 1).trimmed().left(1) != "T")
                return false;
        }
        return true;
    }

    qint64 m_pid;
    bool m_ok = false;
};

// A database of its own on the server, and a side connection that sets it
// up and looks at it from outside the window's transaction.
class SideDatabase {
public:
    SideDatabase(const OwnServer &server) : m_host(server.host()), m_port(server.port())
    {
        m_name = QStringLiteral("quorvel_faults_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_error = reopen();
        if (m_error.isEmpty())
            m_error = exec(QStringLiteral("CREATE DATABASE ") + m_name);
        if (m_error.isEmpty())
            m_error = exec(QStringLiteral("USE ") + m_name);
        m_created = m_error.isEmpty();
    }
    ~SideDatabase()
    {
        QSqlDatabase::database(m_side, false).close();
        QSqlDatabase::removeDatabase(m_side);
    }
    QString error() const { return m_error; }
    QString aliasSection(const QString &alias) const
    {
        return QStringLiteral("[%1]\nDriver=MARIADB\nHost=%2\nPort=%3\nDatabase=%4\nUser=root\n")
            .arg(alias, m_host, m_port, m_name);
    }
    // Connects again, after the server went away.
    QString reopen()
    {
        if (!QSqlDatabase::contains(m_side)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_side);
            db.setHostName(m_host);
            db.setPort(m_port.toInt());
            db.setUserName(QStringLiteral("root"));
            db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
        }
        QSqlDatabase db = QSqlDatabase::database(m_side, false);
        db.close();
        if (!db.open())
            return db.lastError().text();
        return m_created ? exec(QStringLiteral("USE ") + m_name) : QString();
    }
    QString exec(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_side, false));
        return query.exec(sql) ? QString() : query.lastError().text();
    }
    QStringList column(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_side, false));
        if (!query.exec(sql))
            return {QStringLiteral("<error: %1>").arg(query.lastError().text())};
        QStringList texts;
        while (query.next())
            texts << query.value(0).toString();
        return texts;
    }

private:
    QString m_host;
    QString m_port;
    QString m_name;
    QString m_side = QStringLiteral("faults-side");
    QString m_error;
    bool m_created = false;
};

} // namespace

// A MariaDB server that stops, restarts or freezes under the window: the
// user sees one clear box naming the database, the window goes on, the next
// table connects again in the same place, and no committed row is lost or
// posted row reported saved.
class MariaDbServerFaultsTest : public QObject {
    Q_OBJECT

    static constexpr int deadlineMs = 2000;
    OwnServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The server's own limits (30 s, 5 s) stay; the client gives up sooner here.
        Connection::setStatementDeadline(std::chrono::milliseconds(deadlineMs));
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup()
    {
        // A case that failed half-way may have left the server down.
        m_server.resume();
    }

    void serverFailingUnderAnOpenTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("step"); // the user's next step: another post, commit or rollback
        QTest::addColumn<QString>("reason"); // in the first box
        QTest::addColumn<QString>("outcome"); // what the first box says of the changes
        const QString frozen = u8("サーバーが 2 秒以内に応答しませんでした");
        const QString lost = u8("への接続が切れました");
        // COMMIT went out and no answer came: whether it was carried out is unknown.
        const QString unknown = u8("コミットの結果を確認できませんでした。変更が保存されたかどうかは、"
                                   "データベースを開き直して確かめてください。");
        QTest::newRow("frozen server process, post") << "frozen" << "post" << frozen << QString();
        QTest::newRow("frozen server process, commit") << "frozen" << "commit" << frozen << unknown;
        QTest::newRow("stopped server, post") << "stopped" << "post" << lost << QString();
        QTest::newRow("stopped server, commit") << "stopped" << "commit" << lost << unknown;
        QTest::newRow("stopped server, rollback") << "stopped" << "rollback" << lost << QString();
        QTest::newRow("restarted server, post") << "restarted" << "post" << lost << QString();
    }
    void serverFailingUnderAnOpenTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, step);
        QFETCH(QString, reason);
        QFETCH(QString, outcome);
        const bool commit = step == QLatin1String("commit");
        SideDatabase side(m_server);
        QVERIFY2(side.error().isEmpty(), qPrintable(side.error()));
        // The test server trades durability for speed; a server killed here
        // must keep every commit, as a production one does.
        QCOMPARE(side.exec(QStringLiteral("SET GLOBAL innodb_flush_log_at_trx_commit = 1")), QString());
        for (const char *sql : {"CREATE TABLE `顧客` (id INTEGER PRIMARY KEY, `名前` VARCHAR(40), `住所` VARCHAR(40))",
                                "INSERT INTO `顧客` VALUES (1, '青木', '東京'), (2, '井上', '大阪'), (3, '上田', '福岡')",
                                "CREATE TABLE `商品` (id INTEGER PRIMARY KEY, `品名` VARCHAR(40))",
                                "INSERT INTO `商品` VALUES (1, 'りんご')"})
            QCOMPARE(side.exec(u8(sql)), QString());
        TableScenario s;
        const QString alias = TableScenario::uniqueAlias(u8("台帳"));
        s.addAliasText(side.aliasSection(alias));
        s.start();
        QVERIFY(s.openTable(alias, u8("顧客")));
        TMainForm *f = s.form.get();
        QVERIFY(f->Table1->Active());
        QTreeWidgetItem *aliasNode = s.node(alias);
        auto shown = [&] {
            QStringList lines;
            for (const auto &box : s.boxes.boxes)
                lines << box.caption + QStringLiteral(": ") + box.text;
            return lines.join(QStringLiteral("\n---\n")).toUtf8();
        };
        auto post = [&](const QString &field, const QString &text) {
            f->Table1->Edit();
            f->Table1->FieldByName(field)->setAsString(text);
            f->DBNavigator1->button(DBNavigator::nbPost)->click();
        };
        const QStringList before = side.column(u8("SELECT `名前` FROM `顧客` ORDER BY id"));
        const int position = f->tableEditor().CurrentDatabaseIndex();
        const int databases = Session::instance().DatabaseCount();
        post(u8("名前"), u8("青山"));
        QVERIFY2(s.boxes.boxes.isEmpty(), shown().constData());
        QVERIFY(f->tableEditor().TableModified());
        // The window shows the posted row before the user's next step.
        QCoreApplication::processEvents();

        std::unique_ptr<Frozen> frozen;
        if (fault == QLatin1String("frozen")) {
            frozen = std::make_unique<Frozen>(m_server.pid());
            QVERIFY(frozen->ok());
        } else {
            QVERIFY(m_server.halt());
            if (fault == QLatin1String("restarted"))
                QVERIFY(m_server.resume());
        }

        const auto started = std::chrono::steady_clock::now();
        if (commit) {
            f->Commit_SpeedButton->click();
        } else if (step == QLatin1String("rollback")) {
            f->RollBack_SpeedButton->click();
        } else {
            f->Table1->Next();
            post(u8("名前"), u8("井口"));
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        // The deadline, then a second connection's attempt to stop the statement.
        QVERIFY2(waited < std::chrono::milliseconds(deadlineMs + 3000),
                 qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())));
        if (frozen)
            frozen->thaw(); // the next table connects anew
        QVERIFY2(s.boxes.boxes.size() == 1, shown().constData());
        const auto &lost = s.boxes.boxes.first();
        QCOMPARE(lost.caption, QStringLiteral("Quorvel"));
        QVERIFY2(lost.text.contains(u8("データベース '%1' への接続が切れました").arg(alias)), qPrintable(lost.text));
        QVERIFY2(lost.text.contains(reason), qPrintable(lost.text));
        if (commit) {
            QVERIFY2(lost.text.contains(QLatin1Char('\n') + outcome), qPrintable(lost.text));
            QVERIFY2(!lost.text.contains(u8("変更は保存されませんでした")), qPrintable(lost.text));
        }
        if (step == QLatin1String("post")) {
            QCOMPARE(f->Table1->state(), Table::dsEdit);
        } else {
            QVERIFY(!f->Table1->Active());
            QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), -1);
            QVERIFY(!f->tableEditor().TableModified());
        }
        QVERIFY(!Session::instance().FindDatabase(alias)->InTransaction());

        const QString lostText = u8("データベース '%1' への接続が切れました").arg(alias);
        const QString rowsLostText = u8("データベース '%1' への接続が切れたため、ポストしたレコードは失われました").arg(alias);
        const QString cannotConnect = u8("データベース '%1' に接続できません").arg(alias);
        if (fault == QLatin1String("stopped")) {
            // Connecting again fails while the server is down, and works once it is back.
            s.click(s.node(u8("商品"), aliasNode));
            QVERIFY(!f->Table1->Active());
            QVERIFY(m_server.resume());
            s.select(s.root());
        }
        s.click(s.node(u8("商品"), aliasNode));
        int rowsLost = 0, failedConnects = 0;
        for (const auto &box : s.boxes.boxes) {
            if (box.text == rowsLostText) {
                QCOMPARE(box.caption, u8("エラー"));
                ++rowsLost;
            } else if (box.text.startsWith(cannotConnect)) {
                QCOMPARE(box.caption, u8("エラー"));
                QVERIFY2(box.text.contains(QStringLiteral("Can't connect")), qPrintable(box.text));
                ++failedConnects;
            } else {
                QVERIFY2(box.text.contains(lostText), shown().constData());
            }
        }
        QCOMPARE(rowsLost, step == QLatin1String("post") ? 1 : 0);
        QCOMPARE(failedConnects > 0, fault == QLatin1String("stopped"));

        // The window goes on: the next table opens on a new connection, in
        // the same place of the session, and takes a commit.
        QVERIFY(f->Table1->Active());
        QCOMPARE(f->Table1->TableName(), u8("商品"));
        QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), position);
        QCOMPARE(Session::instance().DatabaseCount(), databases);
        post(u8("品名"), u8("みかん"));
        f->Commit_SpeedButton->click();
        if (fault != QLatin1String("frozen"))
            QCOMPARE(side.reopen(), QString()); // the side connection went down with the server too
        QCOMPARE(side.column(u8("SELECT `品名` FROM `商品`")), QStringList{u8("みかん")});
        // No committed row lost, and none of the posts reported lost saved.
        // A server frozen with the COMMIT already in its socket carries it
        // out once it runs again, as the box allowed for; a stopped one took
        // the transaction down with it.
        const QString names = u8("SELECT `名前` FROM `顧客` ORDER BY id");
        if (fault == QLatin1String("frozen") && commit) {
            QStringList after = before;
            after[0] = u8("青山");
            // The resumed server runs the session's COMMIT on a thread of its own.
            QTRY_COMPARE_WITH_TIMEOUT(side.column(names), after, 10000);
        } else {
            QCOMPARE(side.column(names), before);
        }
    }

    // A server that answers but whose statement outlives the deadline (a row
    // another session holds): the statement is stopped, the box says so, and
    // the session goes on with the transaction and what was posted in it.
    void slowStatementIsStoppedAndTheSessionGoesOn()
    {
        SideDatabase side(m_server);
        QVERIFY2(side.error().isEmpty(), qPrintable(side.error()));
        for (const char *sql : {"CREATE TABLE `顧客` (id INTEGER PRIMARY KEY, `名前` VARCHAR(40))",
                                "INSERT INTO `顧客` VALUES (1, '青木'), (2, '井上')"})
            QCOMPARE(side.exec(u8(sql)), QString());
        TableScenario s;
        const QString alias = TableScenario::uniqueAlias(u8("台帳"));
        s.addAliasText(side.aliasSection(alias));
        s.start();
        QVERIFY(s.openTable(alias, u8("顧客")));
        TMainForm *f = s.form.get();
        s.postEdit(u8("名前"), u8("青山"));
        QCOMPARE(side.exec(QStringLiteral("BEGIN")), QString());
        QCOMPARE(side.exec(u8("UPDATE `顧客` SET `名前` = '他' WHERE id = 2")), QString());

        f->Table1->Next();
        f->Table1->Edit();
        f->Table1->FieldByName(u8("名前"))->setAsString(u8("井口"));
        const auto started = std::chrono::steady_clock::now();
        f->DBNavigator1->button(DBNavigator::nbPost)->click();
        const auto waited = std::chrono::steady_clock::now() - started;
        QCOMPARE(side.exec(QStringLiteral("ROLLBACK")), QString());
        QVERIFY(waited < std::chrono::milliseconds(deadlineMs + 2000));
        QCOMPARE(s.boxes.boxes.size(), 1);
        const auto &box = s.boxes.boxes.first();
        QVERIFY2(box.text.contains(u8("サーバーが 2 秒以内に応答しませんでした")), qPrintable(box.text));
        QVERIFY2(!box.text.contains(u8("接続が切れました")), qPrintable(box.text));
        QCOMPARE(f->Table1->state(), Table::dsEdit);
        QVERIFY(Session::instance().FindDatabase(alias)->InTransaction());

        // The post goes through once the row is free, and the commit keeps both.
        f->DBNavigator1->button(DBNavigator::nbPost)->click();
        QCOMPARE(s.boxes.boxes.size(), 1);
        f->Commit_SpeedButton->click();
        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(side.column(u8("SELECT `名前` FROM `顧客` ORDER BY id")), (QStringList{u8("青山"), u8("井口")}));
    }
};

QTEST_MAIN(MariaDbServerFaultsTest)
#include "tst_serverfaults_mariadb.moc"
