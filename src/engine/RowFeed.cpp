#include "engine/RowFeed.h"

#include <QElapsedTimer>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "engine/CancelToken.h"
#include "engine/LongQuery.h"

namespace {

// Items handed over per wake of the calling thread. Each wake costs a turn
// of its event loop: woken for the first row of every run, it turned once
// per row where rows come slower than it takes them (a seek per row of a
// large table), and a page cost a hundred turns. A page now comes whole
// when the statement ends; a longer result by the batch, or at the loop's
// own tick (LongLoop) while rows trickle in. A batch of raw rows is worth
// a wake of its own.
template <class Item>
constexpr std::size_t kWakeEvery = 1;
template <>
constexpr std::size_t kWakeEvery<QVariantList> = 256;
// How often an unanswered cancel is sent again.
constexpr qint64 kRepeatMs = 100;

// What the sink gives back to be filled again: an emptied batch keeps its
// buffers' room; a row is not worth keeping.
void giveBack(std::deque<QVariantList> &, QVariantList &&) {}

void giveBack(std::deque<RawRows> &spent, RawRows &&rows)
{
    if (spent.size() < 2) {
        rows.clear();
        spent.push_back(std::move(rows));
    }
}

} // namespace

template <class Item>
bool LongFeed<Item>::push(Item &&item)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_items.size() < m_ahead || m_stop; });
    if (m_stop)
        return false;
    m_items.push_back(std::move(item));
    if (m_items.size() == std::min(kWakeEvery<Item>, m_ahead))
        m_loop.wake();
    return true;
}

template <class Item>
bool LongFeed<Item>::stopped()
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

template <class Item>
Item LongFeed<Item>::recycled()
{
    std::lock_guard lock(m_mutex);
    if (m_spent.empty())
        return Item();
    Item item = std::move(m_spent.front());
    m_spent.pop_front();
    return item;
}

template <class Item>
void LongFeed<Item>::run(const std::function<void(LongFeed &)> &read, const Sink &sink,
                         const std::function<void()> &interrupt, const CancelToken &token, std::size_t ahead)
{
    LongLoop loop;
    LongFeed feed(loop, ahead);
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
                if (feed.m_done || !feed.m_items.empty())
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
        std::deque<Item> items;
        {
            std::lock_guard lock(feed.m_mutex);
            items.swap(feed.m_items);
            finished = feed.m_done;
        }
        feed.m_room.notify_all();
        for (auto &item : items) {
            if (stopped)
                break;
            const bool more = sink(std::move(item));
            {
                std::lock_guard lock(feed.m_mutex);
                giveBack(feed.m_spent, std::move(item));
            }
            if (!more) {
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

template class LongFeed<QVariantList>;
template class LongFeed<RawRows>;
