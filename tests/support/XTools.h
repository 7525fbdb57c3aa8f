#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

// The X tools a real-window test drives the window manager and the pointer with.

inline QString windowId(const QWidget *window)
{
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

// Runs an X tool to its end; false when it failed.
inline bool xtool(const QStringList &command)
{
    return QProcess::execute(command.first(), command.mid(1)) == 0;
}

// Moves the real pointer to `point` of `widget` and clicks `button` there.
inline bool clickAt(const QWidget *widget, QPoint point, int button)
{
    const QWidget *window = widget->window();
    const QPoint inWindow = widget->mapTo(window, point);
    return xtool({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
                  QStringLiteral("--window"), windowId(window), QString::number(inWindow.x()),
                  QString::number(inWindow.y()), QStringLiteral("click"), QString::number(button)});
}
