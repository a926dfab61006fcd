/*
 * Moves bytes between open descriptors and memory until the whole request is done or a call fails,
 * and deletes folder trees. readAt() and writeAllAt() share the loop in wholeAt(), which passes
 * explicit offsets; readToEnd() instead uses and advances the descriptor's own offset. copyRange()
 * mixes the two, reading by offset and writing through writeAll() at the target's current
 * position. removeTreeAt() works downwards from an open folder, calling itself for each entry
 * before removing the folder that held it.
 */
#include "launcher/files/Descriptors.h"

#include "launcher/files/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher
{

bool isRegularFile(int fd, off_t& size)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

bool readToEnd(int fd, std::string& content, size_t sizeHint)
{
    // With a size, the first read goes straight into content; pieces of
    // unknown length go through the stack, so content grows by what was
    // read and no buffer is filled in vain.
    char piece[65536];
    bool direct = sizeHint > 0;
    size_t want = direct ? sizeHint : sizeof piece;
    for (;;)
    {
        const size_t old = content.size();
        char* into = piece;
        if (direct)
        {
            content.resize(old + want);
            into = content.data() + old;
        }
        const ssize_t n = ::read(fd, into, want);
        if (n < 0)
        {
            const int err = errno;
            // Drops the bytes that resize() added for this read, so content holds only what was
            // really read, also on failure.
            content.resize(old);
            if (err == EINTR)
                continue;
            errno = err;
            return false;
        }
        if (direct)
            content.resize(old + static_cast<size_t>(n));
        else
            content.append(piece, static_cast<size_t>(n));
        // A file of 100 bytes with a hint of 101 returns 100, which is short, so no second read is
        // needed to see the end. If it has grown to 101 or more, the read is full and the loop
        // goes on in 64 KiB pieces.
        if (static_cast<size_t>(n) < want)
            return true;
        direct = false;
        want = sizeof piece;
    }
}

namespace
{

// One positional transfer loop for reads and writes: call moves at most
// count bytes at an offset and returns what pread or pwrite return.
template <typename Call> bool wholeAt(size_t total, off_t at, Call call)
{
    for (size_t done = 0; done < total;)
    {
        const ssize_t n = call(done, total - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as failure here: for a read the file ended before total bytes, and
        // going on would loop forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool readAt(int fd, std::string& out, off_t begin, off_t end)
{
    // Requires begin <= end; a negative difference would turn into a huge size_t.
    out.resize(static_cast<size_t>(end - begin));
    return wholeAt(out.size(), begin,
                   [&](size_t done, size_t count, off_t at)
                   { return ::pread(fd, out.data() + done, count, at); });
}

bool writeAllAt(int fd, std::string_view text, off_t at)
{
    return wholeAt(text.size(), at,
                   [&](size_t done, size_t count, off_t offset)
                   { return ::pwrite(fd, text.data() + done, count, offset); });
}

bool copyRange(int from, off_t begin, off_t end, int to)
{
    std::string buffer(size_t{256} << 10, '\0');
    while (begin < end)
    {
        const size_t want =
            static_cast<size_t>(std::min<off_t>(end - begin, static_cast<off_t>(buffer.size())));
        const ssize_t n = ::pread(from, buffer.data(), want, begin);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (!writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
        begin += n;
    }
    return true;
}

namespace
{

bool failWith(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + errnoText(err);
    return false;
}

} // namespace

bool removeTreeAt(int dirfd, const std::string& name, std::string* error)
{
    struct stat st
    {
    };
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWith(error, "stat " + name, errno);
    if (!S_ISDIR(st.st_mode))
    {
        if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT)
            return failWith(error, "remove " + name, errno);
        return true;
    }
    // O_NOFOLLOW and O_DIRECTORY make the open fail if the name was swapped for a link or file
    // after the check above.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, "open " + name, errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir)
    {
        const int err = errno;
        ::close(fd);
        return failWith(error, "open " + name, err);
    }
    // Names are gathered before anything is deleted, because removing entries while readdir() runs
    // may disturb the listing.
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir))
    {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    bool ok = true;
    for (const std::string& n : names)
    {
        // dirfd() gives the descriptor that dir took over; entries are resolved below it, and
        // closedir() closes it after the loop.
        if (!removeTreeAt(::dirfd(dir), n, error))
        {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    if (!ok)
        return false;
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0)
        return failWith(error, "remove " + name, errno);
    return true;
}

} // namespace launcher
