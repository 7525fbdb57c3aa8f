#include "engine/RowFeed.h"

#include <QElapsedTimer>
#include <exception>
#include <thread>
#include <utility>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"

namespace {

// Rows the worker may read ahead of the sink; it waits beyond that, so a
// slow sink (a file being written) does not hold the whole result.
constexpr std::size_t kAhead = 2048;
// Rows handed over per wake of the calling thread. Each wake costs a turn
// of its event loop: woken for the first row of every run, it turned once
// per row where rows come slower than it takes them (a seek per row of a
// large table), and a page cost a hundred turns. A page now comes whole
// when the statement ends; a longer result by the batch, or at the loop's
// own tick (LongLoop) while rows trickle in.
constexpr std::size_t kBatch = 256;
static_assert(kBatch <= kAhead);
// How often an unanswered cancel is sent again.
constexpr qint64 kRepeatMs = 100;

} // namespace

bool RowFeed::push(QVariantList &&row)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_rows.size() < kAhead || m_stop; });
    if (m_stop)
        return false;
    m_rows.push_back(std::move(row));
    if (m_rows.size() == kBatch)
        m_loop.wake();
    return true;
}

bool RowFeed::stopped()
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void RowFeed::run(const std::function<void(RowFeed &)> &read, const Sink &sink,
                  const std::function<void()> &interrupt, const CancelToken &token)
{
    LongLoop loop;
    RowFeed feed(loop);
    std::exception_ptr failed; // on the worker: raised here once it ended
    std::thread worker([&] {
        try {
            read(feed);
        } catch (...) {
            failed = std::current_exception();
        }
        std::lock_guard lock(feed.m_mutex);
        feed.m_done = true;
        loop.wake();
    });
    // Whatever leaves this frame, the worker has ended first.
    auto stopWorker = [&] {
        {
            std::lock_guard lock(feed.m_mutex);
            feed.m_stop = true;
            if (!feed.m_done)
                interrupt();
        }
        feed.m_room.notify_all();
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

    QElapsedTimer sinceCancel;
    bool finished = false;
    bool stopped = false; // the sink wants no more
    while (!finished) {
        loop.waitUntil([&] {
            {
                std::lock_guard lock(feed.m_mutex);
                if (feed.m_done || !feed.m_rows.empty())
                    return true;
            }
            if (token.cancelled()) {
                if (!sinceCancel.isValid())
                    sinceCancel.start(); // CancelToken::cancel() interrupted just now
                else if (sinceCancel.elapsed() >= kRepeatMs) {
                    interrupt();
                    sinceCancel.restart();
                }
            }
            return false;
        });
        std::deque<QVariantList> rows;
        {
            std::lock_guard lock(feed.m_mutex);
            rows.swap(feed.m_rows);
            finished = feed.m_done;
        }
        feed.m_room.notify_all();
        for (auto &row : rows) {
            if (stopped)
                break;
            if (!sink(std::move(row))) {
                stopped = true;
                {
                    std::lock_guard lock(feed.m_mutex);
                    feed.m_stop = true;
                }
                feed.m_room.notify_all();
            }
        }
    }
    std::exchange(join.stop, nullptr);
    worker.join();
    if (failed)
        std::rethrow_exception(failed);
}
