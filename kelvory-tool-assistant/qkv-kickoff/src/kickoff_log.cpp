#include "kickoff_log.h"

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kickoff
{

void addLogs(const std::string& message)
{
    const int fd = ::open("qkv-kickoff.log", O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    const std::string line = std::string(stamp) + " " + message + "\n";
    // One write per line, so lines of two wrappers started together do not mix.
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    ::close(fd);
}

} // namespace kickoff
