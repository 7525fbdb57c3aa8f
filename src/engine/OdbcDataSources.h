#pragma once

#include <QStringList>

// The data-source names of the machine's ODBC manager (user and system DSNs),
// in the manager's order. Empty when the manager cannot be reached.
QStringList odbcDataSourceNames();
