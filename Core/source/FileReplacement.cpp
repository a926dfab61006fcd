#include <Core/FileReplacement.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemReason(int error)
{
    return qt_error_string(error);
}

// Opens a new file beside the target, created with the target's permissions
// when it exists (the umask applies otherwise, as for any new file).
int createTemporary(const QByteArray& target, QByteArray& tempName, int& error)
{
    struct stat existing = {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        tempName = target + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            if (exists)
                (void)::fchmod(fd, existing.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    error = errno;
    return -1;
}

bool writeAll(int fd, const QByteArray& data, int& error)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0)
    {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// The rename itself reaches the disk only with its folder; a failure here
// does not undo the replacement, so it is not reported.
void syncFolder(const QByteArray& target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}
} // namespace

namespace FileReplacement
{
QString replace(const QString& path, const QByteArray& data)
{
    if (path.isEmpty())
        return systemReason(ENOENT);
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QByteArray tempName;
    int error = 0;
    const int fd = createTemporary(target, tempName, error);
    if (fd < 0)
        return systemReason(error);

    bool complete = writeAll(fd, data, error);
    if (complete && ::fsync(fd) != 0)
    {
        error = errno;
        complete = false;
    }
    // close reports what a network file system could not store.
    if (::close(fd) != 0 && complete)
    {
        error = errno;
        complete = false;
    }
    if (complete && ::rename(tempName.constData(), target.constData()) != 0)
    {
        error = errno;
        complete = false;
    }
    if (!complete)
    {
        ::unlink(tempName.constData());
        return systemReason(error);
    }
    syncFolder(target);
    return {};
}

QString describeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(path, reason);
}
} // namespace FileReplacement
