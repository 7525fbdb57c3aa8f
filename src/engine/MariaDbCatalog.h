#pragma once

#include <QString>
#include <QStringList>

#include "engine/TableSchema.h"

class Connection;

// What information_schema says of a MariaDB or MySQL database: its tables
// and views, their columns and row keys, and which tables' engines cannot
// undo a change.
class MariaDbCatalog {
public:
    // The tables of the connection's database by their bare name, then (with
    // `systemTables`, or when no database is chosen) those of the other
    // schemas as "schema.table".
    static QStringList tableNames(Connection &connection, bool systemTables);
    static bool isSystemSchema(const QString &schema);
    // Raises EDatabaseError when there is no such table.
    static TableSchema describe(Connection &connection, const QString &tableName);
    // A column (quoted) read as the server's text, for a column whose
    // castType says Qt cannot hold it exactly.
    static QString asText(const QString &column, const QString &castType);
    // The collation of a table's column; empty when it has none.
    static QString collation(Connection &connection, const TableSchema &schema, const QString &column);
};
