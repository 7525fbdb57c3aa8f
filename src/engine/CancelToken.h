#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// What long work and whoever watches it share: a cancel request, the
// engine's own interrupt of the statement running now, and a progress text.
// cancel() may come from any thread; the rest is for the thread that runs
// the work (the GUI thread).
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken &) = delete;
    CancelToken &operator=(const CancelToken &) = delete;

    // Asks the work to stop: the statement running now is interrupted by
    // the engine's own means, and every later check() raises EAbort.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    // Raises EAbort once cancelled.
    void check() const;

    // The engine's interrupt of the statement running now (thread-safe
    // calls: PQcancel, sqlite3_interrupt, SQLCancel); cleared when it ends.
    void setInterrupt(std::function<void()> interrupt);
    void clearInterrupt() { setInterrupt({}); }

    // A line saying how far the work is ("1000 行"), for the progress box.
    void report(const QString &text);
    QString progress() const { return m_progress; }
    std::function<void(const QString &)> onProgress;

    // For work that runs on the GUI thread between statements (an import):
    // lets pending events through at most every few milliseconds, so the
    // window paints and the progress box answers; raises EAbort once
    // cancelled.
    void breathe();

    // The token of the work running now on this thread (innermost), or null.
    static CancelToken *current();

    // Watches long work: shows that it runs and offers to cancel it. The
    // program installs one (the progress box); without it work just runs.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual void begin(CancelToken &token) = 0;
        virtual void end(CancelToken &token) = 0;
    };
    static void setPresenter(Presenter *presenter);

    // Makes `token` current (presenting it when it is the outermost) for its
    // lifetime: a statement run inside a job shares the job's token and box.
    class Scope {
    public:
        explicit Scope(CancelToken &token);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        CancelToken &m_token;
        CancelToken *m_outer;
    };

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::function<void()> m_interrupt;
    QString m_progress;
    qint64 m_lastBreath = 0;
};
