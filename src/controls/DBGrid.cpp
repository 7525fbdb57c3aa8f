#include "controls/DBGrid.h"

#include "data/DataSource.h"

DBGrid::DBGrid(QWidget *parent) : QTableView(parent) {}

void DBGrid::setDataSource(DataSource *source)
{
    m_dataSource = source;
}

Field *DBGrid::SelectedField() const
{
    return nullptr;
}
