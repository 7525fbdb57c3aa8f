#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

// Files that must never hang or exhaust a reader, made at a path in a test's
// own folder. kind: "fifo" (no writer), "dev-zero" (a link to /dev/zero),
// "directory", "oversized" (a sparse regular file one byte over 16 MiB),
// "unreadable" (a regular file without any permission; binds only a user
// other than root).
// Returns false when the kind could not be made.
inline bool makeHostileFile(const QString &kind, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("dev-zero"))
        return ::symlink("/dev/zero", native.constData()) == 0;
    if (kind == QLatin1String("directory"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("unreadable")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[MainForm]\r\nTop=1\r\n") > 0
               && file.setPermissions(QFileDevice::Permissions());
    }
    if (kind == QLatin1String("oversized")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(16 * 1024 * 1024 + 1);
    }
    return false;
}

// Whether the hostile file is still what it was made as (no write replaced it).
inline bool isStillHostile(const QString &kind, const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (kind == QLatin1String("fifo"))
        return S_ISFIFO(info.st_mode);
    if (kind == QLatin1String("dev-zero"))
        return S_ISLNK(info.st_mode);
    if (kind == QLatin1String("directory"))
        return S_ISDIR(info.st_mode);
    if (kind == QLatin1String("unreadable"))
        return S_ISREG(info.st_mode) && (info.st_mode & 0777) == 0 && info.st_size > 0;
    return S_ISREG(info.st_mode) && info.st_size == 16 * 1024 * 1024 + 1;
}
