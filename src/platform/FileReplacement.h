#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Gives a file a whole new content, or leaves it byte for byte as it was.
//
// The new content goes into a new file beside it, which is renamed over the
// old one only once every write, the sync and the close have succeeded; a
// full disk or a size limit reached on the way removes the new file and
// keeps the old one. A symbolic link is followed: its target is replaced.
// Where the folder cannot be written but the file can, the file is written
// in place, and a step that fails writes its old bytes back.
//
// No write is trusted to have reached the file before it is synced: a
// buffered write that fails only when flushed would otherwise leave a short
// file in place of the old one.
namespace FileReplacement {

// False when any step failed.
bool replace(const QString &path, QByteArrayView content);

// The system calls that can fail part way, for tests to make them fail as a
// full disk or a failing device would. nullptr restores the real ones.
using WriteCall = ssize_t (*)(int fd, const void *bytes, size_t size, off_t offset);
using SyncCall = int (*)(int fd);
void setCallsForTesting(WriteCall write, SyncCall sync);

} // namespace FileReplacement
