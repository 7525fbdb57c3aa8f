#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>

class QTreeWidget;
class QWidget;

// Raises the tree's click activation once for each left-button click on a node,
// after the change activation that the press caused.
//
// Qt reports a click on the release. When the change run shows a modal box
// (the pending-changes question, a login, an error), the box takes that release
// and Qt never reports the click; the relay then runs the click activation
// itself, queued right after the press has been handled.
class TreeClickRelay : public QObject {
    Q_OBJECT
public:
    TreeClickRelay(QTreeWidget *tree, std::function<void()> onClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Press { None, Pending, RunByRelay };

    void pressed(const QModelIndex &index);
    void clicked(const QModelIndex &index);
    void runQueued(quint64 serial);

    // Compared by address only: the filter still sees the window's events while
    // the tree is being destroyed, when no member of the tree may be called.
    QPointer<QWidget> m_viewport;
    std::function<void()> m_onClick;
    Press m_press = Press::None;
    quint64 m_serial = 0;
    bool m_leftPress = false;
    bool m_blockedDuringPress = false;
};
