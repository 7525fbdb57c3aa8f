#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

// Shows that "nothing more happens": handles every event queued so far, then
// those they queue in turn, for a few rounds, instead of waiting on a clock.
inline void drainEventQueue(int rounds = 4)
{
    for (int i = 0; i < rounds; ++i) {
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
