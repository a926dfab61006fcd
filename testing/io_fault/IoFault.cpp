/*
 * Stands in front of the C library's pwrite, ftruncate and fsync and can make one chosen call on a
 * chosen file fail, kill the process or pause. A test arms a path fragment and a zero-based call
 * index; each wrapper then asks step(), which counts matching calls across all three functions and
 * acts at that index. Other calls go on to the real function found by dlsym. The armed settings
 * are one state shared by the whole process.
 */
#include "IoFault.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <sys/types.h>
#include <unistd.h>

namespace
{
constexpr size_t kPiece = 4096;

struct Armed
{
    std::mutex mutex;
    std::string pathPart;
    int operation = -1;
    IoFault::Action action = IoFault::Action::Fail;
    int error = 0;
    int notifyFd = -1;
    int resumeFd = -1;
    int seen = 0;
};

Armed& armed()
{
    static Armed state;
    return state;
}

// Checked first, so unarmed calls skip the path lookup.
std::atomic<bool> active{false};

bool concerns(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink adds no terminator, so one byte is kept free for it. A descriptor that cannot be
    // resolved counts as not concerned.
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return std::string(path).find(armed().pathPart) != std::string::npos;
}

// -1 when the operation goes on; else the errno value it fails with.
int step(int fd)
{
    if (!active.load() || !concerns(fd))
        return -1;
    std::lock_guard<std::mutex> lock(armed().mutex);
    // Counting starts at 0: operation 2 acts on the third matching call. A negative operation
    // matches none and merely counts.
    const int index = armed().seen++;
    if (index != armed().operation)
        return -1;
    if (armed().action == IoFault::Action::Kill)
        ::kill(::getpid(), SIGKILL);
    if (armed().action == IoFault::Action::Wait)
    {
        char byte = 1;
        (void)!::write(armed().notifyFd, &byte, 1);
        // Waits for one byte or end of file, retrying after signals. The mutex stays held, so
        // operations() and other matching calls block meanwhile.
        while (::read(armed().resumeFd, &byte, 1) < 0 && errno == EINTR)
        {
        }
        return -1;
    }
    return armed().error;
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

namespace IoFault
{
void arm(const std::string& pathPart, int operation, Action action, int error)
{
    std::lock_guard<std::mutex> lock(armed().mutex);
    armed().pathPart = pathPart;
    armed().operation = operation;
    armed().action = action;
    armed().error = error;
    armed().seen = 0;
    active = true;
}

void armPause(const std::string& pathPart, int operation, int notifyFd, int resumeFd)
{
    // Must come before the lock: arm() takes the same non-recursive mutex.
    arm(pathPart, operation, Action::Wait);
    std::lock_guard<std::mutex> lock(armed().mutex);
    armed().notifyFd = notifyFd;
    armed().resumeFd = resumeFd;
}

void disarm()
{
    // The count is kept, so operations() can still be read afterwards.
    active = false;
}

int operations()
{
    std::lock_guard<std::mutex> lock(armed().mutex);
    return armed().seen;
}
} // namespace IoFault

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static const auto through = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const bool mine = active.load() && concerns(fd);
    if (const int error = step(fd); error >= 0)
    {
        errno = error;
        return -1;
    }
    // Matching writes are cut to 4096 bytes, so a caller that loops over 10000 bytes makes three
    // operations: 4096, 4096 and 1808.
    return through(fd, data, mine && size > kPiece ? kPiece : size, offset);
}

extern "C" int ftruncate(int fd, off_t length)
{
    static const auto through = real<int (*)(int, off_t)>("ftruncate");
    if (const int error = step(fd); error >= 0)
    {
        errno = error;
        return -1;
    }
    return through(fd, length);
}

extern "C" int fsync(int fd)
{
    static const auto through = real<int (*)(int)>("fsync");
    if (const int error = step(fd); error >= 0)
    {
        errno = error;
        return -1;
    }
    return through(fd);
}
