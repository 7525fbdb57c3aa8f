#pragma once

#include <QVariantList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class CancelToken;
class LongLoop;

// Rows a worker thread reads, handed to a sink on the calling thread through
// a short queue while the calling thread turns its event loop: the window
// paints from memory and the work can be cancelled. The worker owns the
// statement; the calling thread makes no call on the connection meanwhile.
class RowFeed {
public:
    using Sink = std::function<bool(QVariantList &&row)>;

    // Runs `read` on a worker thread and gives its rows to `sink` in order
    // until `read` returns. `interrupt` stops the worker's statement from
    // this thread: when a sink throws (the exception is raised once the
    // worker ended), and again now and then while `token` is cancelled and
    // the worker runs on (a cancel that came just before the statement
    // started would otherwise be lost).
    static void run(const std::function<void(RowFeed &)> &read, const Sink &sink,
                    const std::function<void()> &interrupt, const CancelToken &token);

    // For the worker: hands a row over, waiting while the queue is full;
    // false once the sink wants no more (the worker stops reading).
    bool push(QVariantList &&row);
    // Whether the sink wants no more rows: a failure after it is no failure.
    bool stopped();

private:
    explicit RowFeed(LongLoop &loop) : m_loop(loop) {}

    LongLoop &m_loop;
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<QVariantList> m_rows;
    bool m_done = false;
    bool m_stop = false;
};
