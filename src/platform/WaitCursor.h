#pragma once

// The busy cursor over the whole application while a handler waits on the
// database, from the handler's start until it returns. Nested waits share one
// cursor. A modal box or dialog takes it away while it is shown (Suspend) and
// gives it back after, so the user can answer with the usual pointer. Only the
// GUI thread's waits count: elsewhere an object does nothing.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Whether the busy cursor is on the screen now; may be asked from any thread.
    static bool isShown();

    // Takes the busy cursor away for its lifetime, when one is shown.
    class Suspend {
    public:
        Suspend();
        ~Suspend();
        Suspend(const Suspend &) = delete;
        Suspend &operator=(const Suspend &) = delete;

    private:
        bool m_counted;
    };

private:
    bool m_counted;
};
