#include "controls/DBGrid.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include "controls/GridModel.h"
#include "data/Table.h"

void DBGrid::sortByTitle(int section, Qt::SortOrder order)
{
    // The indicator shows what the table does, whatever happens below.
    struct Show {
        DBGrid *grid;
        ~Show() { grid->showSortIndicator(); }
    } show{this};
    sortByColumn(section, order == Qt::DescendingOrder);
}

void DBGrid::sortByColumn(int column, bool descending)
{
    Table *table = activeTable();
    if (!table || (column >= 0 && !table->CanSort(column))) {
        showSortIndicator();
        return;
    }
    UpdateData();
    table->setSort(column, descending);
    showSortIndicator();
}

void DBGrid::showSortIndicator()
{
    QHeaderView *titles = horizontalHeader();
    const Table *table = activeTable();
    const int column = table ? table->sortField() : -1;
    const Qt::SortOrder order = table && table->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (titles->sortIndicatorSection() == column && titles->sortIndicatorOrder() == order)
        return;
    const QSignalBlocker quiet(titles);
    titles->setSortIndicator(column, order);
}
