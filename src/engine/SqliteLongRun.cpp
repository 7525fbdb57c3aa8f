#include "engine/SqliteLongRun.h"

#include <QDateTime>
#include <QTime>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <functional>
#include <utility>
#include <sqlite3.h>
#include <thread>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"
#include "engine/SqliteBind.h"

namespace {

// Rows the worker may read ahead of the sink; it waits beyond that, so a
// slow sink (a file being written) does not hold the whole result.
constexpr std::size_t kAhead = 2048;

// As QSQLITE reads them with high precision.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_NULL:
        return {};
    default:
        return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                       sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
    }
}

struct Shared {
    std::mutex mutex;
    std::condition_variable room;
    std::deque<QVariantList> rows;
    bool done = false;
    bool stop = false; // the sink wants no more
    int code = SQLITE_OK;
    QString message;
};

void step(sqlite3 *db, const LongQuery &query, Shared &shared, LongLoop &loop)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = query.sql.toUtf8();
    int code = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
    if (code == SQLITE_OK) {
        for (int i = 0; i < query.values.size(); ++i)
            SqliteBind::bind(statement, i + 1, query.values.at(i));
        const int columns = sqlite3_column_count(statement);
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(columnValue(statement, c));
            std::unique_lock lock(shared.mutex);
            shared.room.wait(lock, [&] { return shared.rows.size() < kAhead || shared.stop; });
            if (shared.stop)
                break;
            shared.rows.push_back(std::move(row));
            if (shared.rows.size() == 1)
                loop.wake();
        }
        if (code == SQLITE_DONE || code == SQLITE_ROW)
            code = SQLITE_OK;
    }
    std::lock_guard lock(shared.mutex);
    if (code != SQLITE_OK) {
        shared.code = code;
        shared.message = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    shared.done = true;
    loop.wake();
}

} // namespace

bool SqliteLongRun::run(sqlite3 *db, const LongQuery &query, QSqlError &error)
{
    Shared shared;
    LongLoop loop;
    query.token.setInterrupt([db] { sqlite3_interrupt(db); });
    std::thread worker([&] { step(db, query, shared, loop); });
    // Should the sink throw, the worker stops before the frame goes.
    auto stopWorker = [&] {
        {
            std::lock_guard lock(shared.mutex);
            shared.stop = true;
            if (!shared.done)
                sqlite3_interrupt(db);
        }
        shared.room.notify_all();
        worker.join();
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
        if (shared.stop)
            shared.room.notify_all();
    }
    std::exchange(join.stop, nullptr)();
    query.token.clearInterrupt();
    if (shared.code == SQLITE_OK)
        return true;
    error = QSqlError(QString(), shared.message, QSqlError::StatementError, QString::number(shared.code));
    return false;
}
