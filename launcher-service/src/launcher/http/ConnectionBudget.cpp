#include "launcher/http/ConnectionBudget.h"

#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>

namespace launcher::http
{

namespace
{

// Descriptors the process has open now.
size_t openDescriptors()
{
    size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd"))
    {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.')
                ++count;
        ::closedir(dir);
        return count > 0 ? count - 1 : 0; // the listing's own descriptor
    }
    return 0;
}

} // namespace

size_t ConnectionBudget::capUnderDescriptorLimit(size_t maxConnections, size_t reserveDescriptors)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return maxConnections;
    const size_t soft = static_cast<size_t>(limit.rlim_cur);
    const size_t taken = openDescriptors() + reserveDescriptors;
    // Two descriptors a connection: its socket, and the file a streamed
    // reply keeps open while it is sent. A few connections even under a
    // tiny limit, so that the service stays reachable; eviction of idle
    // ones shares them out.
    const size_t room = soft > taken + 8 ? (soft - taken) / 2 : 4;
    return std::min(maxConnections, room);
}

bool ConnectionBudget::tryTake()
{
    size_t now = held_.load();
    do
    {
        if (now >= cap_.load())
            return false;
    } while (!held_.compare_exchange_weak(now, now + 1));
    return true;
}

void ConnectionBudget::give()
{
    --held_;
}

bool ConnectionBudget::take()
{
    if (tryTake())
        return true;
    if (!makeRoom || !makeRoom())
        return false;
    // The place that closing a connection has just freed. Another
    // admission may have taken a place meanwhile, so the count can pass the
    // cap by the few taking at once; refusing here instead would close the
    // very connection the room was made for.
    takeBeyondCap();
    return true;
}

} // namespace launcher::http
