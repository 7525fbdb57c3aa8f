#include "platform/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplacement {
namespace {

WriteCall writeCall = ::pwrite;
SyncCall syncCall = ::fsync;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Reads or writes every byte from the file's start: a short transfer is
// continued, an error or a transfer of nothing ends it.
template <class Byte, class Call> bool transferAll(Call call, int fd, Byte *bytes, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t moved = call(fd, bytes + done, size_t(size - done), off_t(done));
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += moved;
    }
    return true;
}

bool writeAll(int fd, QByteArrayView bytes, WriteCall write = writeCall)
{
    return transferAll(write, fd, bytes.data(), bytes.size());
}

// The file a write at `path` replaces: the end of its chain of symbolic
// links, as a write through the links would reach it.
QString finalPath(const QString &path)
{
    QFileInfo file(path);
    for (int hops = 0; hops < 40 && file.isSymLink(); ++hops)
        file.setFile(file.symLinkTarget());
    return file.filePath();
}

// A new file beside `path`, or -1 (errno says why).
int createBeside(const QString &path, mode_t mode, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = nativePath(path) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".new";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replaceThroughNewFile(const QString &path, QByteArrayView content, int fd, const QByteArray &newName,
                           const struct stat *existing)
{
    // The old file's permissions, not the ones the umask leaves.
    bool ok = (!existing || ::fchmod(fd, existing->st_mode & 07777) == 0) && writeAll(fd, content)
              && syncCall(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(newName.constData(), nativePath(path).constData()) == 0;
    if (!ok)
        ::unlink(newName.constData());
    return ok;
}

bool readAll(int fd, qint64 size, QByteArray &bytes)
{
    bytes.resize(size);
    return transferAll(::pread, fd, bytes.data(), size);
}

// Without a new file beside it: over the old bytes, cut to the new size
// only once the new bytes are synced. On failure the old bytes go back; the
// blocks they held are still the file's, so a full disk does not refuse them.
bool replaceInPlace(const QString &path, QByteArrayView content)
{
    const int fd = ::open(nativePath(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    QByteArray old;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !readAll(fd, status.st_size, old)) {
        ::close(fd);
        return false;
    }
    bool ok = writeAll(fd, content) && syncCall(fd) == 0;
    if (ok && content.size() < old.size())
        ok = ::ftruncate(fd, off_t(content.size())) == 0 && syncCall(fd) == 0;
    if (!ok) {
        writeAll(fd, old, ::pwrite);
        ::ftruncate(fd, off_t(old.size()));
        ::fsync(fd);
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

bool replace(const QString &path, QByteArrayView content)
{
    const QString target = finalPath(path);
    struct stat existing {};
    const bool exists = ::stat(nativePath(target).constData(), &existing) == 0;
    if (exists && ::access(nativePath(target).constData(), W_OK) != 0)
        return false; // a read-only file stays as it is, even where its folder could take a new one
    QByteArray newName;
    const int fd = createBeside(target, exists ? S_IRUSR | S_IWUSR : 0666, newName);
    if (fd >= 0)
        return replaceThroughNewFile(target, content, fd, newName, exists ? &existing : nullptr);
    if (errno == EACCES && exists)
        return replaceInPlace(target, content);
    return false;
}

void setCallsForTesting(WriteCall write, SyncCall sync)
{
    writeCall = write ? write : ::pwrite;
    syncCall = sync ? sync : ::fsync;
}

} // namespace FileReplacement
