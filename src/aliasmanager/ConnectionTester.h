#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <thread>
#include <vector>

#include "engine/AliasDefinition.h"

// Tries an alias's connection on a thread of its own, which makes its own
// connection, lists the tables and closes it again, so the window keeps
// answering while a server is slow or silent. A connecting libpq call cannot
// be interrupted: an abandoned attempt's thread runs to its end unheard, and
// the destructor joins every thread.
class ConnectionTester : public QObject {
    Q_OBJECT
public:
    explicit ConnectionTester(QObject *parent = nullptr);
    ~ConnectionTester() override;

    // Abandons any running attempt and starts one. With `user`/`password`
    // given, they answer the server's first request for a password; the
    // password is wiped when the attempt ends.
    void start(const AliasDefinition &alias);
    void startWithLogin(const AliasDefinition &alias, const QString &user, QString password);
    // The running attempt's outcome will not be announced.
    void abandon();
    bool isRunning() const { return m_current != 0; }

Q_SIGNALS:
    void succeeded(const QString &alias, int tableCount);
    void failed(const QString &message);
    // The database asked for a password and none was given: ask the user and
    // start again with startWithLogin().
    void passwordWanted(const AliasDefinition &alias, const QString &user);

private:
    struct Attempt;
    struct Outcome;
    void launch(std::shared_ptr<Attempt> attempt);
    void finished(const Attempt &attempt, const Outcome &outcome);
    void joinEnded();

    struct Worker {
        std::thread thread;
        std::shared_ptr<Attempt> attempt;
    };
    std::vector<Worker> m_workers;
    quint64 m_current = 0;
    quint64 m_nextId = 0;
};
