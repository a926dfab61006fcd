/*
 * The constructor does all the work: it makes the folder, checks the name, creates the file and
 * writes the bytes. It stops at the first failure, so afterwards either m_path or m_problem is
 * set, never both.
 */
#include <Radar/FirmwareImageCopy.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all bytes; the error number of the failure, 0 on success.
int writeAll(int fd, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size())
    {
        const ssize_t put =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // An interrupted call wrote nothing, so the same range is tried again.
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as an I/O error, because repeating it could loop forever.
        if (put <= 0)
            return put < 0 ? errno : EIO;
        // A write may be short: if 60 of 100 bytes went out, the next call starts at offset 60
        // with 40 left.
        written += put;
    }
    return 0;
}
} // namespace

// The folder is made afresh with mode 0700 (mkdtemp).
FirmwareImageCopy::FirmwareImageCopy(const QByteArray& bytes, const QString& fileName)
    : m_folder(QDir::tempPath() + QStringLiteral("/sorvan-flash-XXXXXX"))
{
    if (!m_folder.isValid())
    {
        m_problem = QStringLiteral("no private folder for it: %1").arg(m_folder.errorString());
        return;
    }
    // A slash or a dot name could make the path lead out of the private folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
    {
        m_problem = QStringLiteral("%1 is no file name").arg(fileName);
        return;
    }
    const QString path = m_folder.filePath(fileName);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_problem = QStringLiteral("cannot create %1: %2").arg(path, systemError(errno));
        return;
    }
    const int writeError = writeAll(fd, bytes);
    // Closed even after a failed write, so the descriptor does not leak; close can itself report a
    // write error.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError != 0 || closeError != 0)
    {
        ::unlink(QFile::encodeName(path).constData());
        m_problem = QStringLiteral("cannot write %1: %2")
                        .arg(path, systemError(writeError ? writeError : closeError));
        return;
    }
    m_path = path;
}

// The folder goes with its file.
FirmwareImageCopy::~FirmwareImageCopy() = default;
