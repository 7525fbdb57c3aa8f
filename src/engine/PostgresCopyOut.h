#pragma once

#include <libpq-fe.h>

struct LongQuery;
class QSqlError;

// Runs a long SELECT as COPY (SELECT ...) TO STDOUT on QPSQL's own PGconn,
// handing its rows to the query's raw sink in batches: one message a row and
// no result per row, the values parsed from COPY's text form. COPY takes no
// parameters, so the statement is first prepared (unnamed, never executed)
// for the server to tell the types its placeholders and columns have; each
// bound value is then written into the statement as a literal escaped by
// libpq (PQescapeLiteral) and cast to its placeholder's type, which the
// server reads as it would have read the bound text. Waits on the socket
// with the event loop turning; a cancel is PQcancel, and every result is
// read to its end. False with `error` set when the server refused.
namespace PostgresCopyOut {
bool run(PGconn *connection, const LongQuery &query, QSqlError &error);
}
