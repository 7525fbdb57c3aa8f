#include "about/TAboutBox.h"
#include "app/TMainForm.h"
#include "platform/Application.h"
#include "platform/FontSubstitution.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    installFontSubstitutions();
    Application &app = Application::instance();
    app.setTitle(QStringLiteral("Quorvel"));
    app.installHintTracking();

    auto mainForm = std::make_unique<TMainForm>();
    auto aboutBox = std::make_unique<TAboutBox>();
    mainForm->show();
    return qtApp.exec();
}
