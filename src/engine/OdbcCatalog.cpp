/*
 * Puts catalog and capability questions straight to the ODBC driver, on the raw handle
 * connectionHandle() takes out of Qt's driver object. The other functions get that handle passed
 * in and answer an empty value, or do nothing, when it is null, so a caller may chain them without
 * a check. A refused call also gives the empty value, so callers cannot tell "none" from "not
 * answered". The two key queries each open a statement of their own, which is freed on return.
 */
#include "engine/OdbcCatalog.h"

#include <QSqlDriver>
#include <QVariant>
#include <map>
#include <sql.h>
#include <sqlext.h>

#include "engine/OdbcHandle.h"

namespace OdbcCatalog {

namespace {

QString columnText(SQLHSTMT statement, SQLUSMALLINT column)
{
    // The driver's terminating NUL takes one of the 512 places, so at most 511 characters come
    // back. A longer value is cut to that, because `length` reports the full size in bytes, not
    // what was stored.
    SQLWCHAR buffer[512];
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof buffer, &length))
        || length == SQL_NULL_DATA)
        return {};
    const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511);
    // unixODBC's SQLWCHAR is 16-bit UTF-16.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), chars);
}

int columnInt(SQLHSTMT statement, SQLUSMALLINT column)
{
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    // NULL and a failed read both become -1.
    if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_SLONG, &value, sizeof value, &length))
        || length == SQL_NULL_DATA)
        return -1;
    return int(value);
}

std::u16string wide(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

void *connectionHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The size is checked because the next step reads the variant's bytes as one pointer.
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(void *)))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

QString infoString(void *hdbc, unsigned short infoType)
{
    if (!hdbc)
        return {};
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(hdbc, infoType, buffer, sizeof buffer, &length)))
        return {};
    // The length is in bytes: "SQLite" reports 12, which makes 6 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                              qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 255));
}

quint32 infoMask(void *hdbc, unsigned short infoType)
{
    if (!hdbc)
        return 0;
    SQLUINTEGER mask = 0;
    // A refused question reads as "no bit set", which makes setIsolation() leave the level alone.
    if (!SQL_SUCCEEDED(SQLGetInfoW(hdbc, infoType, &mask, sizeof mask, nullptr)))
        return 0;
    return quint32(mask);
}

QStringList primaryKey(void *hdbc, const QString &table)
{
    QStringList columns;
    OdbcHandle statement(SQL_HANDLE_STMT, hdbc);
    if (!hdbc || !statement)
        return columns;
    const std::u16string name = wide(table);
    if (!SQL_SUCCEEDED(SQLPrimaryKeysW(statement.get(), nullptr, 0, nullptr, 0,
                                       reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(name.c_str())),
                                       SQLSMALLINT(name.size()))))
        return columns;
    // Sorted by sequence number, whatever order the rows come in: (2, b), (1, a) gives a, b.
    std::map<int, QString> ordered; // KEY_SEQ -> COLUMN_NAME
    while (SQL_SUCCEEDED(SQLFetch(statement.get())))
        ordered[columnInt(statement.get(), 5)] = columnText(statement.get(), 4);
    for (const auto &part : ordered)
        columns.append(part.second);
    return columns;
}

QVector<QStringList> uniqueIndexes(void *hdbc, const QString &table)
{
    QVector<QStringList> result;
    OdbcHandle statement(SQL_HANDLE_STMT, hdbc);
    if (!hdbc || !statement)
        return result;
    const std::u16string name = wide(table);
    if (!SQL_SUCCEEDED(SQLStatisticsW(statement.get(), nullptr, 0, nullptr, 0,
                                      reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(name.c_str())),
                                      SQLSMALLINT(name.size()), SQL_INDEX_UNIQUE, SQL_QUICK)))
        return result;
    std::map<QString, std::map<int, QString>> indexes; // INDEX_NAME -> ORDINAL_POSITION -> COLUMN_NAME
    while (SQL_SUCCEEDED(SQLFetch(statement.get()))) {
        // A table-statistics row describes the table itself and belongs to no index.
        if (columnInt(statement.get(), 7) == SQL_TABLE_STAT)
            continue;
        const QString index = columnText(statement.get(), 6);
        indexes[index][columnInt(statement.get(), 8)] = columnText(statement.get(), 9);
    }
    // The lists come out in the order of the index names, so describeTable() tries them in that
    // order and keeps the first usable one.
    for (const auto &index : indexes) {
        QStringList columns;
        for (const auto &part : index.second)
            columns.append(part.second);
        result.append(columns);
    }
    return result;
}

void setIsolation(void *hdbc, quint32 wanted)
{
    if (!hdbc)
        return;
    const quint32 offered = infoMask(hdbc, SQL_TXN_ISOLATION_OPTION);
    const quint32 levels[] = {SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
                              SQL_TXN_SERIALIZABLE};
    // The SQL_TXN_* bits grow with strictness (1, 2, 4, 8), so an ascending walk finds the weakest
    // sufficient level. Wanted 2 with 4 and 8 offered sets 4. When nothing offered is strong
    // enough, the connection keeps the level it has.
    for (quint32 level : levels) {
        if (level >= wanted && (offered & level)) {
            SQLSetConnectAttrW(hdbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(quintptr(level)), 0);
            return;
        }
    }
}

} // namespace OdbcCatalog
