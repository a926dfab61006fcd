/*
 * Runs a group of slow or stuck HTTP clients from one thread. The constructor opens a connection
 * and sends a request for each reader, then starts the thread, which from then on alone handles
 * the readers until the destructor joins it. Every tick adds to a reader's byte allowance and take
 * spends it on the reply; when a reply is whole or its connection ends, open replaces the
 * connection and asks again. Readers without a pace are only watched for the end of their
 * connection.
 */
#include "HistoryReaders.h"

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

constexpr int kTickMs = 50;

void closeAbortively(int fd)
{
    // Lingering for zero seconds makes close send a reset and discard unsent data.
    linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

} // namespace

HistoryReaders::HistoryReaders(Options options) : options_(std::move(options))
{
    readers_.resize(static_cast<size_t>(options_.readers));
    for (size_t i = 0; i < readers_.size(); ++i)
    {
        // With two tools, readers 0, 2 and 4 ask for the first and 1 and 3 for the second. The
        // list must not be empty when there are readers.
        readers_[i].tool = options_.tools[i % options_.tools.size()];
        open(readers_[i]);
    }
    thread_ = std::thread([this] { run(); });
}

HistoryReaders::~HistoryReaders()
{
    stop_ = true;
    // The join comes before the sockets are closed, since the thread may still be using or
    // replacing them.
    thread_.join();
    for (Reader& r : readers_)
        if (r.fd >= 0)
            closeAbortively(r.fd);
}

void HistoryReaders::open(Reader& reader)
{
    if (reader.fd >= 0)
        closeAbortively(reader.fd);
    reader.head.clear();
    // The allowance is not reset with these, so the pace carries over from one reply to the next.
    reader.left = -1;
    reader.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (reader.fd < 0)
        return;
    // A small window, so that the reply waits for the reader rather than
    // in the kernel's buffers.
    int window = 16 << 10;
    ::setsockopt(reader.fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options_.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect completes once the service's kernel has queued it, accepted
    // or not; the request waits with it.
    const std::string request =
        "GET /kelvory-service/state/" + reader.tool + "/history HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(reader.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(reader.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
    {
        ::close(reader.fd);
        reader.fd = -1;
        return;
    }
    ++asked_;
}

bool HistoryReaders::take(Reader& reader)
{
    char chunk[16384];
    // With less than one byte allowed, want would be 0, and recv would return 0 as if the service
    // had closed the connection.
    while (reader.allowance >= 1)
    {
        const size_t want = std::min(sizeof chunk, static_cast<size_t>(reader.allowance));
        const ssize_t n = ::recv(reader.fd, chunk, want, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0)
        {
            ++cut_; // ended by the service
            return false;
        }
        reader.allowance -= static_cast<double>(n);
        size_t used = 0;
        if (reader.left < 0)
        {
            reader.head.append(chunk, static_cast<size_t>(n));
            const size_t end = reader.head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            ++heads_;
            if (reader.head.compare(0, 12, "HTTP/1.1 200") != 0)
                ++refused_;
            const size_t at = reader.head.find("Content-Length: ");
            // Without a length the body counts as empty, so the reader asks again right after the
            // head.
            reader.left = at == std::string::npos ? 0 : std::stoll(reader.head.substr(at + 16));
            // Only this chunk's share of the head is used up. If 100 bytes came before, this chunk
            // brings 500 and the blank line is at 196, then 400 bytes belong to the body and used
            // is 100.
            used = static_cast<size_t>(n) - (reader.head.size() - end - 4);
        }
        reader.left -= static_cast<long long>(static_cast<size_t>(n) - used);
        if (reader.left <= 0)
            return false; // whole: it asks again
    }
    return true;
}

void HistoryReaders::run()
{
    const double perTick = static_cast<double>(options_.bytesPerSecond) * kTickMs / 1000.0;
    std::vector<pollfd> polled(readers_.size());
    auto next = std::chrono::steady_clock::now();
    while (!stop_)
    {
        // Advancing a fixed schedule, rather than sleeping a fixed time, keeps the work of a tick
        // from slowing the pace.
        next += std::chrono::milliseconds(kTickMs);
        for (size_t i = 0; i < readers_.size(); ++i)
            polled[i] = pollfd{readers_[i].fd, static_cast<short>(POLLRDHUP), 0};
        ::poll(polled.data(), polled.size(), 0);
        for (size_t i = 0; i < readers_.size() && !stop_; ++i)
        {
            Reader& r = readers_[i];
            if (r.fd < 0)
            {
                open(r); // a refused connect is tried again next tick
                continue;
            }
            if (perTick > 0)
            {
                // At 100000 bytes per second a tick adds 5000, and at most 10000 are saved up, so
                // a reader that waited for data cannot catch up in one large burst.
                r.allowance = std::min(r.allowance + perTick, 2 * perTick);
                if (!take(r))
                    open(r);
            }
            else if (polled[i].revents & (POLLRDHUP | POLLHUP | POLLERR))
            {
                open(r); // a reader that never reads sees only the end
            }
        }
        std::this_thread::sleep_until(next);
    }
}

} // namespace launcher::test
