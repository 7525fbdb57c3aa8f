#pragma once

#include <QString>

// Whether a file the user hands over by name is an SQLite database, looking
// only at its type and first bytes: nothing is created, and a FIFO or device
// is never read. Raises EDatabaseError naming the file when it is missing,
// not a regular file, unreadable, or no SQLite database. An empty file passes:
// SQLite takes it as a database without tables.
void checkSqliteFile(const QString &path);
