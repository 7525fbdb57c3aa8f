#pragma once

#include <QTableView>

class DataSource;
class Field;

// Data-aware grid over a DataSource's table: one column per field, editing in
// place, indicator column. (Placeholder until the grid lands.)
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *source);
    // The field of the column holding the current cell; nullptr when none.
    Field *SelectedField() const;

private:
    DataSource *m_dataSource = nullptr;
};
