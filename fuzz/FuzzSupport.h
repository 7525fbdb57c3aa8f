#pragma once

// Helpers shared by the fuzz targets: a scratch folder in memory where one
// exists, and a readable failure that stops the run.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

// A folder of this process, on tmpfs when the machine has one: the targets
// write a file at every execution.
inline QString scratchFolder()
{
    // Kept in a plain buffer: the exit handler runs after static objects are gone.
    static char path[64];
    if (!path[0]) {
        std::snprintf(path, sizeof path, "%s/quorvel-fuzz.XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        if (!mkdtemp(path)) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { QDir(QFile::decodeName(path)).removeRecursively(); });
    }
    return QFile::decodeName(path);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// A broken property: print what broke and abort, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *property, const QString &detail)
{
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

// Text for messages: non-printable characters as \uXXXX.
inline QString shown(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace fuzz
