#pragma once

#include <QString>

// The benchmark's SQLite files, built once and kept in the cache folder:
// bench_<rows>.db with one table "t" (id INTEGER PRIMARY KEY, name, qty,
// price, note) holding ids 1..rows. Returns the file's path; raises
// std::runtime_error when it cannot be built.
QString benchTable(const QString &cacheFolder, long long rows);
