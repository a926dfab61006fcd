/*
 * Opens and reads files after making sure that they are regular files, refusing folders, FIFOs and
 * devices. readAll goes through openForReading, which first asks check about the path and then
 * tests the opened descriptor itself. Each function reports through the returned string: empty
 * means success, anything else is the message.
 */
#include <Core/RegularFile.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString RegularFile::check(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file %1 does not exist.").arg(path);
    // isFile follows links, so a link to a regular file passes.
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file.").arg(path);
    return {};
}

QString RegularFile::openForReading(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    // A QFile cannot be opened twice, so one still open from an earlier use is closed first.
    file.close();
    const QString checked = check(path);
    if (!checked.isEmpty())
        return checked;
    if (path.startsWith(QLatin1Char(':')))
    {
        // A Qt resource: compiled into the program, never a FIFO or a device.
        file.setFileName(path);
        // Write access is masked out: ReadWrite becomes ReadOnly, while flags such as Text are
        // kept.
        if (!file.open((mode & ~QIODevice::WriteOnly) | QIODevice::ReadOnly))
            return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return {};
    }
    // Checked again on the open descriptor: the path may have been replaced
    // since. O_NONBLOCK keeps a FIFO swapped in from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return QStringLiteral("%1 is not a regular file.").arg(path);
    }
    // O_NONBLOCK was needed for the open alone; the descriptor goes back to blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle the QFile owns the descriptor once this succeeds; on failure it still
    // has to be closed here.
    if (!file.open(fd, (mode & ~QIODevice::WriteOnly) | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    }
    return {};
}

QString RegularFile::readAll(const QString& path, qint64 maxBytes, QByteArray& data)
{
    data.clear();
    QFile file;
    const QString error = openForReading(file, path);
    if (!error.isEmpty())
        return error;
    if (file.size() > maxBytes)
        return QStringLiteral("%1 holds %2 bytes, more than the %3 a settings file may hold.")
            .arg(path)
            .arg(file.size())
            .arg(maxBytes);
    // Read with the cap, in case the file grows meanwhile.
    data = file.read(maxBytes + 1);
    // One byte beyond the cap is enough to tell: with a cap of 100, a read of 101 bytes is refused
    // and one of 100 is accepted.
    if (data.size() > maxBytes)
    {
        data.clear();
        return QStringLiteral("%1 holds more than the %2 bytes a settings file may hold.")
            .arg(path)
            .arg(maxBytes);
    }
    return {};
}
