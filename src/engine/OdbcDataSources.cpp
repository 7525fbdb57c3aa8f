/*
 * Walks the driver manager's list of data sources on a temporary environment handle, without
 * connecting to one.
 */
#include "engine/OdbcDataSources.h"

#include <sql.h>
#include <sqlext.h>

#include "engine/OdbcHandle.h"

QStringList odbcDataSourceNames()
{
    QStringList names;
    OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    if (!environment)
        return names;
    // The version has to be declared before the environment is used for anything else.
    SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);

    SQLCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1];
    SQLCHAR description[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(environment.get(), direction, name, sizeof name, &nameLength,
                                        description, sizeof description, &descriptionLength))) {
        const QString dsn = QString::fromUtf8(reinterpret_cast<const char *>(name));
        // A name may be listed twice, as a user and as a system source; the first one stands.
        if (!dsn.isEmpty() && !names.contains(dsn))
            names.append(dsn);
        direction = SQL_FETCH_NEXT;
    }
    return names;
}
