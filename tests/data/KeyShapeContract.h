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

private:
    void addShapes();
    // Creates and fills the table of a shape; returns its rows as written:
    // each row's key text and value.
    QMap<QString, QString> createShape(const QString &shape);
    // The rows' keys as another connection reads them in the table's order;
    // with `values`, each followed by " = " and the row's value.
    QStringList committedKeys(const QString &shape, bool values = false);
};
