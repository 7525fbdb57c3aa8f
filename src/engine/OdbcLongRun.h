#pragma once

#include <sql.h>

struct LongQuery;
class QSqlError;

// Runs a long statement on a worker thread, on a statement handle of its own
// on the connection, while the calling thread only waits and takes the rows
// (it makes no call on the connection meanwhile); a cancel is SQLCancel from
// the calling thread. The rows come as QODBC reads them (OdbcValues). False
// with `error` set when the driver refused.
namespace OdbcLongRun {

struct Link {
    SQLHDBC connection = SQL_NULL_HDBC;
    bool wide = false; // the driver hands text over as UTF-16 (QSqlDriver::Unicode)
    // Cancel through a second, idle statement handle: the SQLite driver's
    // SQLCancel interrupts the whole connection, and closes the handle it is
    // given without a lock, under the feet of the thread that runs it.
    bool cancelThroughIdleHandle = false;
};

bool run(const Link &link, const LongQuery &query, QSqlError &error);

} // namespace OdbcLongRun
