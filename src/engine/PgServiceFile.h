#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// PostgreSQL's connection service files, read only for the names of their
// services: libpq itself reads a service's keys when it connects, and refuses
// there whatever it does not accept.
namespace PgServiceFile {

// The service names of one file's bytes, in file order, each once, up to the
// first line that is neither blank, a "#" comment, a "[name]" header nor a
// "key=value" line: libpq could not read a service beyond it either.
QStringList parseNames(const QByteArray &bytes);

// The files libpq looks in, in its order: PGSERVICEFILE, else
// ~/.pg_service.conf; then pg_service.conf in PGSYSCONFDIR, else in
// /etc/postgresql-common/ (Debian's libpq is built with that folder).
QStringList files();

// The services of those files in that order, a name listed once (the first
// file holding it is the one libpq reads). A file that is missing or cannot
// be read lists nothing.
QStringList names();

} // namespace PgServiceFile
