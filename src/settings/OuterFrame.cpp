#include "settings/OuterFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// How long after showing the window a frame that arrives still re-sizes it.
constexpr int kSettleMs = 2000;
} // namespace

OuterFrame::OuterFrame(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("quorvelOuterFrame"));
    window->installEventFilter(this);
}

OuterFrame &OuterFrame::of(QWidget *window)
{
    if (auto *existing = window->findChild<OuterFrame *>(QStringLiteral("quorvelOuterFrame"),
                                                          Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OuterFrame(window);
}

QRect OuterFrame::geometry(const QWidget *window)
{
    // The native window knows the frame as soon as the window manager has put
    // one around it; the widget learns it only with its next move.
    if (window->testAttribute(Qt::WA_WState_Created) && window->windowHandle())
        return window->windowHandle()->frameGeometry();
    return window->frameGeometry();
}

QMargins OuterFrame::currentMargins() const
{
    if (m_window->testAttribute(Qt::WA_WState_Created) && m_window->windowHandle())
        return m_window->windowHandle()->frameMargins();
    return {};
}

void OuterFrame::setGeometry(const QRect &outer)
{
    m_wanted = outer;
    place();
    if (!m_window->isVisible())
        m_settling = true;
}

void OuterFrame::place()
{
    m_placedWith = currentMargins();
    const QSize client = m_wanted.size().shrunkBy(m_placedWith).expandedTo(QSize(0, 0));
    m_window->resize(client);
    if (m_window->testAttribute(Qt::WA_WState_Created) && m_window->windowHandle())
        m_window->windowHandle()->setFramePosition(m_wanted.topLeft());
    else
        m_window->move(m_wanted.topLeft()); // before creation Qt takes this as the frame's place
}

void OuterFrame::settle()
{
    if (m_settling && currentMargins() != m_placedWith)
        place();
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_settling) {
        switch (event->type()) {
        case QEvent::Show:
            // Window managers frame a window some time after it is mapped, and
            // not every one of them moves it when they do.
            for (int ms : {0, 50, 150, 400, 1000})
                QTimer::singleShot(ms, this, [this] { settle(); });
            QTimer::singleShot(kSettleMs, this, [this] {
                settle();
                m_settling = false;
            });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                QTimer::singleShot(0, this, [this] { settle(); });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
