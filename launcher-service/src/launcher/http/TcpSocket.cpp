/*
 * Opens the service's listening TCP socket and reads socket state from the kernel through
 * TCP_INFO. The caller owns the descriptor that listenOn returns; when a step fails, nothing stays
 * open and the result is -1. The two queries leave the socket unchanged and answer a failed
 * getsockopt with 0 or false.
 */
#include "launcher/http/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::http
{

int listenOn(const std::string& host, int port, int* boundPort)
{
    const bool v6 = host.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Address reuse only: a second process must not be able to bind the
    // same port beside the running service.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage addr{};
    socklen_t length = 0;
    bool parsed = false;
    if (v6)
    {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        parsed = ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) == 1;
        length = sizeof *a;
    }
    else
    {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(port));
        parsed = ::inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1;
        length = sizeof *a;
    }
    // The range is checked before bind, as the cast above would turn port 65537 into 1.
    if (!parsed || port < 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
        ::listen(fd, 1024) != 0)
    {
        ::close(fd);
        return -1;
    }
    // For port 0 the kernel picked the number, so it is read back from the socket.
    length = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        *boundPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    return fd;
}

size_t listenQueueLength(int fd)
{
    // For a listening socket the kernel gives the length of its queue here.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_LISTEN)
        return info.tcpi_unacked;
    return 0;
}

bool stillConnected(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    // Once the client has closed its side the state is CLOSE_WAIT, which counts as gone.
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_ESTABLISHED;
}

} // namespace launcher::http
