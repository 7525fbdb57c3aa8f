#pragma once

#include <QMap>

#include "ContractTest.h"

// Every key shape a user's table may have, one row of a table each (run on
// every engine that has the shape): the cursor reads the rows in the table's
// own key order both ways across page borders, jumps to a place by key,
// edits, inserts and deletes, and none of it counts rows or steps over them
// with OFFSET.
class KeyShapeContract : public ContractTest {
    Q_OBJECT
public:
    using ContractTest::ContractTest;

private Q_SLOTS:
    void cursorReadsEveryShapeInKeyOrderWithoutCounting_data();
    void cursorReadsEveryShapeInKeyOrderWithoutCounting();
    void editsOfEveryShapeLandInKeyOrderWithoutCounting_data();
    void editsOfEveryShapeLandInKeyOrderWithoutCounting();
    void sortedViewOfEveryShapeReadsInOrderBothWays_data();
    void sortedViewOfEveryShapeReadsInOrderBothWays();

private:
    void addShapes();
    // Creates and fills the table of a shape; returns its rows as written:
    // each row's key text and value.
    // `sortValues`: "v" holds NULLs and runs of equal values across page
    // borders, for sorting by it.
    QMap<QString, QString> createShape(const QString &shape, bool sortValues = false);
    // The rows' keys as another connection reads them in the table's order;
    // with `values`, each followed by " = " and the row's value.
    QStringList committedKeys(const QString &shape, bool values = false);
    // The keys (and values) ordered by "v" then the key, as the engine's
    // own ORDER BY puts them.
    QStringList committedSorted(const QString &shape, bool descending);
};
