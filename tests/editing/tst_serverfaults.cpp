#include "TableScenario.h"

#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "engine/Connection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <sys/types.h>
#include <thread>

namespace {

// A PostgreSQL cluster of this test alone (scripts/pg.sh with a state folder of
// its own), which the test may stop, restart and freeze.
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
                qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
        }
        m_started = true;
        return {};
    }
    ~OwnServer()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }
    bool halt() { return run(QStringLiteral("halt")); }
    bool resume() { return run(QStringLiteral("resume")); }

private:
    bool run(const QString &command, QProcess *process = nullptr)
    {
        QProcess own;
        QProcess &p = process ? *process : own;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_PG_STATE"), m_state.path());
        env.insert(QStringLiteral("QUORVEL_PG_PORT"), QStringLiteral("57432"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_PG_SCRIPT), command});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_state;
    bool m_started = false;
};

// A server process stopped as by SIGSTOP, let go again when the test ends.
class Frozen {
public:
    explicit Frozen(qint64 pid) : m_pid(pid) { m_ok = pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0; }
    ~Frozen()
    {
        if (m_ok)
            ::kill(pid_t(m_pid), SIGCONT);
    }
    bool ok() const { return m_ok; }

private:
    qint64 m_pid;
    bool m_ok = false;
};

// Every COMMIT that writes waits for a synchronous standby that never comes,
// after the commit record is written: a COMMIT sent and never answered, which
// the server finishes once let go.
class HeldCommits {
public:
    explicit HeldCommits(ScenarioDatabase &db) : m_db(db)
    {
        m_error = set(QStringLiteral("SET synchronous_standby_names = 'quorvel_nowhere'"));
        if (!m_error.isEmpty())
            return;
        // The checkpointer takes the setting in its own time: a COMMIT of a
        // session of its own, seen waiting, shows it has. That COMMIT ends
        // when the server lets go.
        m_probe = std::thread([source = db.raw().connectionName()] {
            const QString name = QStringLiteral("held-commits-probe");
            {
                QSqlDatabase probe = QSqlDatabase::cloneDatabase(source, name);
                if (probe.open())
                    QSqlQuery(probe).exec(QStringLiteral("CREATE TEMPORARY TABLE quorvel_probe (id INTEGER)"));
            }
            QSqlDatabase::removeDatabase(name);
        });
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'SyncRep'");
        QDeadlineTimer deadline(30000);
        while (m_db.column(waiting) == QStringList{QStringLiteral("0")}) {
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("commits are not held");
                return;
            }
            QTest::qWait(20);
        }
    }
    ~HeldCommits()
    {
        release();
        if (m_probe.joinable())
            m_probe.join();
    }
    QString error() const { return m_error; }
    QString release() { return std::exchange(m_held, false) ? set(QStringLiteral("RESET synchronous_standby_names")) : QString(); }

private:
    QString set(const QString &change)
    {
        m_held = true;
        QString error = m_db.exec(QStringLiteral("ALTER SYSTEM ") + change);
        return error.isEmpty() ? m_db.exec(QStringLiteral("SELECT pg_reload_conf()")) : error;
    }

    ScenarioDatabase &m_db;
    QString m_error;
    bool m_held = false;
    std::thread m_probe;
};

// Runs `statements` on the SQLite file at `path` (created when missing), then
// reads its 顧客 rows as "id:名前:住所".
QStringList sqliteRows(const QString &path, const QList<const char *> &statements = {})
{
    const QString name = QStringLiteral("sqlite-rows");
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        QSqlQuery query(db);
        for (const char *sql : statements) {
            if (!query.exec(QString::fromUtf8(sql)))
                return {query.lastError().text()};
        }
        if (!query.exec(QString::fromUtf8("SELECT id || ':' || \"名前\" || ':' || \"住所\" FROM \"顧客\" ORDER BY id")))
            return {query.lastError().text()};
        while (query.next())
            rows << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

} // namespace

// Faults of the databases behind the window, as a user meets them: another
// program writing the same SQLite file; a PostgreSQL server that stops,
// restarts or freezes. Each case checks the boxes the user sees, that the
// window goes on, and that no committed row is lost or posted row reported saved.
class ServerFaultsTest : public QObject {
    Q_OBJECT

    static constexpr int deadlineMs = 2000;
    OwnServer m_server;

    // A window over one SQLite alias holding 顧客 (three rows), opened on 顧客.
    struct Window {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = nullptr;
        QTreeWidgetItem *aliasNode = nullptr;

