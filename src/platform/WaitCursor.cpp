#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <atomic>

namespace {

int waits = 0;    // WaitCursor objects alive (GUI thread only)
int suspends = 0; // Suspend objects alive (GUI thread only)
std::atomic<bool> shown{false};

void update()
{
    const bool wanted = waits > 0 && suspends == 0;
    if (wanted == shown.load())
        return;
    // Without a GUI application (a console tool) there is no cursor to change.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (wanted)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    }
    shown.store(wanted);
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

WaitCursor::WaitCursor() : m_counted(onGuiThread())
{
    if (!m_counted)
        return;
    ++waits;
    update();
}

WaitCursor::~WaitCursor()
{
    if (!m_counted)
        return;
    --waits;
    update();
}

bool WaitCursor::isShown()
{
    return shown.load();
}

WaitCursor::Suspend::Suspend() : m_counted(onGuiThread())
{
    if (!m_counted)
        return;
    ++suspends;
    update();
}

WaitCursor::Suspend::~Suspend()
{
    if (!m_counted)
        return;
    --suspends;
    update();
}
