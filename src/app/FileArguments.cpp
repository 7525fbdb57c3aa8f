/*
 * Turns the command line into absolute paths; only the first "--" is dropped, so `-- --` still
 * names one file.
 */
#include "app/FileArguments.h"

#include <QDir>
#include <QFileInfo>

QStringList fileArguments(const QStringList &arguments)
{
    QStringList files = arguments.mid(1); // the program's own name first
    if (!files.isEmpty() && files.first() == QStringLiteral("--"))
        files.removeFirst();
    for (QString &file : files)
        file = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    return files;
}
