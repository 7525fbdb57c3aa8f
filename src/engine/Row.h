#pragma once

#include <QVariant>
#include <QVariantList>
#include <vector>

// One row as read from a table: its key (the parts of the row key, or the
// row's offset for a table without one) and its column values in column order.
// A NULL reads as an invalid QVariant.
struct Row {
    QVariantList key;
    QVariantList values;
    // In a view sorted by a column: that column's value as the cursor seeks
    // by it (one item); empty in key order.
    QVariantList order;
};

using Rows = std::vector<Row>;
