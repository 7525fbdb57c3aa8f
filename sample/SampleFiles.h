#pragma once

#include <QString>

// The program's own files for the sample, in CP932 with CR LF line ends:
// Name.txt (display names) and column-title files for two tables, written
// into the executable's folder; and the UTF-8 alias file naming the database.
// Each returns an error text, empty on success.
QString writeAliasFile(const QString &path, const QString &databaseFile);
QString writeDisplayNames(const QString &executableFolder);
QString writeColumnTitles(const QString &executableFolder);
