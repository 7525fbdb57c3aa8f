#include "browser/TreeClickRelay.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

TreeClickRelay::TreeClickRelay(QTreeWidget *tree, std::function<void()> onClick)
    : QObject(tree), m_viewport(tree->viewport()), m_onClick(std::move(onClick))
{
    tree->viewport()->installEventFilter(this);
    tree->window()->installEventFilter(this);
    connect(tree, &QAbstractItemView::pressed, this, &TreeClickRelay::pressed);
    connect(tree, &QAbstractItemView::clicked, this, &TreeClickRelay::clicked);
}

bool TreeClickRelay::eventFilter(QObject *watched, QEvent *event)
{
    // Only the left button and the keyboard select a node: Qt moves the
    // current node on any button, which would open what was right-clicked.
    const QEvent::Type type = event->type();
    if (watched == m_viewport
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return true;
    if (type == QEvent::MouseButtonPress && watched == m_viewport) {
        m_leftPress = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        m_blockedDuringPress = false;
        m_press = Press::None;
    } else if (event->type() == QEvent::WindowBlocked) {
        // A modal box opened while the window was handling the press.
        m_blockedDuringPress = true;
    }
    return false;
}

// Emitted by the view once the press has moved the selection (and the change
// run has finished, modal boxes included).
void TreeClickRelay::pressed(const QModelIndex &)
{
    if (!m_leftPress)
        return;
    m_press = Press::Pending;
    const quint64 serial = ++m_serial;
    const bool releaseLost = m_blockedDuringPress || !(QGuiApplication::mouseButtons() & Qt::LeftButton);
    if (releaseLost)
        QTimer::singleShot(0, this, [this, serial] { runQueued(serial); });
}

void TreeClickRelay::runQueued(quint64 serial)
{
    if (serial != m_serial || m_press != Press::Pending)
        return; // the release came after all, or a newer press took over
    m_press = Press::RunByRelay;
    m_onClick();
}

void TreeClickRelay::clicked(const QModelIndex &)
{
    if (m_press == Press::RunByRelay) {
        m_press = Press::None;
        return; // this press has had its click run already
    }
    m_press = Press::None;
    m_onClick();
}
