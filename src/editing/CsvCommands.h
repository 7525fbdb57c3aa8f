#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "data/TransferProgress.h"

class DBGrid;
class QAction;
class QWidget;
class Table;

// "CSV に書き出す..." and "CSV から読み込む..." for the open table: a file
// dialog, the options dialog, then the work itself (TableExport,
// TableImport). An import counts as posted rows (Commit and RollBack follow
// the table's AfterPost). The window hands the table, the grid and the parent
// of the dialogs, which outlive the commands.
class CsvCommands : public QObject {
    Q_OBJECT
public:
    CsvCommands(Table *table, DBGrid *grid, QWidget *dialogParent, QObject *parent = nullptr);

    QAction *exportAction() const { return m_export; }
    QAction *importAction() const { return m_import; }

    void ExportCsv();
    void ImportCsv();
    void updateActions();

    // How the work runs: by default as long work (LongWork::run: the
    // progress box with the rows done and キャンセル). Another runner calls
    // `job` with its own TransferProgress and raises what the job raises.
    using Job = std::function<void(const TransferProgress &)>;
    using Runner = std::function<void(const Job &job)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

private:
    // The file the user picks in a file dialog; empty when cancelled.
    QString chooseFile(bool saving) const;
    void run(const Job &job) const;

    Table *const m_table;
    DBGrid *const m_grid;
    QWidget *const m_dialogParent;
    QAction *m_export;
    QAction *m_import;
    Runner m_runner;
};
