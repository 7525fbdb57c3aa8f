#pragma once

#include <QVariant>

struct sqlite3_stmt;

namespace SqliteBind {
// Binds `value` to parameter `index` (from 1) as QSQLITE binds it, so a
// statement run on the raw handle finds and writes what the same statement
// through Qt would; an invalid or null variant binds NULL (a null QString in
// a valid variant binds the empty text, unlike QSQLITE: callers that need
// QSQLITE's NULL there check for it).
void bind(sqlite3_stmt *statement, int index, const QVariant &value);
} // namespace SqliteBind
