#include "InPlaceWrite.h"

#include "KeptCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

int InPlaceWrite::writeAllAt(int fd, const QByteArray& data, qint64 offset)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0)
    {
        const ssize_t written = ::pwrite(fd, next, static_cast<size_t>(left), static_cast<off_t>(offset));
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
// A save holds the lock for as long as it writes and syncs one document;
// the wait is bounded all the same (2000 x 5 ms).
constexpr int kLockPolls = 2000;
constexpr useconds_t kLockPollMicroseconds = 5000;

int lockExclusive(int fd)
{
    for (int poll = 0;; ++poll)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        // A file system without locks: nothing can be done but to go on.
        if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL)
            return 0;
        if (error != EWOULDBLOCK || poll >= kLockPolls)
            return error;
        ::usleep(kLockPollMicroseconds);
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The target opened with `flags` and locked, as the file its path names
// once the lock is held (a save by rename may have replaced it meanwhile).
int openLocked(const QByteArray& target, int flags, int& fd, struct stat& status)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // Non-blocking: a FIFO put in place of the file does not hang.
        fd = ::open(target.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return errno;
        int error = 0;
        struct stat named = {};
        if (::fstat(fd, &status) != 0)
            error = errno;
        else if (!S_ISREG(status.st_mode))
            error = EINVAL;
        else
            error = lockExclusive(fd);
        if (error == 0 && ::stat(target.constData(), &named) == 0 && sameFile(named, status))
            return 0;
        ::close(fd);
        fd = -1;
        if (error != 0)
            return error;
    }
    return EAGAIN;
}

// Where the file system cannot reserve (no fallocate), the free space is
// checked and the new tail written with zeros, which takes its blocks.
int reserveByWriting(int fd, off_t oldSize, off_t newSize)
{
    if (newSize <= oldSize)
        return 0;
    struct statvfs volume = {};
    // A file system that reports no size (ramfs) has no limit to check.
    if (::fstatvfs(fd, &volume) == 0 && volume.f_blocks > 0)
    {
        const unsigned long long blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
        if (blocks * volume.f_frsize < static_cast<unsigned long long>(newSize - oldSize))
            return ENOSPC;
    }
    const QByteArray zeros(64 * 1024, '\0');
    for (off_t at = oldSize; at < newSize; at += zeros.size())
    {
        const qint64 length = qMin<qint64>(zeros.size(), newSize - at);
        if (const int error = InPlaceWrite::writeAllAt(fd, zeros.left(static_cast<int>(length)), at))
            return error;
    }
    return 0;
}

int reserve(int fd, off_t oldSize, off_t newSize)
{
    if (newSize == 0)
        return 0;
    int error = 0;
    while (::fallocate(fd, 0, 0, newSize) != 0)
    {
        error = errno;
        if (error != EINTR)
            break;
        error = 0;
    }
    if (error == EOPNOTSUPP || error == ENOSYS)
        error = reserveByWriting(fd, oldSize, newSize);
    // A reservation that failed half-way may have lengthened the file.
    if (error != 0 && newSize > oldSize)
        (void)::ftruncate(fd, oldSize);
    return error;
}

// After a failure with the copy kept: the old document goes back, or the
// copy stays for the next load.
void putBack(int fd, const struct stat& status, const QByteArray& target, const QByteArray& kept)
{
    QByteArray document;
    if (KeptCopy::read(kept, status, target, document))
        (void)KeptCopy::restore(fd, kept, document);
}
} // namespace

namespace InPlaceWrite
{
int write(const QByteArray& target, const QByteArray& data, bool& keeping)
{
    keeping = false;
    int fd = -1;
    struct stat status = {};
    int error = openLocked(target, O_RDWR, fd, status);
    // A file that may be written but not read: its old contents cannot be
    // kept, so it is written as before, after the reservation alone.
    const bool writeOnly = error == EACCES && openLocked(target, O_WRONLY, fd, status) == 0;
    if (error != 0 && !writeOnly)
        return error;
    // A copy left by a killed save holds the last whole document.
    const bool earlierKept = !writeOnly && KeptCopy::pending(status);
    QByteArray kept;
    error = writeOnly ? 0 : KeptCopy::keep(fd, status, target, kept);
    keeping = error != 0;
    if (error == 0)
    {
        error = reserve(fd, status.st_size, data.size());
        const bool touched = error == 0 || earlierKept;
        if (error == 0)
            error = writeAllAt(fd, data);
        if (error == 0 && (::ftruncate(fd, data.size()) != 0 || ::fsync(fd) != 0))
            error = errno;
        if (error == 0 || !touched)
            KeptCopy::discard(kept);
        else if (!writeOnly)
            putBack(fd, status, target, kept);
    }
    // Closing drops the lock; the contents were synced before.
    ::close(fd);
    return error;
}

int recover(const QByteArray& target, QByteArray& document, bool& haveDocument)
{
    haveDocument = false;
    struct stat status = {};
    if (::stat(target.constData(), &status) != 0 || !S_ISREG(status.st_mode) || !KeptCopy::pending(status))
        return 0;
    int fd = -1;
    int error = openLocked(target, O_RDWR, fd, status);
    // A reader that may not write still waits for a live save and reads
    // the kept document instead of a half-written file.
    const int openError = error;
    if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)
        error = openLocked(target, O_RDONLY, fd, status);
    if (error != 0)
        return error;
    int dummy = 0;
    const QByteArray kept = KeptCopy::pathFor(status, dummy);
    if (!kept.isEmpty() && KeptCopy::read(kept, status, target, document))
    {
        haveDocument = true;
        error = openError != 0 ? openError : KeptCopy::restore(fd, kept, document);
    }
    ::close(fd);
    return error;
}
} // namespace InPlaceWrite
