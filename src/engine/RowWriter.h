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
    // What an update or delete of the row `held` (as a row window holds it)
    // names the row by: `held` itself, or for a table whose rowid may move,
    // `held` with each value it holds in part read whole. A value that no
    // longer starts as held stays in part, and the write finds no row.
    Row asRead(const Row &held);
    // `row` as asRead() gave it. Each raises EDatabaseError when no row is
    // found as read: another program deleted or changed it.
    Row update(const Row &row, const QVector<int> &columns, const QVariantList &values);
    void remove(const Row &row);

private:
    QString returning() const;
    [[noreturn]] void rowGone() const;
    // The WHERE that finds `row`, its values appended to `parameters`.
    QString whereRow(const Row &row, QVariantList &parameters) const;
    bool namedByKey(const Row &row) const;
    QVector<int> namingColumns(const Row &row) const;

    Connection &m_connection;
    TableReader &m_reader;
};
