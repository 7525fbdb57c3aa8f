#include "engine/LongQuery.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

struct LongLoop::Private {
    QEventLoop loop;
    std::atomic<bool> woken{false};
};

LongLoop::LongLoop() : d(new Private) {}

LongLoop::~LongLoop()
{
    delete d;
}

void LongLoop::waitUntil(const std::function<bool()> &done)
{
    // A slow timer besides the wakes: a wake that came between the check and
    // exec() is caught on the next tick at the latest.
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &d->loop, &QEventLoop::quit);
    tick.start();
    while (!done()) {
        if (d->woken.exchange(false))
            continue;
        d->loop.exec();
    }
}

void LongLoop::wake()
{
    d->woken = true;
    QMetaObject::invokeMethod(&d->loop, &QEventLoop::quit, Qt::QueuedConnection);
}
