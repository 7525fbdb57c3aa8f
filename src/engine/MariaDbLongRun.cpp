#include "engine/MariaDbLongRun.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/MariaDbKiller.h"

namespace {

// Rows the worker hands over ahead of the sink.
constexpr std::size_t kAhead = 2048;

struct Shared {
    std::mutex mutex;
    std::condition_variable room;
    std::deque<QVariantList> rows;
    bool done = false;
    bool stop = false; // the sink wants no more
    bool failed = false;
    QSqlError error;
};

// The cancel's side, which the token may call from any thread, even just
// after the run ended: the kill goes out on a thread of its own, joined
// before the run returns, so it never reaches a later statement.
struct Stopper {
    std::mutex mutex;
    bool running = true;
    int socket = -1;
    std::shared_ptr<const MariaDbKiller> killer;
    std::thread kill;

    static void interrupt(const std::shared_ptr<Stopper> &self)
    {
        std::lock_guard lock(self->mutex);
        if (!self->running || self->kill.joinable())
            return;
        self->kill = std::thread([self] {
            const bool killed = self->killer && self->killer->killQuery();
            if (killed)
                return;
            // A server that cannot be reached cannot end the statement either.
            std::lock_guard lock(self->mutex);
            if (self->running && self->socket >= 0)
                ::shutdown(self->socket, SHUT_RDWR);
        });
    }
    void finish()
    {
        std::thread pending;
        {
            std::lock_guard lock(mutex);
            running = false;
            pending.swap(kill);
        }
        if (pending.joinable())
            pending.join();
    }
};

// The worker: prepares, binds and reads exactly as Statement does.
void read(const QSqlDatabase &session, const LongQuery &query, Shared &shared, LongLoop &loop)
{
    QSqlError error;
    bool ran = false;
    {
        QSqlQuery statement(session);
        statement.setForwardOnly(true);
        statement.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (query.values.isEmpty()) {
            ran = statement.exec(query.sql);
        } else {
            ran = statement.prepare(query.sql);
            for (int i = 0; ran && i < query.values.size(); ++i)
                statement.bindValue(i, query.values.at(i));
            ran = ran && statement.exec();
        }
        if (ran && statement.isSelect()) {
            const int columns = statement.record().count();
            while (statement.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row.append(statement.isNull(c) ? QVariant() : statement.value(c));
                std::unique_lock lock(shared.mutex);
                shared.room.wait(lock, [&] { return shared.rows.size() < kAhead || shared.stop; });
                if (shared.stop)
                    break;
                shared.rows.push_back(std::move(row));
                if (shared.rows.size() == 1)
                    loop.wake();
            }
            ran = !statement.lastError().isValid();
        }
        if (!ran)
            error = statement.lastError();
        statement.finish();
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.failed = !ran;
        shared.error = error;
        shared.done = true;
    }
    loop.wake();
}

} // namespace

bool MariaDbLongRun::run(const QSqlDatabase &session, int socket, const std::shared_ptr<const MariaDbKiller> &killer,
                         const LongQuery &query, QSqlError &error)
{
    Shared shared;
    LongLoop loop;
    auto stopper = std::make_shared<Stopper>();
    stopper->socket = socket;
    stopper->killer = killer;
    query.token.setInterrupt([stopper] { Stopper::interrupt(stopper); });
    std::thread worker([&] { read(session, query, shared, loop); });
    // Should the sink throw, the statement is stopped and the worker joined
    // before the frame goes.
    auto stopWorker = [&] {
        bool running = false;
        {
            std::lock_guard lock(shared.mutex);
            shared.stop = true;
            running = !shared.done;
        }
        shared.room.notify_all();
        if (running)
            Stopper::interrupt(stopper);
        worker.join();
        stopper->finish();
    };
    struct Join {
        std::function<void()> stop;
        ~Join()
        {
            if (stop)
                stop();
        }
    } join{stopWorker};
    bool finished = false;
    while (!finished) {
        loop.waitUntil([&] {
            std::lock_guard lock(shared.mutex);
            return shared.done || !shared.rows.empty();
        });
        std::deque<QVariantList> rows;
        {
            std::lock_guard lock(shared.mutex);
            rows.swap(shared.rows);
            finished = shared.done;
        }
        shared.room.notify_all();
        for (auto &row : rows) {
            if (shared.stop)
                break;
            if (!query.sink(std::move(row))) {
                std::lock_guard lock(shared.mutex);
                shared.stop = true;
            }
        }
        if (shared.stop) {
            shared.room.notify_all();
            break; // the rows still to come are held by the client: the worker drops them
        }
    }
    join.stop = nullptr;
    {
        std::lock_guard lock(shared.mutex);
        shared.stop = true;
    }
    shared.room.notify_all();
    worker.join();
    stopper->finish();
    query.token.clearInterrupt();
    if (!shared.failed)
        return true;
    error = shared.error;
    return false;
}
