#include <QTest>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/StatementWatchdog.h"

using namespace std::chrono_literals;

// The watchdog shuts a socket down once its deadline passes, and never after
// the watch has ended. A connected socket pair stands in for a server that
// does not answer.
class StatementWatchdogTest : public QObject {
    Q_OBJECT

    struct Pair {
        int fd[2] = {-1, -1};
        Pair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
        ~Pair()
        {
            ::close(fd[0]);
            ::close(fd[1]);
        }
    };

private Q_SLOTS:
    void blockedReadEndsAtTheDeadline()
    {
        Pair pair;
        QVERIFY(pair.fd[0] >= 0);
        auto &watchdog = StatementWatchdog::instance();
        const auto started = StatementWatchdog::Clock::now();
        const auto ticket = watchdog.arm(pair.fd[0], started + 200ms);
        char byte = 0;
        // Blocks as a client waiting for a stopped server would, until the socket is shut.
        const ssize_t got = ::recv(pair.fd[0], &byte, 1, 0);
        QCOMPARE(got, ssize_t(0));
        QVERIFY(StatementWatchdog::Clock::now() - started >= 200ms);
        QVERIFY(watchdog.disarm(ticket));
    }

    void answeredInTimeLeavesTheSocketAlone_data()
    {
        QTest::addColumn<int>("watches"); // several statements one after another
        QTest::addRow("one statement") << 1;
        QTest::addRow("many statements") << 50;
    }
    void answeredInTimeLeavesTheSocketAlone()
    {
        QFETCH(int, watches);
        Pair pair;
        auto &watchdog = StatementWatchdog::instance();
        for (int i = 0; i < watches; ++i) {
            const auto ticket = watchdog.arm(pair.fd[0], StatementWatchdog::Clock::now() + 100ms);
            QCOMPARE(::send(pair.fd[1], "x", 1, 0), ssize_t(1));
            char byte = 0;
            QCOMPARE(::recv(pair.fd[0], &byte, 1, 0), ssize_t(1));
            QVERIFY(!watchdog.disarm(ticket));
        }
        // Outlast every earlier deadline by blocking on another socket ...
        Pair other;
        const auto ticket = watchdog.arm(other.fd[0], StatementWatchdog::Clock::now() + 300ms);
        char byte = 0;
        QCOMPARE(::recv(other.fd[0], &byte, 1, 0), ssize_t(0));
        QVERIFY(watchdog.disarm(ticket));
        // ... while the first socket, its watches ended in time, still carries data both ways.
        QCOMPARE(::send(pair.fd[0], "y", 1, MSG_NOSIGNAL), ssize_t(1));
        QCOMPARE(::recv(pair.fd[1], &byte, 1, 0), ssize_t(1));
        QCOMPARE(::send(pair.fd[1], "z", 1, MSG_NOSIGNAL), ssize_t(1));
        QCOMPARE(::recv(pair.fd[0], &byte, 1, 0), ssize_t(1));
    }
};

QTEST_APPLESS_MAIN(StatementWatchdogTest)
#include "tst_statementwatchdog.moc"
