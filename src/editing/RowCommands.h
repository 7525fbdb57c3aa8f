#pragma once

#include <QObject>
#include <QVector>

class DBGrid;
class QAction;
class QMimeData;
class Table;

// The grid's row commands. "行をコピー" puts the current row on the clipboard
// whole, as tab-separated text under a line of column titles and as an HTML
// table at once, so a spreadsheet pastes it into cells. "NULL にする" sets the
// current cell NULL (the row then posts like any edit); it is disabled where
// the column cannot hold NULL (NOT NULL, key) or cannot be written. The window
// hands the table and grid, which outlive the commands.
class RowCommands : public QObject {
    Q_OBJECT
public:
    RowCommands(Table *table, DBGrid *grid, QObject *parent = nullptr);

    QAction *copyRowAction() const { return m_copyRow; }
    QAction *setNullAction() const { return m_setNull; }

    void CopyRow();
    void SetNull();
    // Enables the two actions for the current table and cell.
    void updateActions();

    // The current row as the clipboard gets it.
    QMimeData *rowData() const;
    // The grid's field columns in the order it shows them (after the user
    // dragged them), hidden ones left out.
    static QVector<int> shownColumns(const DBGrid &grid);

private:
    Table *const m_table;
    DBGrid *const m_grid;
    QAction *m_copyRow;
    QAction *m_setNull;
};
