#include "editing/GridMenu.h"

#include <QAction>
#include <QMenu>

#include "controls/DBGrid.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/Table.h"
#include "platform/Application.h"

namespace {

QAction *item(QMenu *menu, const char *caption)
{
    return menu->addAction(QString::fromUtf8(caption));
}

} // namespace

GridMenu::GridMenu(DBGrid *grid)
    : QObject(grid), m_grid(grid), m_menu(new QMenu(grid)), m_sortAscending(item(m_menu, "昇順で並べ替え")),
      m_sortDescending(item(m_menu, "降順で並べ替え")), m_clearSort(item(m_menu, "並べ替えを解除"))
{
    m_menu->setObjectName(QStringLiteral("GridMenu"));
    m_menu->addSeparator();
    m_refresh = item(m_menu, "最新の情報に更新");
    m_refresh->setShortcut(Qt::Key_F5);
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The grid (and its cell editor) hears the keys, shown or not.
    grid->addAction(m_refresh);

    auto guarded = [](auto work) { return [work] { Application::instance().guard(work); }; };
    connect(m_sortAscending, &QAction::triggered, this, guarded([this] {
                m_grid->sortByColumn(m_grid->SelectedIndex(), false);
            }));
    connect(m_sortDescending, &QAction::triggered, this, guarded([this] {
                m_grid->sortByColumn(m_grid->SelectedIndex(), true);
            }));
    connect(m_clearSort, &QAction::triggered, this, guarded([this] { m_grid->sortByColumn(-1, false); }));
    connect(m_refresh, &QAction::triggered, this, guarded([this] {
                if (Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr) {
                    if (table->Active()) {
                        m_grid->UpdateData();
                        table->Refresh();
                    }
                }
            }));
    connect(m_menu, &QMenu::aboutToShow, this, &GridMenu::update);
    connect(grid, &DBGrid::menuRequested, this, &GridMenu::popup);
}

GridMenu::~GridMenu() = default;

void GridMenu::addSection(const QList<QAction *> &actions)
{
    m_menu->addSeparator();
    m_menu->addActions(actions);
}

void GridMenu::update()
{
    Table *table = m_grid->dataSource() ? m_grid->dataSource()->DataSet() : nullptr;
    const bool active = table && table->Active();
    const bool sortable = active && table->CanSort(m_grid->SelectedIndex());
    m_sortAscending->setEnabled(sortable);
    m_sortDescending->setEnabled(sortable);
    m_clearSort->setEnabled(active && table->sortField() >= 0);
    m_refresh->setEnabled(active);
}

void GridMenu::popup(const QPoint &globalPos)
{
    update();
    m_menu->popup(globalPos);
}
