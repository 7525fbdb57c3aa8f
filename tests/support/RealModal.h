#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

// Drives a real modal dialog from inside its own event loop: `action` runs on
// the dialog of type T once it is the active modal widget and on the screen.
// The returned timer ends with the action; the test owns it.
template <class T> QTimer *whenModalShown(QObject *owner, std::function<void(T *)> action)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, action] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        timer->stop();
        action(dialog);
    });
    timer->start();
    return timer;
}

// The request to close a window that the window system makes for the title
// bar's close button.
inline void requestClose(QWidget *window)
{
    window->windowHandle()->close();
}
