#include "InPlaceWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int InPlaceWrite::writeAllAt(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    off_t offset = 0;
    qint64 left = data.size();
    while (left > 0)
    {
        const ssize_t written = ::pwrite(fd, next, static_cast<size_t>(left), offset);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        offset += written;
        left -= written;
    }
    return 0;
}

namespace
{
int rewrite(int fd, const QByteArray& data)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    const off_t oldSize = status.st_size;
    const off_t newSize = data.size();
    if (newSize > 0)
    {
        // Returns the error instead of setting errno.
        const int reserved = ::posix_fallocate(fd, 0, newSize);
        if (reserved != 0)
        {
            // A reservation that failed half-way may have lengthened the file.
            if (newSize > oldSize)
                (void)::ftruncate(fd, oldSize);
            return reserved;
        }
    }
    if (const int error = InPlaceWrite::writeAllAt(fd, data))
        return error;
    if (::ftruncate(fd, newSize) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}
} // namespace

namespace InPlaceWrite
{
int write(const QByteArray& target, const QByteArray& data)
{
    // Non-blocking: a FIFO put in place of the file since it was checked
    // does not hang the save; rewrite refuses it.
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int error = rewrite(fd, data);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}
} // namespace InPlaceWrite
