#include "engine/MariaDbLongRun.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/MariaDbKiller.h"
#include "engine/RowFeed.h"

namespace {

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

// The worker: prepares, binds and reads exactly as Statement does; a
// failure is kept in `error` for the calling thread.
void read(const QSqlDatabase &session, const LongQuery &query, RowFeed &feed, QSqlError &error)
{
    QSqlQuery statement(session);
    statement.setForwardOnly(true);
    statement.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ran = false;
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
            // The rows still to come are held by the client: a sink that
            // wants no more leaves them to be dropped.
            if (!feed.push(std::move(row)))
                break;
        }
        ran = !statement.lastError().isValid() || feed.stopped();
    }
    if (!ran)
        error = statement.lastError();
    statement.finish();
}

} // namespace

bool MariaDbLongRun::run(const QSqlDatabase &session, int socket, const std::shared_ptr<const MariaDbKiller> &killer,
                         const LongQuery &query, QSqlError &error)
{
    auto stopper = std::make_shared<Stopper>();
    stopper->socket = socket;
    stopper->killer = killer;
    const auto interrupt = [stopper] { Stopper::interrupt(stopper); };
    query.token.setInterrupt(interrupt);
    // However the run ends, a kill on its way is awaited, so that it never
    // reaches a later statement.
    struct Finish {
        Stopper &stopper;
        CancelToken &token;
        ~Finish()
        {
            stopper.finish();
            token.clearInterrupt();
        }
    } finish{*stopper, query.token};
    QSqlError failure;
    RowFeed::run([&](RowFeed &feed) { read(session, query, feed, failure); }, query.sink, interrupt, query.token,
                 rowFeedAhead);
    if (!failure.isValid())
        return true;
    error = failure;
    return false;
}
