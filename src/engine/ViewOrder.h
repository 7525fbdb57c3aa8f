#pragma once

#include <QString>
#include <QVariantList>

#include "engine/TableSchema.h"

class SqlDialect;

// A table read by one column first, the row key breaking ties, ascending or
// descending: the SQL a seek cursor on (column, key) takes. Ascending order
// is the tuple (column, key parts) with NULLs where the engine's own ORDER
// BY puts them; descending is that order reversed, so one index on the
// column serves both. Values are bound as key values are (the same casts).
class ViewOrder {
public:
    ViewOrder() = default;
    ViewOrder(const TableSchema &schema, const SqlDialect &dialect, int column, bool descending);

    bool sorted() const { return m_column >= 0; }
    int column() const { return m_column; }
    bool descending() const { return m_descending; }

    // The column's value as the cursor seeks by it, read after the row.
    const QString &read() const { return m_read; }
    // ORDER BY terms reading forward (`forward`) or backward in the view.
    QString orderBy(bool forward) const;

    struct Condition {
        QString sql;
        QVariantList parameters;
        // When the rows fall in two runs the walk meets one after the other
        // (the values, then the NULLs, or the other way round): `first`
        // (with `parameters`) and `then` (no parameters), whose OR is `sql`.
        // Read apart, each keeps to an index on the column; their OR makes
        // the engine walk the index from its end.
        QString first;
        QString then;
    };
    // Rows after (`after`) or before the cursor (the row's sort value and
    // key) in the view's order.
    Condition beyond(const QVariant &value, const QVariantList &key, bool after) const;
    // Rows from the first whose sort value is not before `value` in the view.
    Condition from(const QVariant &value) const;

private:
    // Rows greater (`greater`) or less than the cursor in ascending order.
    Condition compare(const QVariant &value, const QVariantList &key, bool greater) const;
    QString keyCompare(bool greater, const QVariantList &key, QVariantList &parameters) const;

    const TableSchema *m_schema = nullptr;
    int m_column = -1;
    bool m_descending = false;
    bool m_nullsFirst = true; // in ascending order
    QString m_quoted;
    QString m_read;
    QString m_parameter;
};
