#pragma once

#include <QStringList>

// The database files of the command line `quorvel [--] FILE...` (Qt's own
// options already taken out), as absolute paths from the current folder. The
// program has no options: every argument is a file, but a leading "--".
QStringList fileArguments(const QStringList &arguments);
