#include "launcher/files/FileUtil.h"

#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher
{

namespace fs = std::filesystem;

std::string errnoText(int err)
{
    return std::strerror(err);
}

bool fileExists(const fs::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return !S_ISDIR(st.st_mode);
}

std::int64_t getFileSize(const fs::path& path, std::string* error)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
    {
        if (error)
            *error = "stat " + path.string() + ": " + errnoText(errno);
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

int openRegularFile(const fs::path& path, std::string* error, off_t* size, int flags)
{
    // Without O_NONBLOCK a FIFO would hold the caller until some writer came;
    // on a regular file the flag changes nothing, so it stays set.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        if (error)
            *error = "open " + path.string() + ": " + errnoText(errno);
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
    {
        const int err = errno;
        ::close(fd);
        if (error)
            *error = "stat " + path.string() + ": " + errnoText(err);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        if (error)
            *error = path.string() + " is not a regular file";
        errno = EINVAL;
        return -1;
    }
    if (size)
        *size = st.st_size;
    return fd;
}

bool readWholeFile(const fs::path& path, std::string& content, std::string* error)
{
    content.clear();
    off_t size = 0;
    int fd = openRegularFile(path, error, &size);
    if (fd < 0)
        return false;
    // Read in one call when the size holds: a read that returns less than
    // asked for has reached the end.
    size_t chunk = static_cast<size_t>(size) + 1;
    for (;;)
    {
        size_t old = content.size();
        content.resize(old + chunk);
        ssize_t n = ::read(fd, content.data() + old, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                content.resize(old);
                continue;
            }
            if (error)
                *error = "read " + path.string() + ": " + errnoText(errno);
            ::close(fd);
            content.clear();
            return false;
        }
        content.resize(old + static_cast<size_t>(n));
        if (n == 0 || static_cast<size_t>(n) < chunk)
            break;
        chunk = 65536;
    }
    ::close(fd);
    return true;
}

namespace
{

std::string tempNameFor(const fs::path& path)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    return path.string() + suffix;
}

void syncFolderOf(const fs::path& path)
{
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0)
    {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Writes content into a new temporary file beside path; returns its name or
// an empty text with the error set.
std::string writeTemp(const fs::path& path, const std::function<bool(int)>& write, unsigned mode,
                      std::string* error)
{
    std::string temp = tempNameFor(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
    {
        if (error)
            *error = "open " + temp + ": " + errnoText(errno);
        return {};
    }
    bool ok = write(fd);
    int err = errno;
    if (ok && ::fsync(fd) != 0)
    {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        if (error)
            *error = "write " + path.string() + ": " + errnoText(err);
        return {};
    }
    return temp;
}

} // namespace

bool writeAll(int fd, std::string_view content)
{
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0)
    {
        ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFileAtomic(const fs::path& path, const std::string& content, std::string* error, unsigned mode)
{
    return writeFileAtomicWith(
        path, [&](int fd) { return writeAll(fd, content); }, error, mode);
}

bool writeFileAtomicWith(const fs::path& path, const std::function<bool(int fd)>& write, std::string* error,
                         unsigned mode)
{
    std::string temp = writeTemp(path, write, mode, error);
    if (temp.empty())
        return false;
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        int err = errno;
        ::unlink(temp.c_str());
        if (error)
            *error = "rename " + path.string() + ": " + errnoText(err);
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool createFileExclusiveAtomic(const fs::path& path, const std::string& content, bool& errExists,
                               std::string* error, unsigned mode)
{
    errExists = false;
    std::string temp = writeTemp(
        path, [&](int fd) { return writeAll(fd, content); }, mode, error);
    if (temp.empty())
        return false;
    // link() refuses an existing target, unlike rename().
    int rc = ::link(temp.c_str(), path.c_str());
    int err = errno;
    ::unlink(temp.c_str());
    if (rc != 0)
    {
        errExists = err == EEXIST;
        if (error)
            *error = "create " + path.string() + ": " + errnoText(err);
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool makeFolder(const fs::path& path, std::string* error, unsigned mode)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    int err = errno;
    struct stat st
    {
    };
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (error)
        *error = "mkdir " + path.string() + ": " + errnoText(err);
    return false;
}

bool makeFolders(const fs::path& path, std::string* error, unsigned mode)
{
    if (path.empty())
        return true;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return true;
        if (error)
            *error = "mkdir " + path.string() + ": not a directory";
        return false;
    }
    fs::path parent = path.parent_path();
    if (!parent.empty() && parent != path && !makeFolders(parent, error, mode))
        return false;
    return makeFolder(path, error, mode);
}

} // namespace launcher
