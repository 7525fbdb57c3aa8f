#pragma once

#include <QByteArray>
#include <libpq-fe.h>

class QString;

struct LongQuery;
class QSqlError;

// Runs a long statement on QPSQL's own PGconn with libpq's asynchronous
// calls (PQsendQueryParams, one row at a time), waiting on the socket with a
// QSocketNotifier while the calling thread's event loop turns; a cancel is
// PQcancel. Every result is read to its end, so the connection is idle for
// QPSQL again afterwards. False with `error` set when the server refused.
namespace PostgresLongRun {
bool run(PGconn *connection, const LongQuery &query, QSqlError &error);
// "?" placeholders as libpq numbers them ($1, $2 ...), outside quotes.
QByteArray numberedPlaceholders(const QString &sql);
}
