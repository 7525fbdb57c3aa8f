#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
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

} // namespace

WaitCursor::WaitCursor()
{
    ++waits;
    update();
}

WaitCursor::~WaitCursor()
{
    --waits;
    update();
}

bool WaitCursor::isShown()
{
    return shown.load();
}

WaitCursor::Suspend::Suspend()
{
    ++suspends;
    update();
}

WaitCursor::Suspend::~Suspend()
{
    --suspends;
    update();
}