        bool start(Backend backend = Backend::Sqlite)
        {
            db = s.addAlias(backend, u8("台帳"), &alias);
            if (!db->error().isEmpty()) {
                qWarning("%s", qPrintable(db->error()));
                return false;
            }
            for (const char *sql :
                 {"CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40), \"住所\" VARCHAR(40))",
                  "INSERT INTO \"顧客\" VALUES (1, '青木', '東京'), (2, '井上', '大阪'), (3, '上田', '福岡')",
                  "CREATE TABLE \"商品\" (id INTEGER PRIMARY KEY, \"品名\" VARCHAR(40))",
                  "INSERT INTO \"商品\" VALUES (1, 'りんご')"}) {
                if (!db->exec(u8(sql)).isEmpty())
                    return false;
            }
            s.start();
            aliasNode = s.node(alias);
            return s.openTable(alias, u8("顧客")) && s.form->Table1->Active() && s.boxes.boxes.isEmpty();
        }
        // Every box so far, for a failure's message.
        QByteArray shown() const
        {
            QStringList lines;
            for (const auto &box : s.boxes.boxes)
                lines << box.caption + QStringLiteral(": ") + box.text;
            return lines.join(QStringLiteral("\n---\n")).toUtf8();
        }
        void open(const QString &table) const { s.click(s.node(table, aliasNode)); }
        // The user's edit of the current row, posted with the navigator's button.
        void post(const QString &field, const QString &text) const
        {
            s.form->Table1->Edit();
            s.form->Table1->FieldByName(field)->setAsString(text);
            s.form->DBNavigator1->button(DBNavigator::nbPost)->click();
        }
        // The server process that serves the window's connection.
        qint64 backendPid() const
        {
            return db->column(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                                             " AND pid <> pg_backend_pid() AND backend_type = 'client backend'"))
                .value(0)
                .toLongLong();
        }
        QStringList rows() const
        {
            return db->column(u8("SELECT id || ':' || \"名前\" || ':' || \"住所\" FROM \"顧客\" ORDER BY id"));
        }
        // The table closed as when it is left: nothing of it on show, nothing to commit.
        void expectClosed() const
        {
            TMainForm *f = s.form.get();
            QVERIFY(!f->Table1->Active());
            QVERIFY(!f->DBGrid1->isVisible());
            QCOMPARE(f->Name_Panel->text(), QString());
            QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), -1);
            QVERIFY(!f->tableEditor().TableModified());
            QVERIFY(!f->Commit_SpeedButton->isEnabled());
            QVERIFY(!f->RollBack_SpeedButton->isEnabled());
        }
        QString shownRow() const
        {
            Table *t = s.form->Table1;
            return t->FieldByName(QStringLiteral("id"))->AsString() + u':' + t->FieldByName(u8("名前"))->AsString()
                   + u':' + t->FieldByName(u8("住所"))->AsString();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The server's own limits (30 s, 5 s) stay; the client gives up sooner here.
        Connection::setStatementDeadline(std::chrono::milliseconds(deadlineMs));
        const QString error = m_server.start();
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
    }

    void cleanup()
    {
        // A case that failed half-way may have left the server down.
        m_server.resume();
    }

    // The user has posted a row when the server fails; the next step tells
    // the connection is lost. After a post the row stays in edit and leaving
    // the table names the lost rows; after a commit or rollback the table
    // closes once the box has said so. The next table opens on a new
    // connection at the same place of the session.
    void serverFailingUnderAnOpenTable_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("step"); // the user's next step: another post, commit or rollback
        QTest::addColumn<QString>("reason"); // in the first box
        QTest::addColumn<QString>("outcome"); // what the first box says of the changes
        const QString frozen = u8("サーバーが 2 秒以内に応答しませんでした");
        const QString lost = u8("への接続が切れました");
        // The commit's checks (SAVEPOINT first) met the fault: COMMIT was never sent.
        const QString notSaved = u8("トランザクションは終了しました。変更は保存されませんでした。");
        // COMMIT went out and no answer came: whether it was carried out is unknown.
        const QString unknown = u8("コミットの結果を確認できませんでした。変更が保存されたかどうかは、"
                                   "データベースを開き直して確かめてください。");
        QTest::newRow("frozen server process, post") << "frozen" << "post" << frozen << QString();
        QTest::newRow("frozen server process, commit") << "frozen" << "commit" << frozen << notSaved;
        QTest::newRow("COMMIT held by the server, commit") << "held" << "commit" << frozen << unknown;
        QTest::newRow("stopped server, post") << "stopped" << "post" << lost << QString();
        QTest::newRow("stopped server, commit") << "stopped" << "commit" << lost << notSaved;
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
        Window w;
        QVERIFY(w.start(Backend::Postgres));
        TMainForm *f = w.s.form.get();
        const QStringList before = w.db->column(u8("SELECT \"名前\" FROM \"顧客\" ORDER BY id"));
        const int position = f->tableEditor().CurrentDatabaseIndex();
        const int databases = Session::instance().DatabaseCount();
        w.post(u8("名前"), u8("青山"));
        QVERIFY(f->tableEditor().TableModified());

        std::unique_ptr<Frozen> frozen;
        std::unique_ptr<HeldCommits> held;
        if (fault == QLatin1String("frozen")) {
            frozen = std::make_unique<Frozen>(w.backendPid());
            QVERIFY(frozen->ok());
        } else if (fault == QLatin1String("held")) {
            held = std::make_unique<HeldCommits>(*w.db);
            QVERIFY2(held->error().isEmpty(), qPrintable(held->error()));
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
            w.post(u8("名前"), u8("井口"));
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        // Let go, the server finishes the COMMIT the box could not vouch for.
        if (held)
            QCOMPARE(held->release(), QString());
        QVERIFY(waited < std::chrono::milliseconds(deadlineMs + 3000));
        QVERIFY2(w.s.boxes.boxes.size() == 1, w.shown().constData());
        const auto &lost = w.s.boxes.boxes.first();
        QCOMPARE(lost.caption, QStringLiteral("Quorvel"));
        QVERIFY2(lost.text.contains(u8("データベース '%1' への接続が切れました").arg(w.alias)), qPrintable(lost.text));
        QVERIFY2(lost.text.contains(reason), qPrintable(lost.text));
        // Nothing pretends the step went through, and nothing unsaved stays on show.
        if (commit)
            QVERIFY2(lost.text.contains(QLatin1Char('\n') + outcome), qPrintable(lost.text));
        if (step == QLatin1String("post")) {
            QCOMPARE(f->Table1->state(), Table::dsEdit);
        } else {
            w.expectClosed();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!Session::instance().FindDatabase(w.alias)->InTransaction());

        const QString lostText = u8("データベース '%1' への接続が切れました").arg(w.alias);
        const QString rowsLostText = u8("データベース '%1' への接続が切れたため、ポストしたレコードは失われました").arg(w.alias);
        const QString cannotConnect = u8("データベース '%1' に接続できません").arg(w.alias);
        if (fault == QLatin1String("stopped")) {
            // Connecting again fails while the server is down, and works once it is back.
            w.open(u8("商品"));
            QVERIFY(!f->Table1->Active());
            QVERIFY(m_server.resume());
            w.s.select(w.s.root());
            w.open(u8("商品"));
        } else {
            w.open(u8("商品"));
        }
        // Leaving the table named the lost rows once. Paint-time reads of the
        // lost table may repeat the first message; nothing else was shown.
        int rowsLost = 0, failedConnects = 0;
        for (const auto &box : w.s.boxes.boxes) {
            if (box.text == rowsLostText) {
                QCOMPARE(box.caption, u8("エラー"));
                ++rowsLost;
            } else if (box.text.startsWith(cannotConnect)) {
                QCOMPARE(box.caption, u8("エラー"));
                QVERIFY2(box.text.contains(QStringLiteral("Connection refused")), qPrintable(box.text));
                ++failedConnects;
            } else {
                QVERIFY2(box.text.contains(lostText), w.shown().constData());
            }
        }
        QCOMPARE(rowsLost, step == QLatin1String("post") ? 1 : 0);
        QCOMPARE(failedConnects > 0, fault == QLatin1String("stopped"));

        // The window goes on: the next table opens on a new connection, in the
        // same place of the session, and takes a commit.
        QVERIFY(f->Table1->Active());
        QCOMPARE(f->Table1->TableName(), u8("商品"));
        QCOMPARE(f->tableEditor().CurrentDatabaseIndex(), position);
        QCOMPARE(Session::instance().DatabaseCount(), databases);
        QVERIFY(!f->tableEditor().TableModified());
        w.post(u8("品名"), u8("みかん"));
        f->Commit_SpeedButton->click();
        if (fault != QLatin1String("frozen")) {
            // The test's own connection went down with the server too.
            QSqlDatabase raw = w.db->raw();
            raw.close();
            QVERIFY(raw.open());
        }
        QCOMPARE(w.db->column(u8("SELECT \"品名\" FROM \"商品\"")), QStringList{u8("みかん")});
        frozen.reset();
        const QString names = u8("SELECT \"名前\" FROM \"顧客\" ORDER BY id");
        if (held) {
            QStringList after = before;
            after[0] = u8("青山");
            QTRY_COMPARE_WITH_TIMEOUT(w.db->column(names), after, 10000);
            return;
        }
        // No committed row lost, and none of the posts that were reported lost saved.
        QCOMPARE(w.db->column(names), before);
    }

    // The other program writes freely while the table is only browsed; once
    // the user has posted it reads the committed rows and its writes wait for
    // the commit, which then keeps both programs' changes.
    // An alias whose listing found no table is asked again at every click; a
    // server restart in between is reported once with its reason, and the next
    // click connects again in place and lists.
    void restartedServerUnderAnAliasNotYetListed()
    {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Postgres, u8("空"), &alias);
        QVERIFY2(db->error().isEmpty(), qPrintable(db->error()));
        s.start();
        QTreeWidgetItem *aliasNode = s.node(alias);
        s.click(aliasNode);
        QCOMPARE(aliasNode->childCount(), 0);
        Database *database = Session::instance().FindDatabase(alias);
        QVERIFY(database);
        const int databases = Session::instance().DatabaseCount();

        QVERIFY(m_server.halt());
        QVERIFY(m_server.resume());
        QSqlDatabase raw = db->raw();
        raw.close();
        QVERIFY(raw.open());
        QCOMPARE(db->exec(u8("CREATE TABLE \"新表\" (id INTEGER PRIMARY KEY)")), QString());

        s.click(aliasNode);
        QCOMPARE(s.boxes.boxes.size(), 1);
        const auto &box = s.boxes.boxes.first();
        QCOMPARE(box.caption, u8("エラー"));
        QVERIFY2(box.text.startsWith(u8("テーブルの一覧を読み込めません\nデータベース '%1' への接続が切れました\n").arg(alias)),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("terminat")) || box.text.contains(QStringLiteral("closed")),
                 qPrintable(box.text)); // the engine's reason
        QCOMPARE(aliasNode->childCount(), 0);

        s.click(aliasNode);
        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(TableScenario::childTexts(aliasNode), QStringList{u8("新表")});
        QCOMPARE(Session::instance().FindDatabase(alias), database);
        QCOMPARE(Session::instance().DatabaseCount(), databases);
        QVERIFY(!database->ConnectionLost());
    }

    void secondSqliteWriterWhileATableIsOpen()
    {
        Window w;
        QVERIFY(w.start());
        TMainForm *f = w.s.form.get();
        f->Table1->Last(); // reads inside the table's transaction
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());

        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '横浜' WHERE id = 1")), QString());
        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"名前\" = '上野' WHERE id = 3")), QString());

        // Going back to the first row reads it afresh; the user's post writes
        // the changed column only.
        f->Table1->First();
        QCOMPARE(w.shownRow(), u8("1:青木:横浜"));
        w.s.postEdit(u8("名前"), u8("青山"));
        QVERIFY(w.s.boxes.boxes.isEmpty());
        QCOMPARE(w.shownRow(), u8("1:青山:横浜"));

        // Meanwhile the other program sees the committed rows and cannot write.
        QCOMPARE(w.rows(), (QStringList{u8("1:青木:横浜"), u8("2:井上:大阪"), u8("3:上野:福岡")}));
        QVERIFY(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '札幌' WHERE id = 2")).contains(QStringLiteral("locked")));

        f->Commit_SpeedButton->click();
        QVERIFY(w.s.boxes.boxes.isEmpty());
        QCOMPARE(w.rows(), (QStringList{u8("1:青山:横浜"), u8("2:井上:大阪"), u8("3:上野:福岡")}));
        QCOMPARE(w.db->exec(u8("UPDATE \"顧客\" SET \"住所\" = '札幌' WHERE id = 2")), QString());
        QVERIFY(f->Table1->Active());
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());
    }

    // Another program moves another database over the alias's file, or
    // deletes it, before the user's commit or first post: nothing is saved in
    // either file, the box names the path, and the next opening of the table
    // connects again and finds what the path holds now.
    void replacedOrDeletedDatabaseFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("commit"); // posted before the fault, then commits; else posts after it
        QTest::newRow("replaced, then commit") << "replaced" << true;
        QTest::newRow("deleted, then commit") << "deleted" << true;
        QTest::newRow("replaced, then the first post") << "replaced" << false;
        QTest::newRow("deleted, then the first post") << "deleted" << false;
    }
    void replacedOrDeletedDatabaseFile()
    {
        QFETCH(QString, fault);
        QFETCH(bool, commit);
        Window w;
        QVERIFY(w.start());
        TMainForm *f = w.s.form.get();
        const QString path = w.db->file();
        const QString other = w.s.temp.filePath(QStringLiteral("other.sqlite"));
        QCOMPARE(sqliteRows(other, {"CREATE TABLE \"顧客\" (id INTEGER PRIMARY KEY, \"名前\" VARCHAR(40), \"住所\" VARCHAR(40))",
                                    "INSERT INTO \"顧客\" VALUES (1, '別府', '那覇')"}),
                 QStringList{u8("1:別府:那覇")});

        if (commit)
            w.post(u8("名前"), u8("青山"));
        if (fault == QLatin1String("replaced"))
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        else
            QVERIFY(QFile::remove(path));
        if (commit)
            f->Commit_SpeedButton->click();
        else
            w.post(u8("名前"), u8("青山"));

        QVERIFY2(w.s.boxes.boxes.size() == 1, w.shown().constData());
        const auto &box = w.s.boxes.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Quorvel"));
        QCOMPARE(box.text, u8("データベース ファイル '%1' が置き換えられたか削除されたため、変更は保存されませんでした.").arg(path));
        if (commit) {
            w.expectClosed();
            if (QTest::currentTestFailed())
                return;
        } else {
            QCOMPARE(f->Table1->state(), Table::dsEdit);
        }
        // Neither the file the window had open (the test's own connection
        // still reaches it) nor the one at the path holds the change.
        QCOMPARE(w.rows(), (QStringList{u8("1:青木:東京"), u8("2:井上:大阪"), u8("3:上田:福岡")}));
        if (fault == QLatin1String("replaced"))
            QCOMPARE(sqliteRows(path), QStringList{u8("1:別府:那覇")});
        else
            QVERIFY(!QFileInfo::exists(path));

        w.open(u8("顧客"));
        if (fault == QLatin1String("replaced")) {
            QVERIFY2(w.s.boxes.boxes.size() == 1, w.shown().constData());
            QVERIFY(f->Table1->Active());
            QCOMPARE(w.shownRow(), u8("1:別府:那覇"));
        } else {
            QVERIFY2(w.s.boxes.boxes.size() == 2, w.shown().constData());
            QCOMPARE(w.s.boxes.boxes.last().text,
                     u8("エリアス '%1' のデータベースファイル '%2' が見つかりません").arg(w.alias, path));
            QVERIFY(!f->Table1->Active());
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    // A reader of the other program keeps the file from being written: the
    // commit gives up after SQLite's busy wait with the engine's message, the
    // transaction and its posted row survive, and the next commit saves them.
    void commitMeetingAnotherProgramsReader()
    {
        Window w;
        QVERIFY(w.start());
        TMainForm *f = w.s.form.get();
        w.s.postEdit(u8("名前"), u8("青山"));
        QCOMPARE(w.db->exec(QStringLiteral("BEGIN")), QString());
        QCOMPARE(w.rows().value(0), u8("1:青木:東京")); // the reader holds its lock from here

        f->Commit_SpeedButton->click();
        QCOMPARE(w.s.boxes.boxes.size(), 1);
        const auto &box = w.s.boxes.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Quorvel"));
        QCOMPARE(box.text, u8("コミットできません\ndatabase is locked."));
        QVERIFY(Session::instance().FindDatabase(w.alias)->InTransaction());
        QVERIFY(f->tableEditor().TableModified());
        QVERIFY(f->Commit_SpeedButton->isEnabled());
        QCOMPARE(w.shownRow(), u8("1:青山:東京"));

        QCOMPARE(w.db->exec(QStringLiteral("COMMIT")), QString());
        f->Commit_SpeedButton->click();
        QCOMPARE(w.s.boxes.boxes.size(), 1);
        QCOMPARE(w.rows().value(0), u8("1:青山:東京"));
        QVERIFY(!f->tableEditor().TableModified());
    }
};

QTEST_MAIN(ServerFaultsTest)
#include "tst_serverfaults.moc"
