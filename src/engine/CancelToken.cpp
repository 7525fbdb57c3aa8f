/*
 * Carries a cancel request to the thread doing the work: cancel() sets the flag and fires the
 * current interrupt, and the work stops at its next check() or breathe(). Scopes nest per thread,
 * and only the outermost is shown to the presenter.
 */
#include "engine/CancelToken.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>

#include "platform/Exceptions.h"

namespace {

thread_local CancelToken *currentToken = nullptr;
CancelToken::Presenter *presenter = nullptr;

} // namespace

void CancelToken::cancel()
{
    // Copied under the lock but called outside it, so an interrupt that reaches setInterrupt()
    // can't deadlock on the mutex.
    std::function<void()> interrupt;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        interrupt = m_interrupt;
    }
    if (interrupt)
        interrupt();
}

void CancelToken::check() const
{
    if (cancelled())
        throw EAbort();
}

void CancelToken::setInterrupt(std::function<void()> interrupt)
{
    bool interruptNow = false;
    {
        std::lock_guard lock(m_mutex);
        m_interrupt = std::move(interrupt);
        interruptNow = m_cancelled && m_interrupt;
    }
    // A cancel that came just before the statement started still stops it.
    if (interruptNow)
        m_interrupt();
}

void CancelToken::report(const QString &text)
{
    m_progress = text;
    if (onProgress)
        onProgress(text);
}

void CancelToken::breathe()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Calls 5 ms apart process events about every fourth time, yet each one still checks for a
    // cancel.
    if (now - m_lastBreath >= 20) {
        m_lastBreath = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    check();
}

CancelToken *CancelToken::current()
{
    return currentToken;
}

void CancelToken::setPresenter(Presenter *value)
{
    presenter = value;
}

CancelToken::Scope::Scope(CancelToken &token) : m_token(token), m_outer(currentToken)
{
    currentToken = &token;
    if (!m_outer && presenter)
        presenter->begin(token);
}

CancelToken::Scope::~Scope()
{
    if (!m_outer && presenter)
        presenter->end(m_token);
    currentToken = m_outer;
}
