#pragma once

#include <memory>

class CsvCommands;
class DBGrid;
class GridMenu;
class QWidget;
class RowCommands;
class Table;

// The commands that move whole rows in and out of the open table: a row to
// the clipboard, NULL into a cell, CSV export and import. Owned by the window,
// handed the table, the grid and the parent of its dialogs.
class TransferCommands {
public:
    TransferCommands(Table *table, DBGrid *grid, QWidget *dialogParent);
    ~TransferCommands();

    RowCommands &rows() const { return *m_rows; }
    CsvCommands &csv() const { return *m_csv; }

    // Adds the items below the grid menu's own: separator, 行をコピー,
    // NULL にする, separator, CSV に書き出す..., CSV から読み込む..., each
    // enabled for the current table and cell when the menu shows.
    void addTo(GridMenu &menu) const;
    void updateActions() const;

private:
    std::unique_ptr<RowCommands> m_rows;
    std::unique_ptr<CsvCommands> m_csv;
};
