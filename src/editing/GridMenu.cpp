/*
 * Builds the grid's context menu and passes its items on to the grid and its table. Sort, filter
 * and refresh are handled here, while the find items come from FindCommands and are only listed in
 * the menu. The items' state is not tracked continuously: update() works it out from the grid and
 * table just before the menu shows. Since keys can trigger an action without the menu opening, an
 * action cannot count on a recent update().
 */
#include "editing/GridMenu.h"

#include <QAction>
#include <QMenu>

#include "controls/DBGrid.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "editing/FindCommands.h"
#include "platform/Application.h"

namespace {

QAction *item(QMenu *menu, const char *caption)
{
    return menu->addAction(QString::fromUtf8(caption));
}

// The grid (its cell editor and filter row too) hears the item's key, shown or not.
void gridKey(DBGrid *grid, QAction *action, const QKeySequence &key)
{
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(action);
}

} // namespace

// Items appear in the order they are created. The three sort items come from the initializers,
// ahead of everything in the body, and m_menu must stay declared before them because item()
// already uses it there.
GridMenu::GridMenu(DBGrid *grid)
    : QObject(grid), m_grid(grid), m_menu(new QMenu(grid)), m_sortAscending(item(m_menu, "昇順で並べ替え")),
      m_sortDescending(item(m_menu, "降順で並べ替え")), m_clearSort(item(m_menu, "並べ替えを解除")),
      m_find(new FindCommands(grid))
{
    m_menu->setObjectName(QStringLiteral("GridMenu"));
    m_menu->addSeparator();
    m_showFilterRow = item(m_menu, "絞り込み行を表示");
    m_showFilterRow->setCheckable(true);
    gridKey(grid, m_showFilterRow, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_clearFilter = item(m_menu, "絞り込みを解除");
    m_menu->addSeparator();
    m_menu->addActions({m_find->findAction(), m_find->nextAction(), m_find->previousAction()});
    m_menu->addSeparator();
    m_refresh = item(m_menu, "最新の情報に更新");
    gridKey(grid, m_refresh, QKeySequence(Qt::Key_F5));

    // Takes the work by copy, because the connections run it long after this constructor has
    // returned.
    auto guarded = [](auto work) { return [work] { Application::instance().guard(work); }; };
    // The column is looked up when the item is triggered, so the sort follows the current cell.
    connect(m_sortAscending, &QAction::triggered, this, guarded([this] {
                m_grid->sortByColumn(m_grid->SelectedIndex(), false);
            }));
    connect(m_sortDescending, &QAction::triggered, this, guarded([this] {
                m_grid->sortByColumn(m_grid->SelectedIndex(), true);
            }));
    connect(m_clearSort, &QAction::triggered, this, guarded([this] { m_grid->sortByColumn(-1, false); }));
    // Uses triggered, not toggled: setChecked() here and in update() emits only toggled, so
    // correcting the mark does not call the grid again.
    connect(m_showFilterRow, &QAction::triggered, this, [this](bool shown) {
        Application::instance().guard([&] { m_grid->setFilterRowShown(shown); });
        // The action has flipped its mark before this runs. Reading the state back keeps the mark
        // right if the grid did not change its filter row.
        m_showFilterRow->setChecked(m_grid->filterRowShown());
    });
    connect(m_clearFilter, &QAction::triggered, this, guarded([this] { m_grid->clearFilter(); }));
    connect(m_refresh, &QAction::triggered, this, guarded([this] {
                // F5 gets here without the menu, so a missing source, a missing table and a closed
                // table are all ruled out on the spot.
                if (Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr) {
                    if (table->Active()) {
                        m_grid->UpdateData();
                        table->Refresh();
                    }
                }
            }));
    // menu() hands the menu out, so it can also be shown without popup(); this signal covers that
    // way.
    connect(m_menu, &QMenu::aboutToShow, this, &GridMenu::update);
    connect(grid, &DBGrid::menuRequested, this, &GridMenu::popup);
}

GridMenu::~GridMenu() = default;

// The menu does not take ownership of the actions. Whoever made them keeps them alive, and one
// that is deleted disappears from the menu.
void GridMenu::addSection(const QList<QAction *> &actions)
{
    m_menu->addSeparator();
    m_menu->addActions(actions);
}

// The tests on the table follow `active` in each condition, so a null or closed table is never
// asked. A sort field below 0 means there is no sort to clear.
void GridMenu::update()
{
    Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr;
    const bool active = table && table->Active();
    const bool sortable = active && table->CanSort(m_grid->SelectedIndex());
    m_sortAscending->setEnabled(sortable);
    m_sortDescending->setEnabled(sortable);
    m_clearSort->setEnabled(active && table->sortField() >= 0);
    m_showFilterRow->setChecked(m_grid->filterRowShown());
    m_clearFilter->setEnabled(active && table->isFiltered());
    m_find->updateActions();
    m_refresh->setEnabled(active);
}

void GridMenu::popup(const QPoint &globalPos)
{
    update();
    m_menu->popup(globalPos);
}
