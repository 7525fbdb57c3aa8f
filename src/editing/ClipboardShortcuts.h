#pragma once

#include <QObject>

class QAction;
class QWidget;

// Ctrl+X, Ctrl+C and Ctrl+V belong to the Edit menu whichever control of the
// main window (or of one of its floating toolbars) has the focus: an enabled
// item runs its command, a disabled one swallows the key, and the focused
// control never sees it. Qt would let a line edit claim these keys first and
// let them through past a disabled action, so the routing is done here. The
// grid's filter boxes are the exception: there the keys edit the box. The
// filter is a child of `window` and lives as long as it.
class ClipboardShortcuts : public QObject {
    Q_OBJECT
public:
    ClipboardShortcuts(QWidget *window, QAction *cut, QAction *copy, QAction *paste);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *const m_window;
    QAction *const m_cut;
    QAction *const m_copy;
    QAction *const m_paste;
};
