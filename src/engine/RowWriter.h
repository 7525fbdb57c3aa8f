#pragma once

#include <QVector>
#include <optional>

#include "engine/Row.h"

class Connection;
class TableReader;

// Writes single rows of a keyed table, every value a bound parameter. Each
// call returns the row as the database now holds it (defaults, triggers and
// all), read back with RETURNING where the engine has it.
class RowWriter {
public:
    RowWriter(Connection &connection, TableReader &reader);

    // `columns` are the indexes of the columns to write, `values` their values.
    // nullopt when the new row cannot be found again (no RETURNING and a key
    // the database chose).
    std::optional<Row> insert(const QVector<int> &columns, const QVariantList &values);
    // Raises EDatabaseError when no row has that key any more.
    Row update(const QVariantList &key, const QVector<int> &columns, const QVariantList &values);
    void remove(const QVariantList &key);

private:
    QString returning() const;
    [[noreturn]] void rowGone() const;

    Connection &m_connection;
    TableReader &m_reader;
};
