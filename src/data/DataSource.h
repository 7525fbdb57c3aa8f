#pragma once

#include <QObject>
#include <QPointer>

#include "data/Table.h"

// Links a table to its data-aware controls; controls connect to its signals
// rather than to the table so the table can be swapped.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr) : QObject(parent) {}

    Table *DataSet() const { return m_table; }
    void setDataSet(Table *table);

Q_SIGNALS:
    void dataSetChanged();
    void stateChanged();
    void dataChanged();
    void scrolled();
    void layoutChanged();

private:
    QPointer<Table> m_table;
};
