/*
 * Creates the temporary files behind atomic saves and clears away those left behind. A writer gets
 * a randomly named file beside its target and holds a flock on it; the sweep removes a file only
 * when it can take that lock itself. Since a sweep can strike between creation and locking, both
 * sides compare device and inode once they have the lock, to be sure the name still leads to the
 * file they hold open.
 */
#include "launcher/files/SaveTemporary.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

namespace
{

const std::string kMarker = ".launcher-save-";
constexpr size_t kDigits = 16;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int lockExclusive(int fd, bool wait)
{
    // A signal can interrupt the wait, so the call is repeated. With wait false, a lock held
    // elsewhere comes back at once as EWOULDBLOCK.
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
    {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

bool isSaveTemporaryName(const std::string& name)
{
    // The 2 covers the leading dot and at least one character of the target's name. The check also
    // keeps the unsigned subtractions below from wrapping.
    if (name.size() < 2 + kMarker.size() + kDigits || name[0] != '.')
        return false;
    const size_t digits = name.size() - kDigits;
    if (name.compare(digits - kMarker.size(), kMarker.size(), kMarker) != 0)
        return false;
    for (size_t i = digits; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool createSaveTemporary(const fs::path& target, unsigned mode, SaveTemporary& temp, int& err)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        char digits[kDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(rng()));
        // Zero padding keeps the number at 16 lower-case digits, the form isSaveTemporaryName
        // requires: 255 gives 00000000000000ff.
        temp.path = (folder / ("." + target.filename().string() + kMarker + digits)).string();
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (temp.fd < 0)
        {
            if (errno == EEXIST || errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        // Another start's sweep may have taken it between the creation and
        // the lock; then another name is tried. Where locks are not
        // supported nothing is swept.
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (lockExclusive(temp.fd, true) != 0 ||
            (::fstat(temp.fd, &opened) == 0 && ::lstat(temp.path.c_str(), &named) == 0 &&
             sameFile(opened, named)))
            return true;
        ::close(temp.fd);
        temp.fd = -1;
    }
    err = EEXIST;
    return false;
}

std::vector<std::string> removeAbandonedSaveTemporaries(const fs::path& folder)
{
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (!isSaveTemporaryName(name))
            continue;
        // O_NONBLOCK keeps a FIFO with a matching name from blocking the open, and O_NOFOLLOW
        // refuses a symbolic link.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        // The order matters: unlinking comes last, with the lock held. A file whose writer still
        // holds its lock fails the third test and stays.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockExclusive(fd, false) == 0 &&
            ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named) &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0)
            removed.push_back(name);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace launcher
