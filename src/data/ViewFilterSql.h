#pragma once

#include <QStringList>

#include "engine/SqlCondition.h"

class Connection;
class SqlDialect;
struct FindRequest;
struct TableSchema;

// The SQL of the view's filter and of a search, from what the user typed.
// Values are bound as the column's written values are (its type's
// conversion, the dialect's casts); patterns and searches match the
// engine's own text of a value.
namespace ViewFilterSql {

// One condition text per column (FilterCondition's grammar), ANDed; empty
// when none applies. Raises EDatabaseError naming the column when a value
// does not convert to the column's type (the engine is asked where it
// converts the value itself) or a condition does not apply to a binary column.
SqlCondition filter(Connection &connection, const TableSchema &schema, const QStringList &conditions);
// Rows whose column (any but a binary one, for -1) matches the request;
// empty when no column can.
SqlCondition search(const SqlDialect &dialect, const TableSchema &schema, const FindRequest &request);

} // namespace ViewFilterSql
