#pragma once

#include <QVariantList>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/RawRows.h"

class CancelToken;
class LongLoop;

// Rows a worker thread reads, handed to a sink on the calling thread through
// a short queue while the calling thread turns its event loop: the window
// paints from memory and the work can be cancelled. The worker owns the
// statement; the calling thread makes no call on the connection meanwhile.
// An item is one row (QVariantList) or a batch of rows (RawRows).
template <class Item>
class LongFeed {
public:
    using Sink = std::function<bool(Item &&item)>;

    // Runs `read` on a worker thread and gives its items to `sink` in order
    // until `read` returns. `interrupt` stops the worker's statement from
    // this thread: when a sink throws (the exception is raised once the
    // worker ended), and again now and then while `token` is cancelled and
    // the worker runs on (a cancel that came just before the statement
    // started would otherwise be lost). The worker reads at most `ahead`
    // items ahead of the sink, so a slow sink (a file being written) does not
    // hold the whole result.
    static void run(const std::function<void(LongFeed &)> &read, const Sink &sink,
                    const std::function<void()> &interrupt, const CancelToken &token, std::size_t ahead);

    // For the worker: hands an item over, waiting while the queue is full;
    // false once the sink wants no more (the worker stops reading).
    bool push(Item &&item);
    // Whether the sink wants no more: a failure after it is no failure.
    bool stopped();
    // For the worker: an emptied item given back by the sink, to fill again
    // (its buffers keep their room); a fresh one when there is none.
    Item recycled();

private:
    LongFeed(LongLoop &loop, std::size_t ahead) : m_loop(loop), m_ahead(ahead) {}

    LongLoop &m_loop;
    std::size_t m_ahead;
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<Item> m_items;
    std::deque<Item> m_spent;
    bool m_done = false;
    bool m_stop = false;
};

using RowFeed = LongFeed<QVariantList>;
// Rows a batch at a time, as the engine's own reader gives them.
using RawFeed = LongFeed<RawRows>;

// Rows RowFeed reads ahead.
constexpr std::size_t rowFeedAhead = 2048;
// Batches RawFeed reads ahead.
constexpr std::size_t rawFeedAhead = 4;
