/*
 * Undoes a minimise from an event filter: the state change queues a zero-delay timer, whose
 * callback restores the dialog and brings it to the front.
 */
#include "platform/KeepRestored.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class Restorer : public QObject {
public:
    explicit Restorer(QWidget *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::WindowStateChange
            && (m_dialog->windowState() & Qt::WindowMinimized)) {
            // After the window manager has finished minimising, not in the middle of it.
            QTimer::singleShot(0, this, [this] {
                // The dialog may have been closed or restored before the timer fires; without this
                // check show() would reopen a closed one.
                if (!m_dialog->isVisible() || !(m_dialog->windowState() & Qt::WindowMinimized))
                    return;
                m_dialog->setWindowState((m_dialog->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                m_dialog->show();
                m_dialog->raise();
                m_dialog->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget *m_dialog;
};

} // namespace

void keepRestored(QWidget *dialog)
{
    // The dialog is the parent and deletes it.
    new Restorer(dialog);
}
