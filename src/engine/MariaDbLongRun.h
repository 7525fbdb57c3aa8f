#pragma once

#include <memory>

class MariaDbKiller;
class QSqlDatabase;
class QSqlError;
struct LongQuery;

// Runs a long statement on a worker thread over the session's own QMYSQL
// connection (the same reads as an ordinary statement's, so the same values
// of the same types) while the calling thread turns its event loop, takes
// the rows and makes no call on the session. A cancel is KILL QUERY from a
// second connection; should that not reach the server, the session's
// socket is shut down and the session counts as lost. False with `error`
// set when the server refused.
namespace MariaDbLongRun {
bool run(const QSqlDatabase &session, int socket, const std::shared_ptr<const MariaDbKiller> &killer,
         const LongQuery &query, QSqlError &error);
}
