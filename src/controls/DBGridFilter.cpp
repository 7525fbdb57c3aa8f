// The filter row under the titles and finding rows: what the grid asks of
// the table for them.
#include "controls/DBGrid.h"

#include "controls/FilterRow.h"
#include "controls/GridModel.h"
#include "controls/TitleHeader.h"
#include "data/Table.h"
#include "engine/FindRequest.h"

#include <QHeaderView>

// Carries the texts of the boxes under the titles to the table as a list of conditions by field,
// and moves the table's cursor to a matching row. Applying a filter and clearing one go through
// filterBy, which settles the row being edited before the table gets the new list. If a typed
// value is refused there, the exception leaves before setFilter or Find is reached.
bool DBGrid::filterRowShown() const
{
    return m_titles->filterRowShown();
}

void DBGrid::setFilterRowShown(bool shown)
{
    if (shown == filterRowShown())
        return;
    // Asked before the row is hidden, because a hidden box loses the focus and the answer would
    // then be no.
    const bool hadFocus = focusInFilterRow();
    m_titles->setFilterRowShown(shown);
    updateGeometries(); // the titles are taller or shorter now
    if (shown) {
        if (QLineEdit *box = filterBox(m_column)) {
            box->setFocus(Qt::ShortcutFocusReason);
            box->selectAll();
        }
    } else if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
}

QLineEdit *DBGrid::filterBox(int column) const
{
    return m_titles->filterRow()->box(column);
}

void DBGrid::settleRow()
{
    Table *table = activeTable();
    UpdateData();
    if (table && table->state() == Table::dsInsert && insertUntouched())
        table->Cancel();
}

void DBGrid::filterBy(const QStringList &conditions)
{
    Table *table = activeTable();
    if (!table)
        return;
    // The marks show what the table does, whatever happens below.
    struct Marks {
        QHeaderView *titles;
        ~Marks() { titles->viewport()->update(); }
    } marks{m_titles};
    settleRow();
    table->setFilter(conditions);
}

void DBGrid::applyFilter()
{
    const Table *table = activeTable();
    if (!table)
        return;
    QStringList conditions = m_titles->filterRow()->texts();
    // Texts for 3 boxes over 5 fields would gain two empty conditions here; an empty list is
    // padded in the same way.
    conditions.resize(table->FieldCount());
    filterBy(conditions);
}

void DBGrid::clearFilterBox(int column)
{
    if (QLineEdit *box = filterBox(column))
        box->clear();
    const Table *table = activeTable();
    if (!table || !table->isFieldFiltered(column))
        return;
    // Read from the table, not from the boxes, so text typed in another box but not applied yet
    // stays out.
    QStringList conditions = table->filter();
    conditions.resize(table->FieldCount());
    conditions[column].clear();
    filterBy(conditions);
}

void DBGrid::clearFilter()
{
    FilterRow *row = m_titles->filterRow();
    for (int column = 0; column < row->count(); ++column)
        row->box(column)->clear();
    const Table *table = activeTable();
    if (table && table->isFiltered())
        filterBy(QStringList(table->FieldCount()));
}

bool DBGrid::findRow(const FindRequest &request, bool forward)
{
    Table *table = activeTable();
    if (!table)
        return false;
    settleRow();
    if (!table->Find(request, forward))
        return false;
    // settleRow has written the typed text already, so the column can change without
    // setSelectedIndex; -1 keeps the current column.
    if (request.column >= 0 && request.column < m_model->columnCount() && request.column != m_column) {
        m_column = request.column;
        syncFromTable();
    }
    return true;
}

void DBGrid::refreshTitles()
{
    resetColumnWidths();
    m_titles->viewport()->update();
    m_titles->filterRow()->layoutBoxes();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx)
        m_titles->filterRow()->layoutBoxes(); // the titles moved with the cells
}
