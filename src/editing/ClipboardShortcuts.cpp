#include "editing/ClipboardShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>

#include "controls/FilterRow.h"

ClipboardShortcuts::ClipboardShortcuts(QWidget *window, QAction *cut, QAction *copy, QAction *paste)
    : QObject(window), m_window(window), m_cut(cut), m_copy(copy), m_paste(paste)
{
    qApp->installEventFilter(this);
}

bool ClipboardShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // A filter box's clipboard keys act on its own text, not on a cell.
    if (!widget || qobject_cast<FilterBox *>(widget))
        return false;
    QWidget *window = widget->window();
    // The main window's toolbars float in dock widgets of their own.
    const bool ours = window == m_window || (qobject_cast<QDockWidget *>(window) && window->parentWidget() == m_window);
    if (!ours)
        return false;

    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    QAction *item = nullptr;
    switch (key->key()) {
    case Qt::Key_X: item = m_cut; break;
    case Qt::Key_C: item = m_copy; break;
    case Qt::Key_V: item = m_paste; break;
    default: return false;
    }

    if (type == QEvent::ShortcutOverride) {
        // Claim the key so Qt's shortcut map does not run the item as well;
        // the key press that follows comes back here.
        event->accept();
        return true;
    }
    if (!key->isAutoRepeat() && item->isEnabled())
        item->trigger();
    return true;
}
