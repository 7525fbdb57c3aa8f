#include "TableScenario.h"

#include "platform/WaitCursor.h"

#include <QElapsedTimer>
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

// A database server that takes the connection and never answers: the program
// gives up within its connect limit, with the engine's error in the box, shows
// the busy cursor while it waits and takes it away for the box and after.
class UnansweredServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QVERIFY(!s.boxes.boxes.first().text.isEmpty());
        QVERIFY2(!s.boxes.boxes.first().text.contains(QStringLiteral("unused")), "the password is never shown");
        // Five seconds of connect limit, with room for a loaded machine.
        QVERIFY2(waited < 8000, qPrintable(QStringLiteral("gave up after %1 ms").arg(waited)));
        QCOMPARE(server.busyAtAccept(), 1);
        QVERIFY(!busyInBox);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!WaitCursor::isShown());
        QCOMPARE(s.node(alias)->childCount(), 0);
        ModalSeam::setMessageBoxHandler({});
    }
};

QTEST_MAIN(UnansweredServerTest)
#include "tst_unansweredserver.moc"
