#pragma once

struct LongQuery;
struct sqlite3;
class QSqlError;

// Runs a long statement on a worker thread that steps the raw sqlite3* while
// the calling thread only waits and takes the rows (it makes no call on the
// handle meanwhile); a cancel is sqlite3_interrupt. False with `error` set
// when the engine refused.
namespace SqliteLongRun {
bool run(sqlite3 *db, const LongQuery &query, QSqlError &error);
}
