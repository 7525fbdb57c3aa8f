/*
 * Offers CSV export and import of the open table as two menu actions. Each command checks the
 * table and grid, has the grid store the open cell's text, asks for a file and then for options,
 * and only then starts the transfer through run. Cancelling either dialog ends the command before
 * any transfer starts. run supplies the progress callbacks, through which the work reports its
 * rows and can be cancelled.
 */
#include "editing/CsvCommands.h"

#include <QAction>
#include <QFileDialog>

#include "controls/DBGrid.h"
#include "controls/LongWork.h"
#include "data/Table.h"
#include "data/TableExport.h"
#include "data/TableImport.h"
#include "editing/CsvExportDialog.h"
#include "editing/CsvImportDialog.h"
#include "editing/RowCommands.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/ModalSeam.h"
#include "engine/CancelToken.h"

CsvCommands::CsvCommands(Table *table, DBGrid *grid, QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_table(table), m_grid(grid), m_dialogParent(dialogParent),
      m_export(new QAction(QString::fromUtf8("CSV に書き出す..."), this)),
      m_import(new QAction(QString::fromUtf8("CSV から読み込む..."), this))
{
    m_export->setObjectName(QStringLiteral("ExportCsv_GridMenu"));
    m_import->setObjectName(QStringLiteral("ImportCsv_GridMenu"));
    connect(m_export, &QAction::triggered, this, guarded([this] { ExportCsv(); }));
    connect(m_import, &QAction::triggered, this, guarded([this] { ImportCsv(); }));
    updateActions();
}

void CsvCommands::updateActions()
{
    // The actions keep the state set here until the next call, so this has to run again whenever
    // the table opens or closes, the grid is shown or hidden, or the table becomes writable or
    // read-only.
    const bool open = m_table->Active() && m_grid->isVisible();
    m_export->setEnabled(open);
    m_import->setEnabled(open && m_table->CanModify());
}

QString CsvCommands::chooseFile(bool saving) const
{
    QFileDialog dialog(m_dialogParent);
    dialog.setObjectName(saving ? QStringLiteral("CsvSaveDialog") : QStringLiteral("CsvOpenDialog"));
    dialog.setWindowTitle(saving ? QString::fromUtf8("CSV に書き出す") : QString::fromUtf8("CSV から読み込む"));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({QString::fromUtf8("CSV ファイル (*.csv)"), QString::fromUtf8("テキスト ファイル (*.txt)"),
                           QString::fromUtf8("すべてのファイル (*)")});
    // Qt adds this suffix to a typed name that has none, so "list" is saved as "list.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (saving)
        dialog.selectFile(m_table->TableName() + QStringLiteral(".csv"));
    if (ModalSeam::execDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void CsvCommands::run(const Job &job) const
{
    // A runner that was set replaces the long work entirely, including the progress box and its
    // token.
    if (m_runner) {
        m_runner(job);
        return;
    }
    // The progress box shows the rows done and offers キャンセル.
    LongWork::run([&job](CancelToken &token) {
        // Both callbacks hold the token by reference, so they are valid only while this call runs
        // and the job must not keep them.
        TransferProgress progress;
        progress.step = [&token] { token.breathe(); };
        progress.rows = [&token](qint64 rows) { token.report(QString::fromUtf8("%1 行").arg(rows)); };
        job(progress);
    });
}

void CsvCommands::ExportCsv()
{
    if (!m_table->Active() || !m_grid->isVisible())
        return;
    m_grid->UpdateData(); // the typed text of the open cell belongs to the row
    const QString path = chooseFile(true);
    if (path.isEmpty())
        return;
    CsvExportDialog dialog(m_dialogParent);
    if (ModalSeam::execDialog(dialog) != QDialog::Accepted)
        return;
    CsvExportOptions options;
    options.format = dialog.format();
    options.titles = dialog.titles();
    // The columns are taken from the grid after the dialog is accepted, so the export follows what
    // the grid shows at that moment.
    options.columns = RowCommands::shownColumns(*m_grid);
    // The job refers to local variables of this method, so a runner has to finish it before
    // returning and must not store it for later.
    run([&](const TransferProgress &progress) { TableExport::write(*m_table, path, options, progress); });
}

void CsvCommands::ImportCsv()
{
    if (!m_table->Active() || !m_grid->isVisible())
        return;
    // A table that cannot take rows says so before any file is chosen.
    if (!m_table->CanModify())
        throw EDatabaseError(m_table->objectName() + QString::fromUtf8(": 書き込み禁止のデータは変更できません"));
    m_grid->UpdateData();
    const QString path = chooseFile(false);
    if (path.isEmpty())
        return;
    // The file is chosen first because this dialog is built on its path as well as on the table.
    CsvImportDialog dialog(*m_table, path, m_dialogParent);
    if (ModalSeam::execDialog(dialog) != QDialog::Accepted)
        return;
    const CsvImportOptions options = dialog.options();
    run([&](const TransferProgress &progress) { TableImport::read(*m_table, path, options, progress); });
}
