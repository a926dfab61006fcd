/*
 * Resolves the kernel's link to the running executable and falls back to the caller's path, null
 * included, when that gives no target.
 */
#include "ProgramFolder.h"

#include <QFileInfo>

QString programFolder(const char* argv0)
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
    {
        const QString target = self.symLinkTarget();
        if (!target.isEmpty())
            return QFileInfo(target).absolutePath();
    }
    const QString program = argv0 ? QString::fromUtf8(argv0) : QString();
    return QFileInfo(program).absolutePath();
}
