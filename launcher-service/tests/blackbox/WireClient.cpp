/*
 * Drives one loopback TCP connection byte by byte: the constructor connects, send and
 * finishSending push out raw bytes, and read cuts HTTP replies out of what has arrived. Received
 * bytes collect in buffer_, which outlasts a call to read, so a reply that arrives together with
 * the one before it waits there for the next call. closedWithin drops what it receives, so a reply
 * still wanted has to be read first. A failed connect leaves fd_ at -1, which the methods check
 * before they use the socket.
 */
#include "WireClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::test
{

namespace
{

using Clock = std::chrono::steady_clock;

// A deadline already past gives 0, because poll takes a negative timeout as a wait without end.
int msLeft(Clock::time_point until)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

WireClient::WireClient(int port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        ::close(fd_);
        fd_ = -1;
    }
}

WireClient::~WireClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool WireClient::send(const std::string& bytes)
{
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size())
    {
        // With MSG_NOSIGNAL a connection closed by the service ends in an error return; without it
        // SIGPIPE would kill the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

void WireClient::finishSending()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

std::optional<WireClient::Reply> WireClient::read(double seconds)
{
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;)
    {
        size_t headEnd = buffer_.find("\r\n\r\n");
        if (headEnd != std::string::npos)
        {
            Reply reply;
            reply.head = buffer_.substr(0, headEnd + 2);
            // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
            reply.status = std::atoi(reply.head.substr(9, 3).c_str());
            size_t length = 0;
            size_t at = reply.head.find("Content-Length: ");
            if (at != std::string::npos)
                length = std::stoul(reply.head.substr(at + 16));
            // An interim 100 reply has no body and is not the answer, so its head is dropped and
            // the rest of the buffer is looked at before more is received.
            if (reply.status == 100)
            {
                buffer_.erase(0, headEnd + 4);
                continue;
            }
            if (buffer_.size() >= headEnd + 4 + length)
            {
                reply.body = buffer_.substr(headEnd + 4, length);
                buffer_.erase(0, headEnd + 4 + length);
                return reply;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&p, 1, msLeft(until)) <= 0)
            return std::nullopt;
        char chunk[65536];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool WireClient::closedWithin(double seconds)
{
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (fd_ >= 0)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, msLeft(until)) <= 0)
            return false;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // A reset (-1) counts as closed just like an orderly end (0).
        if (n <= 0)
            return true;
    }
    return true;
}

} // namespace launcher::test
