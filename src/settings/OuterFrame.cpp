#include "settings/OuterFrame.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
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
    m_top = outer.top();
    m_left = outer.left();
    m_height = outer.height();
    m_width = outer.width();
    place();
}

void OuterFrame::setTop(int top)
{
    m_top = top;
    place();
}

void OuterFrame::setLeft(int left)
{
    m_left = left;
    place();
}

void OuterFrame::setHeight(int height)
{
    m_height = height;
    place();
}

void OuterFrame::setWidth(int width)
{
    m_width = width;
    place();
}

void OuterFrame::place()
{
    if (!m_window->isVisible())
        m_settling = true;
    m_placedWith = currentMargins();
    const QRect frame = geometry(m_window);
    const QSize client = m_window->size();
    // Stored numbers may be anything an int holds: compute in 64 bits, keep
    // the size within the virtual desktop (Qt would allocate a window of any
    // size asked) and the place within the coordinates Qt can add margins to.
    const QSize desktop = virtualDesktopSize();
    const auto outer = [](std::optional<int> asked, qint64 limit) { return std::clamp<qint64>(*asked, 0, limit); };
    const qint64 width = m_width ? outer(m_width, desktop.width()) - m_placedWith.left() - m_placedWith.right()
                                 : client.width();
    const qint64 height = m_height ? outer(m_height, desktop.height()) - m_placedWith.top() - m_placedWith.bottom()
                                   : client.height();
    m_window->resize(int(std::max<qint64>(0, width)), int(std::max<qint64>(0, height)));
    const auto coordinate = [](qint64 value) {
        return int(std::clamp<qint64>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    };
    const QPoint position(coordinate(m_left.value_or(frame.left())), coordinate(m_top.value_or(frame.top())));
    if (m_window->testAttribute(Qt::WA_WState_Created) && m_window->windowHandle())
        m_window->windowHandle()->setFramePosition(position);
    else
        m_window->move(position); // before creation Qt takes this as the frame's place
}

QSize OuterFrame::virtualDesktopSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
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
                m_top = m_left = m_height = m_width = std::nullopt;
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
