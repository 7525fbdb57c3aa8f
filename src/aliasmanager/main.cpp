#include "aliasmanager/AliasManagerWindow.h"
#include "engine/AliasRegistry.h"
#include "platform/Application.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/FontSubstitution.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApp(argc, argv);
    // The launcher entry's id, so desktops match the window to its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.QuorvelAliases"));
    installFontSubstitutions();
    installQtTranslations();
    Application &app = Application::instance();
    app.setTitle(QString::fromUtf8("Quorvel エリアス設定"));

    std::unique_ptr<AliasManagerWindow> window;
    try {
        window = std::make_unique<AliasManagerWindow>(AliasRegistry::defaultAliasFile());
    } catch (const Exception &error) {
        ReportError(error);
        return 1;
    }
    window->show();
    // Ends when the window closes; the window's destructor waits for any
    // connection test still running.
    return QApplication::exec();
}
