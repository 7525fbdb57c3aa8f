#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// Questions Qt's ODBC driver does not ask for us, put to the driver through
// the connection handle that QODBC exposes.
namespace OdbcCatalog {

// The connection's SQLHDBC, or nullptr when `db` is no open QODBC connection.
void *connectionHandle(const QSqlDatabase &db);

QString infoString(void *hdbc, unsigned short infoType);
quint32 infoMask(void *hdbc, unsigned short infoType);

// Column names of the primary key in key order (empty when none).
QStringList primaryKey(void *hdbc, const QString &table);
// Column lists of the table's unique indexes.
QVector<QStringList> uniqueIndexes(void *hdbc, const QString &table);

// Sets the transaction isolation to the lowest level the driver offers that is
// at least `wanted` (an SQL_TXN_* bit); the lowest it offers for 0.
void setIsolation(void *hdbc, quint32 wanted);

} // namespace OdbcCatalog
