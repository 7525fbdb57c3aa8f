/*
 * Creates the row and CSV commands over one table and grid, and gives the grid menu a section for
 * each pair of actions.
 */
#include "editing/TransferCommands.h"

#include <QMenu>

#include "editing/CsvCommands.h"
#include "editing/GridMenu.h"
#include "editing/RowCommands.h"

TransferCommands::TransferCommands(Table *table, DBGrid *grid, QWidget *dialogParent)
    : m_rows(std::make_unique<RowCommands>(table, grid)),
      m_csv(std::make_unique<CsvCommands>(table, grid, dialogParent))
{
}

TransferCommands::~TransferCommands() = default;

void TransferCommands::updateActions() const
{
    m_rows->updateActions();
    m_csv->updateActions();
}

void TransferCommands::addTo(GridMenu &menu) const
{
    menu.addSection({m_rows->copyRowAction(), m_rows->setNullAction()});
    menu.addSection({m_csv->exportAction(), m_csv->importAction()});
    // The lambda holds a bare this, so the object must still exist whenever the menu opens.
    QObject::connect(menu.menu(), &QMenu::aboutToShow, menu.menu(), [this] { updateActions(); });
}
