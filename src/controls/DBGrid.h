#pragma once

#include <QPointer>
#include <QTableView>

#include "data/Table.h"

class DataLink;
class DataSource;
class Field;
class FilterRow;
struct FindRequest;
class GridDelegate;
class GridModel;
class GridScrollBar;
class IndicatorHeader;
class QLineEdit;
class TitleHeader;

// Data-aware grid over a DataSource's table: one column per field titled with
// its DisplayLabel, an indicator column, in-place editing with the editor
// always open on the current cell while the grid has the focus.
//
// The view never owns a row: its model is the table's row window, sized to
// the rows that fit, and the table's cursor is the grid's current row. Every
// move the user makes (keys, mouse, wheel, scroll bar) is carried out on the
// table; the grid then shows wherever the table stands, whatever moved it.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    DataSource *dataSource() const;
    void setDataSource(DataSource *source);
    // The field of the column holding the current cell; nullptr when none.
    Field *SelectedField() const;
    // Field index of the current column. Moving it writes the typed text of
    // the cell being left first; a refusal propagates.
    int SelectedIndex() const { return m_column; }
    void setSelectedIndex(int column);
    // Rows that fit in the grid: the size of the window it asks the table for.
    int VisibleRowCount() const;
    // Writes the cell editor's typed text into its field; a refusal propagates.
    void UpdateData();

    // The open cell editor, if any.
    QLineEdit *cellEditor() const;

    // Sorts the table by a column (-1: key order), as a click on its title
    // does; a column that does not sort is left as it is.
    void sortByColumn(int column, bool descending);

    // --- The filter row: a box under each title ---------------------------------
    // Hidden until asked for. Shown, the current column's box takes the
    // focus; hidden while a box had it, the grid takes it back.
    bool filterRowShown() const;
    void setFilterRowShown(bool shown);
    // The box under a column's title (also while the row is hidden).
    QLineEdit *filterBox(int column) const;
    // Filters the view by every box that holds a condition, as Enter in a
    // box does. A refusal (a value that does not convert) propagates, the
    // boxes keeping their texts and the view the filter it had.
    void applyFilter();
    // Empties a box, as Esc in it does; if the filter in force used it, the
    // view is filtered again by the rest of that filter.
    void clearFilterBox(int column);
    // Every box emptied and every row shown again.
    void clearFilter();

    // Moves to the next (or previous) row from the current one that matches;
    // with a column, that column's cell becomes current. False when no row
    // matched: the current row stays.
    bool findRow(const FindRequest &request, bool forward);

    // The titles read again after the table's fields got other titles.
    void refreshTitles();

Q_SIGNALS:
    // The user asks for the grid's menu: the right button on a cell or a
    // title (which first makes that cell, or that column, current), the Menu
    // key or Shift+F10. `globalPos`: where the menu goes.
    void menuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyboardSearch(const QString &) override {}
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Table *activeTable() const;
    bool hasFocusWithin() const;
    bool focusInFilterRow() const;
    void syncFromTable();
    bool applyBufferCount(Table *table);
    void showScrollPosition(Table *table);
    void setCurrentCell(int row, int column);
    void ensureEditor();
    void closeCellEditor();
    void reloadEditor();
    void onTextEdited();
    void onFocusChanged(QWidget *old, QWidget *now);
    void applyFontMetrics();
    void applyHeaderPalette();
    void resetColumnWidths();
    void sortByTitle(int section, Qt::SortOrder order);
    // The middle of the current cell, for a menu asked for by key.
    QPoint currentCellCentre() const;
    // The titles' sort indicator as the table is sorted.
    void showSortIndicator();
    // A typed cell written and an untouched new row dropped, before the
    // view is read again.
    void settleRow();
    void filterBy(const QStringList &conditions);

    // Key handling shared by the grid and its cell editor; true when consumed.
    bool handleKey(QKeyEvent *event, bool fromEditor);
    void moveRows(int distance);
    void nextRow();
    void priorRow();
    void tabTo(bool forward);
    void goToRow(int row);
    void escape();
    void insertRow();
    void deleteRow();
    // An attempt to change a table that cannot be: says why, once a table,
    // when the table has a reason to give. True when it was refused.
    bool refusedReadOnly();
    int visualNeighbour(int column, int step) const;
    bool insertUntouched() const;

    GridModel *m_model;
    GridDelegate *m_delegate;
    TitleHeader *m_titles;
    IndicatorHeader *m_indicator;
    GridScrollBar *m_scrollBar;
    DataLink *m_link;
    QPointer<QLineEdit> m_editor;
    int m_column = 0;
    QPointer<Table> m_sizedTable;
    int m_requestedRows = 0;
    bool m_keepEditorText = false;
    bool m_suppressEditor = false;
    bool m_leaving = false;
    QString m_toldReadOnly; // "database/table" whose refusal was shown
};
