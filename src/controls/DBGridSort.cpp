/*
 * Sorts the grid's table by a column, keeps the arrow in the titles in step with it, and asks for
 * the context menu. The table owns the sort and the header mirrors it: sortByTitle and
 * sortByColumn both end in showSortIndicator, which reads the column and direction back from the
 * table. A sort that does not happen therefore puts the arrow back too.
 */
#include "controls/DBGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QSignalBlocker>

#include "controls/GridModel.h"
#include "data/Table.h"
#include "platform/Application.h"

void DBGrid::sortByTitle(int section, Qt::SortOrder order)
{
    // The indicator shows what the table does, whatever happens below.
    struct Show {
        DBGrid *grid;
        // A destructor, so that it also runs when an exception leaves sortByColumn.
        ~Show() { grid->showSortIndicator(); }
    } show{this};
    sortByColumn(section, order == Qt::DescendingOrder);
}

void DBGrid::sortByColumn(int column, bool descending)
{
    Table *table = activeTable();
    // A negative column is not put to CanSort but goes on to setSort as it is.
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
    // Unblocked, the header would announce the new arrow as if the user had asked for another
    // sort.
    const QSignalBlocker quiet(titles);
    titles->setSortIndicator(column, order);
}

void DBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    QPoint where = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex cell = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        // Starts true so that a click beside the cells still opens the menu; over a cell it
        // becomes true again only after both calls have returned.
        bool moved = true;
        if (cell.isValid()) {
            moved = false;
            Application::instance().guard([&] {
                goToRow(cell.row());
                setSelectedIndex(cell.column());
                moved = true;
            });
        }
        if (!moved)
            return; // a refused post: the box has shown it
    } else {
        where = currentCellCentre();
    }
    Q_EMIT menuRequested(where);
}

QPoint DBGrid::currentCellCentre() const
{
    // Without a current cell the rectangle is invalid and the menu opens at the viewport's top
    // left corner.
    const QRect cell = visualRect(currentIndex());
    return viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0));
}
