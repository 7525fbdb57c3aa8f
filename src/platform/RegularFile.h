#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file that the program is given, without ever blocking on it or
// reading without end: the file is opened without blocking (a FIFO with no
// writer opens at once), checked with fstat, and read only when it is a
// regular file of at most kMaxBytes. Every file the program reads goes
// through here.
namespace RegularFile {

constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

enum class Status {
    Read,       // bytes holds the whole file
    Missing,    // no file at the path (ENOENT, ENOTDIR)
    NotRegular, // a FIFO, a device, a directory, a socket
    TooLarge,   // more than the limit
    Failed,     // open or read refused: error holds errno
};

struct Result {
    Status status = Status::Failed;
    QByteArray bytes;
    // errno for Missing and Failed; for NotRegular EISDIR (a directory) or
    // EINVAL; for TooLarge EFBIG: the number an I/O error message shows.
    int error = 0;

    bool ok() const { return status == Status::Read; }
    // Why the file could not be read, for an error message (empty when read).
    QString reason() const;
};

Result read(const QString &path, qint64 limit = kMaxBytes);
// The first `count` bytes of a regular file (fewer when it is shorter), with
// the same refusals; its size is no fault.
Result readStart(const QString &path, qint64 count);

} // namespace RegularFile
