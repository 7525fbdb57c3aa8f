#include "editing/TransferCommands.h"

#include <QMenu>

#include "editing/CsvCommands.h"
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

void TransferCommands::appendTo(QMenu &menu) const
{
    updateActions();
    menu.addSeparator();
    menu.addAction(m_rows->copyRowAction());
    menu.addAction(m_rows->setNullAction());
    menu.addSeparator();
    menu.addAction(m_csv->exportAction());
    menu.addAction(m_csv->importAction());
}
