// Start-up and close of the main window, and the status-bar hints.
#include "app/TMainForm.h"
#include "data/Table.h"
#include "editing/TableEditor.h"
#include "platform/Application.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/ExecutableFolder.h"
#include "platform/WaitCursor.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QStatusBar>

void TMainForm::FormCreate()
{
    LoadWindowSettings(QStringLiteral("MainForm"), *this);
    Application::instance().OnHint = [this] { DisplayHint(); };
    m_tableEditor->clearTableState(); // CurrentDatabaseIndex -1, TableModified false
    BuildAliasTree(); // guards itself with its own error box
}

void TMainForm::ShowInFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TMainForm::DisplayHint()
{
    StatusBar1->showMessage(Application::instance().Hint());
}

void TMainForm::Exit_FileMenuClick()
{
    close();
}

void TMainForm::FormClose()
{
    // A settings file that cannot be written must not trap the user in the
    // window: report it and still close the table (with its question) and
    // drop the name map, so no posted row is lost to a killed process.
    try {
        SaveWindowSettings(QStringLiteral("MainForm"), *this);
    } catch (const Exception &error) {
        ReportError(error);
    }
    const WaitCursor wait;
    Table1->Close(); // a refused commit or rollback propagates: the window stays open
    QFile::remove(ExecutableFolder() + QStringLiteral("Temp_Table.dat"));
    ClearMappedNames();
}
