#include "platform/ExecutableFolder.h"

#include <QCoreApplication>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString ExecutableFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    QString path = QCoreApplication::applicationFilePath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void setExecutableFolderOverride(const QString &folder)
{
    overrideFolder() = folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        overrideFolder() += QLatin1Char('/');
}
