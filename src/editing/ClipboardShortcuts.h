#pragma once

#include <QObject>

class TMainForm;

// Ctrl+X, Ctrl+C and Ctrl+V belong to the Edit menu whichever control of the
// main window (or of one of its floating toolbars) has the focus: an enabled
// item runs its command, a disabled one swallows the key, and the focused
// control never sees it. Qt would let a line edit claim these keys first and
// let them through past a disabled action, so the routing is done here.
class ClipboardShortcuts : public QObject {
    Q_OBJECT
public:
    explicit ClipboardShortcuts(TMainForm *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainForm *m_form;
};
