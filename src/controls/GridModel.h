#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "data/DataSource.h"
class Field;
class Table;

// The rows a grid shows: the table's row window, never a copy of the table.
// Model row r is row r of the window; the window follows the table's cursor,
// so the model re-reads itself on every signal of the table. An open table
// without rows still shows one blank row, where typing starts the first row.
//
// No exception leaves a call that Qt makes. A failure to read (Qt asks while
// painting) is handed to Application::deferException (shown once) and the
// cell shows nothing; a refused write through setData shows the default error
// box at once, as writeCell's error does in an event handler.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Indicator { NoIndicator, CurrentRow, EditRow, InsertRow };
    // Vertical header role giving the Indicator of a row.
    static constexpr int IndicatorRole = Qt::UserRole + 1;
    // Horizontal header role: true while the view is filtered by that column.
    static constexpr int FilteredRole = Qt::UserRole + 2;

    explicit GridModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    // Re-reads the window after a change the table does not signal (its size).
    void reread();
    DataSource *dataSource() const { return m_source; }
    // The table while it is open, else nullptr.
    Table *activeTable() const;
    Field *field(int column) const;
    // Model row of the table's current row; -1 while closed.
    int currentRow() const;

    // False for a cell of the current row whose field cannot take text
    // (binary, generated): its editor begins no edit.
    bool cellTakesText(int row, int column) const;
    // Moves the table to that row, then writes the text through the field's
    // writeText; errors propagate to the calling event handler, leaving what
    // the steps before the failing one did.
    void writeCell(int row, int column, const QString &text);
    // The same up to the edit, as the first change typed into a cell does.
    void beginCellEdit(int row, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::EditRole gives the text a cell editor starts from: the whole value
    // on the current row (a cell shows only the first line of a long one),
    // but a binary value's preview.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // Emitted after every re-read; the current row may have moved.
    void windowChanged();

private:
    void reload();
    int tableRows() const;
    int tableColumns() const;
    Field *moveTo(int row, int column);
    QString valueText(int row, int column) const;
    QString wholeText(int row, int column) const;

    QPointer<DataSource> m_source;
    int m_rows = 0;
    int m_columns = 0;
};
