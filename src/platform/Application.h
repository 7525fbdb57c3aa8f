#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class QAction;
class QWidget;
class QMenu;
class QMenuBar;

// The program's application object: title, the status hint, and the default
// error handling. One instance, reached through Application::instance().
class Application : public QObject {
    Q_OBJECT
public:
    static Application &instance();

    QString Title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    QString Hint() const { return m_hint; }
    // Calls OnHint only when the text really changes.
    void setHint(const QString &hint);
    std::function<void()> OnHint;

    // The default error box: caption Title, the message with "." appended when
    // its last character sorts after ".", error icon, one OK button. EAbort is silent.
    void HandleException(const std::exception &error);
    static QString messageWithFullStop(const QString &message);

    // For errors raised where Qt called into our code outside an event handler
    // (painting, constructors): shown once control is back in the event loop.
    void deferException(const std::exception &error);

    // Runs an event handler; no exception ever leaves it into Qt.
    template <class F> void guard(F &&handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception &e) {
            HandleException(e);
        } catch (...) {
            HandleException(std::runtime_error("unknown error"));
        }
    }

    // Hint texts: "short|long". The short part becomes the tooltip; the long
    // part reaches Hint while the pointer is over the widget (also when disabled).
    // They are also the widget's accessible name and description.
    static void setWidgetHint(QWidget *widget, const QString &hint);
    // A menu item's hint, shown whole in the status bar while it is highlighted.
    static void setActionHint(QAction *action, const QString &hint);
    static QString longHint(const QString &hint);
    static QString shortHint(const QString &hint);
    // Menu items show their whole hint while highlighted; closing empties it.
    void trackMenu(QMenu *menu);
    // Menu titles show their hint while highlighted (pointer or keyboard).
    void trackMenuBar(QMenuBar *bar);

    // Starts following the pointer for hints (idempotent).
    void installHintTracking();

    // Runs the message loop until Terminate(); returns its exit code. Qt's own
    // rule, to end the loop once no top-level window is left on the screen, is
    // off meanwhile: the program ends with its main window, whatever else is
    // open, and not before.
    int Run();
    // Ends the message loop after the current event. Does nothing while Run()
    // is not running (tests drive the windows without it).
    void Terminate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Application() = default;
    void updateHintFromPointer();

    QString m_title;
    QString m_hint;
    QStringList m_pendingErrors;
    bool m_trackingInstalled = false;
    bool m_running = false;
    int m_openMenus = 0;
};

// Shorthand used by every handler connection: wrap a lambda in the guard.
template <class F> auto guarded(F handler)
{
    return [handler = std::move(handler)](auto &&...) { Application::instance().guard(handler); };
}
