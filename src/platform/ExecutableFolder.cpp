#include "platform/ExecutableFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

bool userMayWrite(const QString &folder)
{
    // access() asks the kernel with the real user's rights; root passes unless
    // the file system itself is read-only.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
} // namespace

QString filesFolderFor(const QString &binaryFolder, const QString &configHome)
{
    // Write permission alone cannot tell an installation: root may write into
    // /usr/bin, and a package installed there must still keep the user's files
    // in the user's home.
    const bool installed = QFileInfo(binaryFolder + QLatin1String(kInstalledMarker)).isFile();
    if (!installed && userMayWrite(binaryFolder))
        return binaryFolder;
    return QDir::cleanPath(configHome) + QStringLiteral("/quorvel/");
}

void copyInstalledSettings(const QString &binaryFolder, const QString &filesFolder)
{
    if (QDir(filesFolder) == QDir(binaryFolder))
        return;
    const QString target = filesFolder + QStringLiteral("Quorvel.ini");
    // exists() is false for a dangling link too; copying then would write through it.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return;
    const QString source = binaryFolder + QLatin1String(kInstalledSettings);
    if (QFileInfo(source).isFile())
        QFile::copy(source, target);
}

QString ExecutableFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    static const QString folder = [] {
        const QString path = QCoreApplication::applicationFilePath();
        const QString binaryFolder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        const QString chosen =
            filesFolderFor(binaryFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        // The per-user folder may not exist yet; the files' writers do not
        // create folders.
        QDir().mkpath(chosen);
        copyInstalledSettings(binaryFolder, chosen);
        return chosen;
    }();
    return folder;
}

void setExecutableFolderOverride(const QString &folder)
{
    overrideFolder() = folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        overrideFolder() += QLatin1Char('/');
}
