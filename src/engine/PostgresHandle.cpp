/*
 * Reaches the libpq connection inside a QPSQL database and uses it to cancel a running statement.
 */
#include "engine/PostgresHandle.h"

#include <QSqlDriver>
#include <libpq-fe.h>

#include "engine/Connection.h"

namespace PostgresHandle {

pg_conn *of(const Connection &connection)
{
    const QSqlDatabase db = connection.database();
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // QPSQL names the type by libpq's struct tag.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant stores the pointer itself, so its data is a pointer to that pointer.
    return *static_cast<PGconn *const *>(handle.constData());
}

void cancelRunning(const Connection &connection)
{
    PGconn *handle = of(connection);
    if (!handle)
        return;
    // The PGcancel is an object apart from the busy connection and has to be freed here.
    if (PGcancel *cancel = PQgetCancel(handle)) {
        char message[256];
        PQcancel(cancel, message, sizeof message);
        PQfreeCancel(cancel);
    }
}

} // namespace PostgresHandle
