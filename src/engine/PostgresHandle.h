#pragma once

class Connection;
struct pg_conn;

namespace PostgresHandle {

// libpq's own connection under a QPSQL connection (QSqlDriver::handle), for
// what Qt SQL does not offer (COPY, cancel, the socket); null for any other
// driver or a closed connection.
pg_conn *of(const Connection &connection);

// Asks the server to stop the statement running now on `connection`;
// nothing for other drivers.
void cancelRunning(const Connection &connection);

} // namespace PostgresHandle
