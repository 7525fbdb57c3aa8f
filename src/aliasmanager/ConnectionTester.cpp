/*
 * Runs each connection attempt on a worker thread and brings its result back to the tester's own
 * thread through the event loop. launch() numbers the attempt and stores the number in m_current;
 * finished() announces an outcome only while the two still match, so abandoning is just setting
 * m_current to 0. Worker and tester share the Attempt through a shared_ptr, and its atomic flag
 * tells joinEnded() which threads can be joined without a long wait.
 */
#include "aliasmanager/ConnectionTester.h"

#include <atomic>

#include "engine/Connection.h"
#include "engine/Connector.h"
#include "engine/LoginPrompt.h"
#include "platform/Exceptions.h"

struct ConnectionTester::Attempt {
    quint64 id = 0;
    AliasDefinition alias;
    bool hasLogin = false;
    QString user;
    QString password;
    std::atomic<bool> ended{false};
};

struct ConnectionTester::Outcome {
    enum class Kind { Connected, Failed, PasswordWanted } kind = Kind::Failed;
    int tableCount = 0;
    QString message; // Failed: the engine's message; PasswordWanted: the user name
};

namespace {

void wipe(QString &secret)
{
    secret.fill(QChar(0));
    secret.clear();
}

// Answers the engine's request for a password once with the attempt's login,
// or notes that one was wanted.
class AttemptPrompt : public LoginPrompt {
public:
    AttemptPrompt(bool hasLogin, QString &user, QString &password)
        : m_hasLogin(hasLogin), m_user(user), m_password(password)
    {
    }
    bool prompt(const QString &, QString &user, QString &password) override
    {
        // The login is offered once. A second request, or one without a login, is declined, and
        // the user name that came with it is kept for passwordWanted().
        if (!m_hasLogin || m_used) {
            wanted = true;
            wantedUser = user;
            return false;
        }
        m_used = true;
        user = m_user;
        password = m_password;
        wipe(m_password);
        return true;
    }
    bool wanted = false;
    QString wantedUser;

private:
    bool m_hasLogin;
    bool m_used = false;
    QString &m_user;
    QString &m_password;
};

} // namespace

ConnectionTester::ConnectionTester(QObject *parent) : QObject(parent) {}

ConnectionTester::~ConnectionTester()
{
    m_current = 0;
    // Joined before the QObject base goes, as a worker still posts to this object; calls left in
    // the queue are dropped with it.
    for (Worker &worker : m_workers)
        worker.thread.join();
}

void ConnectionTester::start(const AliasDefinition &alias)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->alias = alias;
    launch(std::move(attempt));
}

void ConnectionTester::startWithLogin(const AliasDefinition &alias, const QString &user, QString password)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->alias = alias;
    attempt->hasLogin = true;
    attempt->user = user;
    attempt->password = std::move(password);
    wipe(password);
    launch(std::move(attempt));
}

void ConnectionTester::abandon()
{
    m_current = 0;
    joinEnded();
}

void ConnectionTester::launch(std::shared_ptr<Attempt> attempt)
{
    joinEnded();
    // Ids start at 1 because 0 in m_current means idle. Starting again while attempt 1 runs makes
    // m_current 2, so 1's result is ignored.
    attempt->id = ++m_nextId;
    m_current = attempt->id;
    // The thread makes, uses and removes its Qt connection itself: a Qt SQL
    // connection belongs to the thread that opened it.
    std::thread thread([this, attempt] {
        Outcome outcome;
        AttemptPrompt prompt(attempt->hasLogin, attempt->user, attempt->password);
        try {
            const auto connection = openConnection(attempt->alias, &prompt);
            outcome.tableCount = int(connection->tableNames(false).size());
            outcome.kind = Outcome::Kind::Connected;
        } catch (const Exception &error) {
            outcome.message = error.Message();
        } catch (const std::exception &error) {
            outcome.message = QString::fromUtf8(error.what());
        }
        wipe(attempt->password);
        // With a login given, a refusal stays Failed and shows the engine's message.
        if (outcome.kind == Outcome::Kind::Failed && prompt.wanted && !attempt->hasLogin) {
            outcome.kind = Outcome::Kind::PasswordWanted;
            outcome.message = prompt.wantedUser;
        }
        // The captured shared_ptr keeps the attempt alive after joinEnded() has dropped its
        // worker.
        QMetaObject::invokeMethod(this, [this, attempt, outcome] { finished(*attempt, outcome); },
                                  Qt::QueuedConnection);
        attempt->ended = true;
    });
    m_workers.push_back({std::move(thread), std::move(attempt)});
}

void ConnectionTester::finished(const Attempt &attempt, const Outcome &outcome)
{
    // This attempt's own flag may not be set yet; a later call or the destructor then joins its
    // thread.
    joinEnded();
    if (attempt.id != m_current)
        return; // abandoned, or overtaken by a newer attempt
    // Cleared before the signals, so a slot sees isRunning() false and may start another attempt.
    m_current = 0;
    switch (outcome.kind) {
    case Outcome::Kind::Connected:
        Q_EMIT succeeded(attempt.alias.name, outcome.tableCount);
        break;
    case Outcome::Kind::Failed:
        Q_EMIT failed(outcome.message);
        break;
    case Outcome::Kind::PasswordWanted:
        Q_EMIT passwordWanted(attempt.alias, outcome.message);
        break;
    }
}

void ConnectionTester::joinEnded()
{
    std::erase_if(m_workers, [](Worker &worker) {
        if (!worker.attempt->ended)
            return false;
        worker.thread.join();
        return true;
    });
}
