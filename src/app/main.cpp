#include "about/TAboutBox.h"
#include "app/TMainForm.h"
#include "platform/Application.h"
#include "platform/Cp932Check.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/FontSubstitution.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    // Window positions exist only under X: on a Wayland session run through
    // XWayland unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApp(argc, argv);
    // The launcher entry's id, so desktops match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
    installFontSubstitutions();
    installQtTranslations(); // without the file Qt's dialogs stay English; the program still runs
    Application &app = Application::instance();
    app.setTitle(QStringLiteral("Quorvel"));
    app.installHintTracking();
    if (const QString fault = Cp932Check::fault(); !fault.isEmpty()) {
        qCritical("%s", qPrintable(fault));
        ReportError(Exception(fault));
        return 1;
    }

    auto mainForm = std::make_unique<TMainForm>();
    auto aboutBox = std::make_unique<TAboutBox>();
    mainForm->show();
    return app.Run();
}
