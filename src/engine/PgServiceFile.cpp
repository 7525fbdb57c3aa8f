/*
 * Works out which service names libpq could resolve by scanning the lines of the two files it
 * would look in. The paths come from the environment or from defaults, each readable file is
 * parsed on its own, and the lists are merged with the earlier file's names first. Nothing is
 * cached, so each call reads the environment and the files again.
 */
#include "engine/PgServiceFile.h"

#include <QDir>
#include <QSet>

#include "platform/RegularFile.h"

namespace {

// libpq trims with isspace() in the C locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's bytes, which must outlive it. Splitting on '\n' leaves the '\r'
// of a CRLF line, and it is dropped here.
QByteArrayView trimmed(QByteArrayView line)
{
    while (!line.isEmpty() && isBlank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    return line;
}

} // namespace

namespace PgServiceFile {

QStringList parseNames(const QByteArray &bytes)
{
    QStringList names;
    QSet<QString> seen;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArrayView line = trimmed(raw);
        if (line.isEmpty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // libpq matches "[name]" and ignores whatever follows the "]".
            const qsizetype close = line.indexOf(']');
            // An unclosed header ends the scan, but the names found before it are kept.
            if (close < 0)
                break;
            // For "[db]x", close is 3, so two bytes from index 1 give "db". Blanks inside the
            // brackets stay part of the name.
            const QString name = QString::fromUtf8(line.sliced(1, close - 1));
            // An empty name is no service: "service=" asks for none.
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
            continue;
        }
        if (!line.contains('='))
            break;
    }
    return names;
}

QStringList files()
{
    QStringList result;
    // Set but empty counts as set, as libpq takes it.
    result.append(qEnvironmentVariableIsSet("PGSERVICEFILE") ? qEnvironmentVariable("PGSERVICEFILE")
                                                             : QDir::homePath() + QStringLiteral("/.pg_service.conf"));
    // PGSYSCONFDIR replaces only the folder, while PGSERVICEFILE replaces the whole path.
    result.append((qEnvironmentVariableIsSet("PGSYSCONFDIR") ? qEnvironmentVariable("PGSYSCONFDIR")
                                                             : QStringLiteral("/etc/postgresql-common"))
                  + QStringLiteral("/pg_service.conf"));
    return result;
}

QStringList names()
{
    QStringList result;
    for (const QString &file : files()) {
        const RegularFile::Result read = RegularFile::read(file);
        if (!read.ok())
            continue;
        for (const QString &name : parseNames(read.bytes)) {
            // parseNames drops repeats within one file; this drops them across files.
            if (!result.contains(name))
                result.append(name);
        }
    }
    return result;
}

} // namespace PgServiceFile
