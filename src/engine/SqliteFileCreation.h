#pragma once

#include <QString>

// Creates an empty SQLite database file at `path`: no table, but a header
// SQLite (and anything checking for one) recognises. Never touches an
// existing file. Raises EDatabaseError naming the file when it cannot.
void createSqliteDatabase(const QString &path);
