/*
 * Decides whether a file can be a firmware image and reads it into memory in the same pass. The
 * cheap tests come first: file kind, name, version and size from the metadata, and the file is
 * opened only when they pass. Kind and size are then tested again on the open descriptor, because
 * the path may lead to another file by then. The first failing test supplies the returned text,
 * and the caller's buffer is written at the very end.
 */
#include <Radar/Common/FirmwareImageCheck.h>

#include <Radar/Common/FirmwareVersion.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Takes the error number as an argument, so that it is read before later calls can change errno.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes.
struct Descriptor
{
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        // A failed open leaves -1 here, which must not be closed.
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

QString sizeProblem(qint64 size)
{
    using namespace FirmwareImageCheck;
    // Comes before the minimum so that an empty file gets its own text. Sizes of 8 to 524288 bytes
    // pass; 7 and 524289 do not.
    if (size == 0)
        return QStringLiteral("the file is empty");
    if (size < kMinimumBytes)
        return QStringLiteral("%1 bytes are too few for a firmware image (at least %2)")
            .arg(size)
            .arg(kMinimumBytes);
    if (size > kFlashBytes)
        return QStringLiteral("%1 bytes do not fit into the %2 bytes of the baseboard's flash")
            .arg(size)
            .arg(kFlashBytes);
    return {};
}
} // namespace

namespace FirmwareImageCheck
{
QString read(const QString& path, const QString& pattern, QByteArray* bytes)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat before
    {
    };
    // Also the target of a link: a device or a pipe is never opened.
    if (::stat(nativePath.constData(), &before) != 0)
        return errno == ENOENT ? QStringLiteral("the file does not exist")
                               : QStringLiteral("it cannot be read: %1").arg(systemError(errno));
    if (!S_ISREG(before.st_mode))
        return QStringLiteral("it is not a regular file");
    const QString fileName = QFileInfo(path).fileName();
    // The converted wildcard is anchored to the whole name, so "*.bin" accepts "a.bin" but not
    // "a.bin.txt".
    if (!pattern.isEmpty() && !QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                                   .match(fileName)
                                   .hasMatch())
        return QStringLiteral("its name does not match %1").arg(pattern);
    const QString version = FirmwareVersion::ofImageName(fileName);
    if (!FirmwareVersion::numbers(version))
        return QStringLiteral("its version %1 is beyond what a board can report (each number up to %2)")
            .arg(version)
            .arg(std::numeric_limits<quint32>::max());
    QString problem = sizeProblem(before.st_size);
    if (!problem.isEmpty())
        return problem;

    // Never waits in its open, should a pipe have taken the file's place.
    const Descriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The file can vanish between stat and open, so a missing file is told apart here too.
    if (file.fd < 0)
        return errno == ENOENT ? QStringLiteral("the file does not exist")
                               : QStringLiteral("it cannot be read: %1").arg(systemError(errno));
    struct stat opened
    {
    };
    // Asks about the opened file itself, so a later swap of the path has no influence.
    if (::fstat(file.fd, &opened) != 0)
        return QStringLiteral("it cannot be read: %1").arg(systemError(errno));
    if (!S_ISREG(opened.st_mode))
        return QStringLiteral("it is not a regular file");
    problem = sizeProblem(opened.st_size);
    if (!problem.isEmpty())
        return problem;

    // One byte beyond the flash tells a file that grew meanwhile.
    QByteArray content(static_cast<int>(kFlashBytes + 1), Qt::Uninitialized);
    qint64 filled = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the end of the file
    // or a full buffer. An image of 524288 bytes leaves one byte free, and the next read returns
    // 0.
    while (filled < content.size())
    {
        const ssize_t got =
            ::read(file.fd, content.data() + filled, static_cast<size_t>(content.size() - filled));
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QStringLiteral("it cannot be read: %1").arg(systemError(errno));
        if (got == 0)
            break;
        filled += got;
    }
    // Cuts off the part of the buffer that was never filled and holds undefined bytes.
    content.truncate(static_cast<int>(filled));
    struct stat after
    {
    };
    // The bytes read, the size before and the size after must be equal. A file that grew from 1000
    // to 1200 bytes before the reading ended gives 1200 against 1000 and is refused.
    if (filled != opened.st_size || ::fstat(file.fd, &after) != 0 || after.st_size != filled)
        return QStringLiteral("it changed while it was read (still being copied?)");
    problem = sizeProblem(filled);
    if (!problem.isEmpty())
        return problem;
    // Reached after all tests passed, so a refusal leaves the caller's buffer as it was.
    if (bytes)
        *bytes = content;
    return {};
}
} // namespace FirmwareImageCheck
