#include "launcher/startup/OpenFileLimit.h"

#include <sys/resource.h>

namespace launcher
{

void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    // Best effort: under the old limit the service still serves, with a
    // smaller connection table.
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace launcher
