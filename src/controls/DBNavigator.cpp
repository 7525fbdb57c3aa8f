#include "controls/DBNavigator.h"

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(234, 23);
}

void DBNavigator::setDataSource(DataSource *source)
{
    m_dataSource = source;
}

QAbstractButton *DBNavigator::button(NavigateBtn) const
{
    return nullptr;
}
