#include "KeptCopy.h"

#include "InPlaceWrite.h"

#include <Core/StateFolder.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace
{
const QByteArray kMagic("sorvan kept copy 1\n");
constexpr qint64 kChunk = 64 * 1024;

const QString kPart = QStringLiteral("in-place-saves");

QByteArray folder(int& error)
{
    QString reason;
    const QString path = StateFolder::path(kPart, &reason);
    if (path.isEmpty())
        error = EACCES;
    return QFile::encodeName(path);
}

QByteArray nameFor(const struct stat& status)
{
    return QByteArray::number(static_cast<qulonglong>(status.st_dev), 16) + '-' +
           QByteArray::number(static_cast<qulonglong>(status.st_ino), 16);
}

// "<dev> <ino> <path length> <data length>\n<path>": the file the copy
// belongs to, so that a copy is never put into a file that merely reuses
// the inode number.
QByteArray headerFor(const struct stat& status, const QByteArray& target, qint64 dataLength)
{
    return kMagic + QByteArray::number(static_cast<qulonglong>(status.st_dev)) + ' ' +
           QByteArray::number(static_cast<qulonglong>(status.st_ino)) + ' ' +
           QByteArray::number(target.size()) + ' ' + QByteArray::number(dataLength) + '\n' + target;
}

int copyContents(int from, int to, qint64 offset, qint64& copied)
{
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    copied = 0;
    for (;;)
    {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), copied);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        const QByteArray chunk = QByteArray::fromRawData(buffer.data(), static_cast<int>(got));
        if (const int error = InPlaceWrite::writeAllAt(to, chunk, offset + copied))
            return error;
        copied += got;
    }
}

void syncFolderOf(const QByteArray& path)
{
    const int fd = ::open(path.left(path.lastIndexOf('/')).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A copy is written locked under "<name>.new" and renamed: one that nobody
// holds is what a save killed while keeping its copy left.
void removeUnfinished(const QByteArray& where)
{
    DIR* dir = ::opendir(where.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        if (!QByteArray(entry->d_name).endsWith(".new"))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The locked "<name>.new", or -1 with errno set.
int openUnfinished(const QByteArray& fresh)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int out =
            ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0)
            return -1;
        // Another save's sweep may have taken it between the open and the
        // lock; then it is gone and made again.
        struct stat opened = {};
        struct stat named = {};
        if (::flock(out, LOCK_EX) != 0 ||
            (::fstat(out, &opened) == 0 && ::stat(fresh.constData(), &named) == 0 && sameFile(opened, named)))
            return out;
        ::close(out);
    }
    errno = EAGAIN;
    return -1;
}
} // namespace

namespace KeptCopy
{
QByteArray pathFor(const struct stat& status, int& error)
{
    const QByteArray where = folder(error);
    return where.isEmpty() ? QByteArray() : where + '/' + nameFor(status);
}

bool pending(const struct stat& status)
{
    // Asked at every load: nothing is created for it.
    const QString where = StateFolder::location(kPart);
    return !where.isEmpty() &&
           ::access((QFile::encodeName(where) + '/' + nameFor(status)).constData(), F_OK) == 0;
}

int keep(int fd, const struct stat& status, const QByteArray& target, QByteArray& kept)
{
    int error = 0;
    kept = pathFor(status, error);
    if (kept.isEmpty())
        return error;
    QByteArray earlier;
    if (read(kept, status, target, earlier))
        return 0;
    // Written under another name and renamed, so that a copy under the
    // final name is always whole.
    removeUnfinished(kept.left(kept.lastIndexOf('/')));
    const QByteArray fresh = kept + ".new";
    const int out = openUnfinished(fresh);
    if (out < 0)
        return errno;
    struct stat now = {};
    if (::fstat(fd, &now) != 0)
        error = errno;
    const QByteArray header = headerFor(status, target, now.st_size);
    qint64 copied = 0;
    if (error == 0)
        error = InPlaceWrite::writeAllAt(out, header);
    if (error == 0)
        error = copyContents(fd, out, header.size(), copied);
    if (error == 0 && copied != now.st_size)
        error = EAGAIN; // the file changed under the lock: another writer ignores it
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(fresh.constData(), kept.constData()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(fresh.constData());
        return error;
    }
    syncFolderOf(kept);
    return 0;
}

int restore(int fd, const QByteArray& kept, const QByteArray& document)
{
    if (const int error = InPlaceWrite::writeAllAt(fd, document))
        return error;
    if (::ftruncate(fd, document.size()) != 0 || ::fsync(fd) != 0)
        return errno;
    discard(kept);
    return 0;
}

bool read(const QByteArray& kept, const struct stat& status, const QByteArray& target, QByteArray& data)
{
    data.clear();
    QFile file(QFile::decodeName(kept));
    if (!file.open(QIODevice::ReadOnly) || file.read(kMagic.size()) != kMagic)
        return false;
    const QList<QByteArray> fields = file.readLine(256).trimmed().split(' ');
    if (fields.size() != 4)
        return false;
    bool ok[4] = {};
    const qulonglong device = fields[0].toULongLong(&ok[0]);
    const qulonglong inode = fields[1].toULongLong(&ok[1]);
    const qint64 pathLength = fields[2].toLongLong(&ok[2]);
    const qint64 dataLength = fields[3].toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || device != static_cast<qulonglong>(status.st_dev) ||
        inode != static_cast<qulonglong>(status.st_ino) || pathLength <= 0 || pathLength > 4096 ||
        dataLength < 0 || file.size() - file.pos() != pathLength + dataLength)
        return false;
    const QByteArray recorded = file.read(pathLength);
    // The file it was kept for must still be this one: its path, or another
    // name of the same inode.
    struct stat named = {};
    if (recorded != target && (::stat(recorded.constData(), &named) != 0 || !sameFile(named, status)))
        return false;
    data = file.read(dataLength);
    return data.size() == dataLength;
}

void discard(const QByteArray& kept)
{
    if (!kept.isEmpty())
        (void)::unlink(kept.constData());
}
} // namespace KeptCopy
