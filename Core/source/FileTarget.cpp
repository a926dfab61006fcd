#include "FileTarget.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;
} // namespace

namespace FileTarget
{
QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArray("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray resolve(const QByteArray& path, int& error)
{
    QByteArray current = path;
    if (!current.startsWith('/'))
    {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
        {
            error = errno;
            return {};
        }
        current = QByteArray(here) + '/' + current;
    }
    for (int links = 0; links <= kMaxLinks; ++links)
    {
        struct stat status = {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(static_cast<int>(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
        const ssize_t length =
            ::readlink(current.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0)
        {
            error = errno;
            return {};
        }
        target.truncate(static_cast<int>(length));
        // Taken as the kernel takes it, without lexical clean-up: ".." after
        // a linked folder leads out of the folder it points to.
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }
    error = ELOOP;
    return {};
}
} // namespace FileTarget
