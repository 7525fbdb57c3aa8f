/*
 * Opens a path without waiting, lets only regular files through and reads their bytes, reporting
 * refusals as a status with an errno value. read() and readStart() both begin with openRegular()
 * and hand its descriptor to a Descriptor, which closes it when they return. Both then loop over
 * ::read, since one call may deliver less than asked, and set Status::Read only after cutting the
 * buffer to the bytes received.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {
namespace {

// Owns one descriptor; copying is deleted because two owners would close the same number twice. -1
// is accepted and means there is nothing to close.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Result failure(Status status, int error = 0)
{
    Result result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

QString Result::reason() const
{
    switch (status) {
    case Status::Read:
        return {};
    case Status::NotRegular:
        return QString::fromUtf8("通常のファイルではありません");
    case Status::TooLarge:
        return QString::fromUtf8("%1 MiB を超えています").arg(kMaxBytes / (1024 * 1024));
    case Status::Missing:
    case Status::Failed:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

// Opens a regular file for reading; `result` tells why not when it returns -1.
int openRegular(const QString &path, Result &result)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer, nor a device for
    // its line; it changes nothing for a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        result = failure(error == ENOENT || error == ENOTDIR ? Status::Missing : Status::Failed, error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        // info starts zeroed, so a mode of 0 marks a failed fstat, whose errno is reported; for
        // another kind of file errno says nothing and a code is chosen here.
        result = S_ISREG(info.st_mode) || info.st_mode == 0
            ? failure(Status::Failed, error)
            : failure(Status::NotRegular, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return -1;
    }
    // A first guess for read(), which starts from this size; readStart() replaces it with its own
    // count.
    result.bytes.resize(qsizetype(info.st_size));
    return fd;
}

} // namespace

Result readStart(const QString &path, qint64 count)
{
    Result result;
    const Descriptor file(openRegular(path, result));
    if (file.get() < 0)
        return result;
    result.bytes.resize(qsizetype(count));
    qsizetype got = 0;
    while (got < result.bytes.size()) {
        const ssize_t n = ::read(file.get(), result.bytes.data() + got, size_t(result.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(Status::Failed, errno);
        // End of file before count bytes: a shorter file is no error.
        if (n == 0)
            break;
        got += n;
    }
    result.bytes.truncate(got);
    result.status = Status::Read;
    return result;
}

Result read(const QString &path, qint64 limit)
{
    Result result;
    const Descriptor file(openRegular(path, result));
    if (file.get() < 0)
        return result;
    const int fd = file.get();
    if (result.bytes.size() > limit)
        return failure(Status::TooLarge, EFBIG);

    // The file may grow after fstat: read one byte past the limit to see it.
    result.bytes.resize(result.bytes.size() + 1);
    qsizetype got = 0;
    for (;;) {
        // A full buffer means the file may go on. A steady 100-byte file gets 101 bytes, reads
        // 100, then 0, and never comes here; if it grew to fill all 101, the buffer becomes 4298
        // bytes, or limit + 1 if that is less.
        if (got == result.bytes.size()) {
            if (got > limit)
                return failure(Status::TooLarge, EFBIG);
            result.bytes.resize(std::min<qsizetype>(got * 2 + 4096, qsizetype(limit) + 1));
        }
        const ssize_t n = ::read(fd, result.bytes.data() + got, size_t(result.bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(Status::Failed, errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return failure(Status::TooLarge, EFBIG);
    result.bytes.truncate(got);
    result.status = Status::Read;
    return result;
}

} // namespace RegularFile
