#include "platform/Application.h"

#include "platform/Exceptions.h"
#include "platform/ModalSeam.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

namespace {
const char *const kHintProperty = "quorvelHint";
}

Application &Application::instance()
{
    static Application *app = new Application; // lives for the process, like the platform's
    return *app;
}

void Application::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    if (OnHint)
        OnHint();
}

QString Application::messageWithFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

static QString messageOf(const std::exception &error)
{
    if (auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message();
    return QString::fromUtf8(error.what());
}

void Application::HandleException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    ModalSeam::MessageBoxRequest request;
    request.caption = m_title;
    request.text = messageWithFullStop(messageOf(error));
    request.icon = ModalSeam::Icon::Error;
    request.buttons << QStringLiteral("OK");
    request.escapeButton = 0; // Esc and the close button dismiss it too
    ModalSeam::messageBox(request);
}

void Application::deferException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    const QString message = messageOf(error);
    if (m_pendingErrors.contains(message))
        return; // the same failure, repeated while painting, is shown once
    m_pendingErrors.append(message);
    QTimer::singleShot(0, this, [this, message] {
        m_pendingErrors.removeOne(message);
        HandleException(Exception(message));
    });
}

QString Application::longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString Application::shortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

void Application::setWidgetHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(kHintProperty, hint);
    widget->setToolTip(shortHint(hint));
    // A picture-only button has no text for a screen reader to say: it reads the hint.
    widget->setAccessibleName(shortHint(hint));
    widget->setAccessibleDescription(longHint(hint));
}

void Application::setActionHint(QAction *action, const QString &hint)
{
    action->setProperty(kHintProperty, hint);
}

void Application::trackMenu(QMenu *menu)
{
    connect(menu, &QMenu::hovered, this, [this](QAction *action) {
        setHint(action->isSeparator() ? QString() : longHint(action->property(kHintProperty).toString()));
    });
    // An opened menu shows its title's hint until an item is highlighted.
    // Moving to the next title may open the new menu before the old one hides,
    // so only the last menu to close empties the status bar.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        ++m_openMenus;
        setHint(longHint(menu->menuAction()->property(kHintProperty).toString()));
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_openMenus = qMax(0, m_openMenus - 1);
        if (m_openMenus == 0)
            setHint(QString());
    });
}

void Application::trackMenuBar(QMenuBar *bar)
{
    connect(bar, &QMenuBar::hovered, this, [this](QAction *action) {
        setHint(longHint(action->property(kHintProperty).toString()));
    });
}

void Application::installHintTracking()
{
    if (m_trackingInstalled || !qApp)
        return;
    m_trackingInstalled = true;
    qApp->installEventFilter(this);
}

int Application::Run()
{
    const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_running = true;
    const int code = QApplication::exec();
    m_running = false;
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    return code;
}

void Application::Terminate()
{
    if (m_running)
        QCoreApplication::exit(0);
}

void Application::updateHintFromPointer()
{
    if (m_openMenus > 0)
        return; // the highlighted menu item owns the hint
    QWidget *w = QApplication::widgetAt(QCursor::pos());
    QString hint;
    if (auto *bar = qobject_cast<QMenuBar *>(w)) {
        // A menu title under the pointer is highlighted and shows its hint.
        if (QAction *title = bar->actionAt(bar->mapFromGlobal(QCursor::pos())))
            hint = longHint(title->property(kHintProperty).toString());
        setHint(hint);
        return;
    }
    for (; w; w = w->parentWidget()) {
        const QVariant value = w->property(kHintProperty);
        if (value.isValid()) {
            hint = longHint(value.toString());
            break;
        }
    }
    setHint(hint);
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        if (watched->isWidgetType())
            updateHintFromPointer();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
