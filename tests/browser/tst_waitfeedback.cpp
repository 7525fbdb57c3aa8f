#include "TableScenario.h"

#include "controls/DBNavigator.h"
#include "platform/WaitCursor.h"

#include <QAbstractButton>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A server on loopback that accepts connections and never says a word; it
// notes whether the busy cursor was on the screen when each one arrived.
class SilentServer {
public:
    SilentServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0 || m_stopping)
                    break;
                m_busyAtAccept = WaitCursor::isShown() ? 1 : 0;
                m_clients.push_back(client); // held open, silent, until the end
            }
        });
    }
    ~SilentServer()
    {
        m_stopping = true;
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (int client : m_clients)
            ::close(client);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }
    // -1 before any connection arrived, else whether the busy cursor was shown then.
    int busyAtAccept() const { return m_busyAtAccept; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_busyAtAccept{-1};
    std::vector<int> m_clients;
};

// The busy cursor while the program waits on a database, taken away for a box
// and after the wait.
class WaitFeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A server that takes the connection and never answers: the program gives
    // up within its connect limit, with the engine's error in the box.
    void connectionThatNeverAnswersEndsInTheErrorBox()
    {
        SilentServer server;
        QVERIFY(server.port() > 0);
        bool busyInBox = true;
        TableScenario s;
        const QString alias = TableScenario::uniqueAlias(QStringLiteral("silent"));
        s.addAliasText(QStringLiteral("[%1]\nDriver=POSTGRES\nHost=127.0.0.1\nPort=%2\nDatabase=quiet\nUser=nobody\n"
                                      "Password=unused\n")
                           .arg(alias)
                           .arg(server.port()));
        s.start();
        QVERIFY(s.boxes.boxes.isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());

        ModalSeam::setMessageBoxHandler([&](const ModalSeam::MessageBoxRequest &request) {
            s.boxes.boxes.append(request);
            busyInBox = QGuiApplication::overrideCursor() != nullptr || WaitCursor::isShown();
            return 0;
        });
        QElapsedTimer clock;
        clock.start();
        s.select(s.node(alias));
        const qint64 waited = clock.elapsed();

        QCOMPARE(s.boxes.boxes.size(), 1);
        QCOMPARE(s.boxes.boxes.first().caption, u8("エラー"));
        // libpq's own words, and never the password.
        QCOMPARE(s.boxes.boxes.first().text,
                 u8("データベース '%1' に接続できません\n"
                    "connection to server at \"127.0.0.1\", port %2 failed: timeout expired")
                     .arg(alias)
                     .arg(server.port()));
        // Five seconds of connect limit, with room for a loaded machine.
        QVERIFY2(waited < 8000, qPrintable(QStringLiteral("gave up after %1 ms").arg(waited)));
        QCOMPARE(server.busyAtAccept(), 1);
        QVERIFY(!busyInBox);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!WaitCursor::isShown());
        QCOMPARE(s.node(alias)->childCount(), 0);
        ModalSeam::setMessageBoxHandler({});
    }

    // A navigator button that waits for another program's lock on the SQLite
    // file: the busy cursor shows while it waits, and goes when it is through.
    void buttonWaitingForALockShowsTheBusyCursor()
    {
        TableScenario s;
        QString alias;
        ScenarioDatabase *db = s.addAlias(Backend::Sqlite, u8("待"), &alias);
        QCOMPARE(db->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)")), QString());
        // More rows than the grid holds, so Last reads the file.
        QCOMPARE(db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                                         " INSERT INTO t SELECT i, 'row ' || i FROM n")),
                 QString());
        const QString file = db->raw().databaseName();
        s.start();
        s.click(s.node(alias));
        s.click(s.node(QStringLiteral("t"), s.node(alias)));
        QVERIFY(s.form->Table1->Active());
        QVERIFY(!WaitCursor::isShown());

        // Another program takes the file's exclusive lock and lets it go once
        // it has seen the busy cursor (or after four seconds, well inside the
        // program's five-second busy timeout).
        std::atomic<int> state{0}; // 1: lock held, 2: released, -1: no lock
        std::atomic<bool> sawBusy{false};
        std::thread other([&] {
            {
                QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_program"));
                lock.setDatabaseName(file);
                QSqlQuery query(lock);
                if (!lock.open() || !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                    state = -1;
                } else {
                    state = 1;
                    QDeadlineTimer deadline(4000);
                    while (!deadline.hasExpired() && !WaitCursor::isShown())
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    sawBusy = WaitCursor::isShown();
                    query.exec(QStringLiteral("COMMIT"));
                    state = 2;
                }
                query.finish();
                lock.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other_program"));
        });
        while (state == 0)
            std::this_thread::yield();
        QCOMPARE(state.load(), 1);
        s.form->DBNavigator1->button(DBNavigator::nbLast)->click();
        other.join();
        QVERIFY(sawBusy);
        QVERIFY(!WaitCursor::isShown());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY2(s.boxes.boxes.isEmpty(), qPrintable(s.boxes.texts().join(u'\n')));
        QCOMPARE(s.form->Table1->FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("row 5000"));
    }
};

QTEST_MAIN(WaitFeedbackTest)
#include "tst_waitfeedback.moc"
