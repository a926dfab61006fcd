/*
 * Runs its tests in a fixed order, from existence through name and size to a trial open, and
 * returns the reason of the first one that fails. A null string at the end means that every test
 * passed.
 */
#include "FirmwareImageCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace FirmwareImageCheck
{
QString problem(const QString& path, const QString& pattern)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    // Also the target of a link: a device or a pipe is never read.
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!pattern.isEmpty() && !QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                                   .match(info.fileName())
                                   .hasMatch())
        return QStringLiteral("its name does not match %1").arg(pattern);
    const qint64 size = info.size();
    if (size == 0)
        return QStringLiteral("the file is empty");
    if (size < kMinimumBytes)
        return QStringLiteral("%1 bytes are too few for a firmware image (at least %2)")
            .arg(size)
            .arg(kMinimumBytes);
    // Both limits belong to the accepted range: 8 and 524288 (512 * 1024) bytes pass, 7 and 524289
    // do not.
    if (size > kFlashBytes)
        return QStringLiteral("%1 bytes do not fit into the %2 bytes of the baseboard's flash")
            .arg(size)
            .arg(kFlashBytes);
    // Opening shows whether this user may read the file; no byte is read, and the destructor
    // closes it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: %1").arg(file.errorString());
    return QString();
}
} // namespace FirmwareImageCheck
