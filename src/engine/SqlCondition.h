#pragma once

#include <QString>
#include <QVariantList>

// A piece of a WHERE clause and the values its placeholders bind, in order.
struct SqlCondition {
    QString sql; // empty: no condition
    QVariantList parameters;

    bool isEmpty() const { return sql.isEmpty(); }
};
