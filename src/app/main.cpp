#include "about/TAboutBox.h"
#include "app/FileArguments.h"
#include "app/FileHandoff.h"
#include "app/TMainForm.h"
#include "platform/Application.h"
#include "platform/Cp932Check.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/ExecutableFolder.h"
#include "platform/FontSubstitution.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QTimer>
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
    // Files for a window already running on the same files folder go to it.
    const QStringList files = fileArguments(QCoreApplication::arguments());
    if (!files.isEmpty() && FileHandoff::handOver(ExecutableFolder(), files))
        return 0;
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
    TMainForm *form = mainForm.get();
    const FileHandoff handoff(ExecutableFolder(), [form](const QStringList &paths) {
        Application::instance().guard([form, &paths] {
            form->ShowInFront();
            form->OpenFiles(paths);
        });
    });
    mainForm->show();
    if (!files.isEmpty())
        QTimer::singleShot(0, form, [form, &files] {
            Application::instance().guard([form, &files] { form->OpenFiles(files); });
        });
    return app.Run();
}
