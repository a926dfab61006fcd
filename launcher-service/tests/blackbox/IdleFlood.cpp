#include "IdleFlood.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::test
{

bool raiseOwnOpenFileLimit(int want)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= static_cast<rlim_t>(want))
        return true;
    if (limit.rlim_max < static_cast<rlim_t>(want))
        return false;
    limit.rlim_cur = static_cast<rlim_t>(want);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

namespace
{

// With a reset, not a FIN: a connection we close first would otherwise wait
// out TIME_WAIT on its local port for a minute, and a flood's thousand of
// those take ports that other tests' servers bind.
void closeAbortively(int fd)
{
    linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

} // namespace

IdleFlood::IdleFlood(int port, int connections) : port_(port)
{
    for (int i = 0; i < connections; ++i)
        fds_.push_back(connect());
    thread_ = std::thread([this] { run(); });
}

IdleFlood::~IdleFlood()
{
    stop_ = true;
    thread_.join();
    for (int fd : fds_)
        if (fd >= 0)
            closeAbortively(fd);
}

int IdleFlood::connect()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Never waits: a connect still under way is one more held connection.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS)
    {
        ::close(fd);
        return -1;
    }
    ++opened_;
    return fd;
}

void IdleFlood::run()
{
    std::vector<pollfd> polled(fds_.size());
    while (!stop_)
    {
        for (size_t i = 0; i < fds_.size(); ++i)
            polled[i] = pollfd{fds_[i], POLLIN, 0};
        if (::poll(polled.data(), polled.size(), 50) < 0)
            continue;
        for (size_t i = 0; i < fds_.size() && !stop_; ++i)
        {
            // A refused connect is tried again at the next round.
            const bool closed = fds_[i] < 0 || (polled[i].revents & (POLLIN | POLLHUP | POLLERR));
            if (!closed)
                continue;
            if (fds_[i] >= 0)
                closeAbortively(fds_[i]);
            fds_[i] = connect();
        }
    }
}

} // namespace launcher::test
