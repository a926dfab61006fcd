/*
 * Works out the folder for a given part below the user's state directory and creates it on demand.
 * location only composes the path from the environment; path calls it, then makes the levels one
 * by one and stops at the first that fails.
 */
#include <Core/StateFolder.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace
{
QString stateHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative value does not count, and HOME is used instead.
    if (QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/state");
}

// One level; an existing folder is fine.
int makeFolder(const QString& folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
        return 0;
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat status = {};
    if (error == EEXIST && ::stat(QFile::encodeName(folder).constData(), &status) == 0 &&
        S_ISDIR(status.st_mode))
        return 0;
    // The name is taken, but not by a folder, and ENOTDIR tells the user more than "exists".
    return error == EEXIST ? ENOTDIR : error;
}
} // namespace

namespace StateFolder
{
QString location(const QString& part)
{
    const QString home = stateHome();
    return home.isEmpty() ? QString() : home + QStringLiteral("/Sorvan/") + part;
}

QString path(const QString& part, QString* error)
{
    const QString folder = location(part);
    if (folder.isEmpty())
    {
        if (error)
            *error = QStringLiteral("Neither XDG_STATE_HOME nor HOME is set");
        return {};
    }
    // Every missing level with the owner's access only.
    const QStringList levels = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& level : levels)
    {
        // For /home/a/.local this tries /home and /home/a, which normally exist already, before
        // .local.
        current += QLatin1Char('/') + level;
        if (const int failure = makeFolder(current))
        {
            if (error)
                *error = QStringLiteral("%1: %2").arg(current, qt_error_string(failure));
            return {};
        }
    }
    return folder;
}
} // namespace StateFolder
