/*
 * Holds user input back while a token's work runs and shows a ProgressBox once the delay has
 * passed. install() registers one static Presenter, whose begin() pushes a Presentation and whose
 * end() pops the newest, so nested work must end in reverse order. The timer fires and the box
 * reacts only if the work lets the event loop turn.
 */
#include "controls/LongWork.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QPushButton>
#include <memory>
#include <vector>

#include "controls/ProgressBox.h"
#include "engine/CancelToken.h"

namespace {

int boxDelayMs = 300;

// Whether `event` is the user's: input, or a window asked to close.
bool userEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Shows one piece of long work: holds user input off everything but its
// box, and shows the box after the delay.
class Presentation : public QObject {
public:
    explicit Presentation(CancelToken &token) : m_token(token)
    {
        m_timer.setSingleShot(true);
        // The delay is read when the work begins, so setDelayMs does not affect work already being
        // shown.
        m_timer.setInterval(LongWork::delayMs());
        connect(&m_timer, &QTimer::timeout, this, &Presentation::showBox);
        m_timer.start();
        qApp->installEventFilter(this);
        // Text reported before the box exists is not kept here; showBox reads the token's progress
        // when it opens.
        m_token.onProgress = [this](const QString &text) {
            if (m_box)
                m_box->setProgress(text);
        };
    }
    ~Presentation() override
    {
        qApp->removeEventFilter(this);
        // The callback captures this object, so it must be gone before the object is.
        m_token.onProgress = nullptr;
        // The box may have died with its parent window; the QPointer is then null and the delete
        // does nothing.
        delete m_box.data();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!userEvent(event))
            return false;
        if (m_box && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_box || m_box->isAncestorOf(widget))
                return false;
        }
        // Input reaches the box's native window before its widgets, so without this exemption the
        // cancel button would get no clicks.
        if (m_box && watched->isWindowType() && static_cast<QWindow *>(watched) == m_box->windowHandle())
            return false;
        // Ignoring matters for Close: an accepted close event would let the window close.
        event->ignore();
        return true;
    }

private:
    void showBox()
    {
        QWidget *parent = QApplication::activeWindow();
        m_box = new ProgressBox(parent);
        m_box->setProgress(m_token.progress());
        connect(m_box, &ProgressBox::cancelRequested, this, [this] { m_token.cancel(); });
        // A cancel can come before the box opens; the button then starts out disabled.
        if (m_token.cancelled())
            m_box->cancelButton()->setEnabled(false);
        m_box->show();
    }

    CancelToken &m_token;
    QTimer m_timer;
    QPointer<ProgressBox> m_box;
};

class Presenter : public CancelToken::Presenter {
public:
    void begin(CancelToken &token) override { m_shown.push_back(std::make_unique<Presentation>(token)); }
    void end(CancelToken &) override { m_shown.pop_back(); }

private:
    std::vector<std::unique_ptr<Presentation>> m_shown;
};

} // namespace

int LongWork::delayMs()
{
    return boxDelayMs;
}

void LongWork::setDelayMs(int ms)
{
    boxDelayMs = ms;
}

void LongWork::install()
{
    static Presenter presenter;
    CancelToken::setPresenter(&presenter);
}

void LongWork::run(const std::function<void(CancelToken &token)> &job)
{
    CancelToken token;
    const CancelToken::Scope scope(token);
    job(token);
    // Raises for a cancel the job did not notice, so run() does not return as if the work were
    // complete.
    token.check();
}
