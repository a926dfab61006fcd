#include "launcher/http/Connection.h"

#include <algorithm>
#include <cerrno>
#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::http
{

namespace
{

constexpr size_t kLargeReplyBytes = size_t{8} << 20;
constexpr size_t kPieceBytes = size_t{256} << 10;
// Pieces of a rest written in one turn before other connections get theirs.
constexpr int kPiecesPerTurn = 4;
// Asked of the kernel for each connection (it keeps twice that): a piece
// fits, and a loopback client that reads at once is not slowed.
constexpr size_t kSendBufferBytes = size_t{256} << 10;

} // namespace

Connection::Connection(int fd, const RequestParser::Limits& limits) : fd(fd), parser(limits)
{
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // A bounded send buffer: the kernel would otherwise grow each slow
    // reader's to megabytes, and many of them put every connection of the
    // machine under memory pressure.
    int sendBuffer = static_cast<int>(kSendBufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
}

Connection::~Connection()
{
    if (fd >= 0)
        ::close(fd);
}

bool Connection::receive(size_t bound, std::int64_t nowUs)
{
    char buffer[65536];
    for (;;)
    {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0 && state == State::Draining)
            continue;
        if (n > 0)
        {
            lastActive = nowUs;
            in.append(buffer, static_cast<size_t>(n));
            if (in.size() > bound)
                return false;
            // A long body goes to the parser a piece at a time, so that one
            // over the limit gets its 413 instead of being dropped whole.
            if (static_cast<size_t>(n) < sizeof buffer ||
                (state != State::Working && in.size() >= 4 * sizeof buffer))
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n == 0 && state != State::Draining)
        {
            // The client has sent all it will: what it sent is still
            // answered, then the connection ends.
            peerClosed = true;
            return true;
        }
        // End of stream or error: nothing more can be answered.
        return false;
    }
}

void Connection::take(OutgoingReply reply)
{
    if (out.empty())
        out = std::move(reply.bytes); // a long history is not copied again
    else
        out += reply.bytes;
    if (reply.rest)
    {
        restLeft = reply.rest->size();
        rest = std::move(reply.rest);
    }
    closing = closing || reply.close;
}

Connection::Flushed Connection::flush()
{
    int pieces = 0;
    for (;;)
    {
        while (outSent < out.size())
        {
            ssize_t n = ::send(fd, out.data() + outSent, out.size() - outSent, MSG_NOSIGNAL);
            if (n > 0)
            {
                outSent += static_cast<size_t>(n);
                sentBytes += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Flushed::Pending : Flushed::Broken;
        }
        if (!rest)
            break;
        if (restLeft == 0)
        {
            // Done: the source goes now, and so does its piece's buffer.
            const bool wasLarge = rest->size() >= kLargeReplyBytes;
            rest.reset();
            std::string().swap(out);
            outSent = 0;
            if (wasLarge)
                ::malloc_trim(0); // as below: a long history's memory goes back
            break;
        }
        if (++pieces > kPiecesPerTurn)
            return Flushed::Pending; // the socket is writable: the loop comes back at once
        // The next piece only once the last one is written: a connection
        // holds one piece at a time, however long the body.
        out.clear();
        outSent = 0;
        if (!rest->read(out, kPieceBytes) || out.empty() || out.size() > restLeft)
            return Flushed::Broken; // the client sees fewer bytes than announced
        restLeft -= out.size();
        if (restLeft == 0)
        {
            // A source with more than it announced made another body than
            // the one meant: its last piece is not sent.
            std::string more;
            if (!rest->read(more, 1) || !more.empty())
                return Flushed::Broken;
        }
    }
    if (out.capacity() >= kLargeReplyBytes)
    {
        // A long history's reply and the request's parsed copies are freed
        // by now; the allocator keeps such memory unless asked to give it
        // back, and the service would hold its largest peak for ever.
        std::string().swap(out);
        ::malloc_trim(0);
    }
    out.clear();
    outSent = 0;
    return Flushed::Drained;
}

std::uint64_t Connection::taken() const
{
    // What the kernel still holds of it, sent or not, is not taken yet.
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return sentBytes - std::min<std::uint64_t>(sentBytes, static_cast<std::uint64_t>(queued));
}

void Connection::noteProgress(std::int64_t nowMs, std::uint64_t takenNow, std::int64_t writeMs)
{
    if (state == State::Writing)
        longestPauseMs = std::max(longestPauseMs, nowMs - progressAt);
    takenBytes = takenNow;
    progressAt = nowMs;
    deadline = nowMs + writeMs;
}

bool Connection::large() const
{
    return out.capacity() >= kLargeReplyBytes || (rest && rest->size() >= kLargeReplyBytes);
}

void Connection::resetOnClose()
{
    // What a client that has stopped taking its reply left in the kernel
    // would stay there after the close, for minutes of probes of its closed
    // window: a reset drops it with the connection.
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0)
    {
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
}

} // namespace launcher::http
