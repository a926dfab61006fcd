/*
 * Reads, replaces and creates files so that a target path never shows half-written content, with
 * helpers for sizes and folders. The saving functions share one path: writeTemp() fills and syncs
 * a temporary beside the target, then rename() replaces the target or link() creates it only if
 * absent, and syncFolderOf() flushes the folder entry. Reading goes through openRegularFile(),
 * which refuses whatever isn't a regular file, and readToEnd(). Failures return false or -1, with
 * a message when the caller passed an error pointer.
 */
#include "launcher/files/FileUtil.h"

#include "launcher/files/Descriptors.h"

#include "launcher/files/SaveTemporary.h"

#include <functional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    // stat() follows symbolic links, so a link counts as what it points to and a dangling one as
    // missing.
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
        // Saved because close() and building the message may change errno, which the caller gets
        // back below.
        const int err = errno;
        ::close(fd);
        if (error)
            *error = "stat " + path.string() + ": " + errnoText(err);
        errno = err;
        return -1;
    }
    // Checked on the open descriptor rather than the path, so the file tested is the one returned
    // even if the name changes meanwhile.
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
    // Sized by the file, so that a regular file is read in one call.
    if (!readToEnd(fd, content, static_cast<size_t>(size) + 1))
    {
        if (error)
            *error = "read " + path.string() + ": " + errnoText(errno);
        ::close(fd);
        content.clear();
        return false;
    }
    ::close(fd);
    return true;
}

namespace
{

// Flushes the folder's entry for a file just renamed or linked, since syncing the file alone
// doesn't cover its name. Errors are ignored: the file is already in place by then. A bare name
// like "a.json" has an empty parent, so "." is used.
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

// Writes content into a new temporary file beside path, synced and still
// open and locked (so that no sweep takes it until it is renamed); false
// with the error set, the file removed.
bool writeTemp(const fs::path& path, const std::function<bool(int)>& write, unsigned mode,
               SaveTemporary& temp, std::string* error)
{
    int err = 0;
    if (!createSaveTemporary(path, mode, temp, err))
    {
        if (error)
            *error = "open " + path.string() + ": " + errnoText(err);
        return false;
    }
    bool ok = write(temp.fd);
    // Taken right after write() so later calls can't overwrite the reason; it means something only
    // when ok is false.
    err = errno;
    if (ok && ::fsync(temp.fd) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        ::unlink(temp.path.c_str());
        ::close(temp.fd);
        if (error)
            *error = "write " + path.string() + ": " + errnoText(err);
        return false;
    }
    return true;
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
        // write() may take only part: of 10 bytes with 4 taken, p moves by 4 and 6 are left for
        // the next round.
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
    SaveTemporary temp;
    if (!writeTemp(path, write, mode, temp, error))
        return false;
    const bool renamed = ::rename(temp.path.c_str(), path.c_str()) == 0;
    // Kept for the message, because unlink() and close() may set errno anew.
    const int err = errno;
    // Removed before the close, so the lock held through temp.fd covers the temporary until its
    // name is gone.
    if (!renamed)
        ::unlink(temp.path.c_str());
    // The contents were synced before the rename; closing adds nothing to report.
    ::close(temp.fd);
    if (!renamed)
    {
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
    SaveTemporary temp;
    if (!writeTemp(
            path, [&](int fd) { return writeAll(fd, content); }, mode, temp, error))
        return false;
    // link() refuses an existing target, unlike rename().
    int rc = ::link(temp.path.c_str(), path.c_str());
    // On success both names refer to the same file, so unlinking the temporary leaves path with
    // the full content; on failure it just clears up.
    int err = errno;
    ::unlink(temp.path.c_str());
    ::close(temp.fd);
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
    // Another process may have made the folder first, which is as good as success; a file of that
    // name isn't.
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
    // For "a/b/c" with only "a" present, the calls go down to "a", which exists, then make "a/b"
    // and then "a/b/c". The parent of "/" is "/" itself, so parent != path ends the recursion
    // there.
    fs::path parent = path.parent_path();
    if (!parent.empty() && parent != path && !makeFolders(parent, error, mode))
        return false;
    return makeFolder(path, error, mode);
}

} // namespace launcher
