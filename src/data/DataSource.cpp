/*
 * Relays one table's signals as its own; dataSetChanged goes out once the new table is connected.
 */
#include "data/DataSource.h"

void DataSource::setDataSet(Table *table)
{
    if (m_table == table)
        return;
    // Otherwise the old table would keep signalling the controls.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (table) {
        connect(table, &Table::stateChanged, this, &DataSource::stateChanged);
        connect(table, &Table::dataChanged, this, &DataSource::dataChanged);
        connect(table, &Table::scrolled, this, &DataSource::scrolled);
        connect(table, &Table::layoutChanged, this, &DataSource::layoutChanged);
    }
    Q_EMIT dataSetChanged();
}
