/*
 * Turns off double-quoted string literals on SQLite handles, either directly through configure or,
 * while a ForConnectionsOpening lives, through an automatic extension that calls configure on each
 * handle being opened.
 */
#include "engine/SqliteSetup.h"

#include <QSqlDriver>
#include <sqlite3.h>

#include "engine/Connection.h"

namespace {

// The entry point of an automatic extension, as SQLite calls it.
int configureOpening(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    // The result is dropped: returning an error would make the opening itself fail.
    SqliteSetup::configure(db);
    return SQLITE_OK;
}

} // namespace

namespace SqliteSetup {

sqlite3 *handleOf(const Connection &connection)
{
    const QSqlDriver *driver = connection.database().driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // The variant holds the pointer itself, so its type name is checked before the cast below
    // reads it as sqlite3*.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool configure(sqlite3 *db)
{
    return sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK
        && sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) == SQLITE_OK;
}

// SQLite declares the entry point without its parameters.
ForConnectionsOpening::ForConnectionsOpening()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(configureOpening));
}

ForConnectionsOpening::~ForConnectionsOpening()
{
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(configureOpening));
}

} // namespace SqliteSetup
