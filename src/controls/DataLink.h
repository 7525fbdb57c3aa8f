#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "data/DataSource.h"

// A data-aware control that can hold typed text not yet written to a field
// (the grid's cell editor) owns one DataLink. An action on the table taken
// elsewhere (a navigator button) first asks every link of the same data source
// to write that text, as a dataset asks its controls before it posts or moves.
class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(QObject *owner, std::function<void()> updateData);
    ~DataLink() override;

    void setDataSource(DataSource *source) { m_source = source; }
    DataSource *dataSource() const { return m_source; }

    // Writes pending text of every control on `source`; a refusal propagates
    // and the caller's action must stop.
    static void updateRecord(DataSource *source);

private:
    QPointer<DataSource> m_source;
    std::function<void()> m_updateData;
};
