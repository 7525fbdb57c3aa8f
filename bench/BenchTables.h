#pragma once

#include <QString>

// How the benchmark table "t" is keyed. Every shape holds the columns name,
// qty, price, note beside its key.
enum class BenchShape {
    Integer,   // id INTEGER PRIMARY KEY (the rowid)
    Text,      // code VARCHAR(20) PRIMARY KEY, WITHOUT ROWID
    Composite, // shop VARCHAR(20), line INTEGER, PRIMARY KEY (shop, line), WITHOUT ROWID
};

// "integer", "text", "composite"; and back (raises std::runtime_error).
const char *shapeName(BenchShape shape);
BenchShape shapeNamed(const QString &name);

// The key columns of a shape, in key order, comma-separated ("shop, line").
const char *keyColumns(BenchShape shape);

// The benchmark's SQLite files, built once and kept in the cache folder:
// bench_<rows>.db (integer key, ids 1..rows), bench_text_<rows>.db and
// bench_composite_<rows>.db, each with one table "t" of `rows` rows. Returns
// the file's path; raises std::runtime_error when it cannot be built.
QString benchTable(const QString &cacheFolder, long long rows, BenchShape shape = BenchShape::Integer);
