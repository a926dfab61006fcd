#include "ReplacementTemporary.h"

#include "FileTarget.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// ".<name>.sorvan-save-<16 hex>": hidden, and a name no other program
// chooses, so that a sweep never takes another program's or the user's file.
const QByteArray kMarker(".sorvan-save-");
constexpr int kRandomDigits = 16;

// The part of the name before the random digits.
QByteArray prefixFor(const QByteArray& target)
{
    QByteArray name = FileTarget::nameOf(target);
    const int room = NAME_MAX - 1 - kMarker.size() - kRandomDigits;
    if (name.size() > room)
        name.truncate(room);
    return '.' + name + kMarker;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int lockExclusive(int fd, bool wait)
{
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
    {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether `entry` is a temporary name whose part before the random digits
// is `prefix` (exact) or, with `anyName`, a hidden name that ends with it.
bool isTemporaryOf(const QByteArray& entry, const QByteArray& prefix, bool anyName)
{
    const int start = entry.size() - kRandomDigits;
    if (start <= kMarker.size() || entry.mid(start - kMarker.size(), kMarker.size()) != kMarker)
        return false;
    for (int i = start; i < entry.size(); ++i)
    {
        const char c = entry.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    const QByteArray head = entry.left(start);
    return anyName ? head.size() > prefix.size() && head.startsWith('.') && head.endsWith(prefix)
                   : head == prefix;
}

// The name's last suffix with the marker, ".csv.sorvan-save-" for "a.csv"; empty
// when the name has none or is too long to keep it in its temporary names.
QByteArray kindPrefixFor(const QByteArray& target)
{
    const QByteArray name = FileTarget::nameOf(target);
    const int dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1 || prefixFor(target) != '.' + name + kMarker)
        return {};
    return name.mid(dot) + kMarker;
}

void removeMatching(const QByteArray& target, const QByteArray& prefix, bool anyName)
{
    const QByteArray folder = FileTarget::folderOf(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const QByteArray entryName(entry->d_name);
        if (!isTemporaryOf(entryName, prefix, anyName))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {};
        struct stat named = {};
        // Held by a writer that is still saving: left alone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockExclusive(fd, false) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            (void)::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

namespace ReplacementTemporary
{
int create(const QByteArray& target, unsigned mode, QByteArray& name, int& error)
{
    const QByteArray folder = FileTarget::folderOf(target);
    const QByteArray prefix = folder + '/' + prefixFor(target);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        name = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                            .rightJustified(kRandomDigits, '0');
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0)
        {
            if (errno == EEXIST || errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        // A sweep of another save may have taken the new file for a
        // leftover between its creation and the lock: then it is gone and
        // another name is tried. Where locks are not supported nothing is
        // swept, so nothing is lost.
        const int locked = lockExclusive(fd, true);
        struct stat opened = {};
        struct stat named = {};
        if (locked != 0 ||
            (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named)))
            return fd;
        ::close(fd);
    }
    error = EEXIST;
    return -1;
}

void removeLeftovers(const QByteArray& target)
{
    removeMatching(target, prefixFor(target), false);
}

void removeLeftoversOfKind(const QByteArray& target)
{
    const QByteArray prefix = kindPrefixFor(target);
    if (!prefix.isEmpty())
        removeMatching(target, prefix, true);
}
} // namespace ReplacementTemporary
