#include "launcher/http/HttpTransport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <dirent.h>
#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace launcher::http
{

namespace
{

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr std::int64_t kExpiryScanMs = 100;
constexpr size_t kLargeReplyBytes = size_t{8} << 20;
// One connection per wake-up: the listener wakes one waiting loop per new
// connection, so a burst of connections is shared out between the loops
// instead of landing on the first one woken.
constexpr int kAcceptBatch = 1;
constexpr size_t kPieceBytes = size_t{256} << 10;
// Asked of the kernel for each connection (it keeps twice that): a piece
// fits, and a loopback client that reads at once is not slowed.
constexpr size_t kSendBufferBytes = size_t{256} << 10;
// Searches for an idle connection to close. While loops are busy accepting a
// flood, the oldest connections may be clients whose requests wait unread;
// each search passes over one such.
constexpr int kEvictAttempts = 64;
// Pieces of a rest written in one turn before other connections get theirs.
constexpr int kPiecesPerTurn = 4;
// How soon a loop that left new connections in the queue looks again.
constexpr std::int64_t kAcceptPauseMs = 20;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Finer than the deadlines: connections accepted in one millisecond are
// still told apart when the oldest is closed.
std::int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* reasonOf(int status)
{
    switch (status)
    {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 424:
        return "Failed Dependency";
    case 428:
        return "Precondition Required";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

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

void appendNumber(std::string& out, std::uint64_t value)
{
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

int HttpTransport::loopCountFor(int wanted)
{
    if (wanted > 0)
        return wanted;
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0
                   ? CPU_COUNT(&set)
                   : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cpus, 1, 4);
}

HttpTransport::HttpTransport(Handler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)), workers_(options_.workersPerQueue)
{
    // Made here, so that stop() may wake them from any thread at any time.
    const int count = loopCountFor(options_.loops);
    for (int i = 0; i < count; ++i)
    {
        auto loop = std::make_unique<Loop>();
        loop->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        loops_.push_back(std::move(loop));
    }
}

HttpTransport::~HttpTransport()
{
    stop();
    workers_.stop();
    for (auto& loop : loops_)
    {
        for (auto& [id, c] : loop->connections)
            ::close(c.fd);
        for (int fd : {loop->epollFd, loop->wakeFd})
            if (fd >= 0)
                ::close(fd);
    }
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

std::string HttpTransport::serialize(const Reply& reply, bool headOnly, bool close)
{
    std::string out;
    out.reserve(160 + (headOnly ? 0 : reply.body.size()));
    out += "HTTP/1.1 ";
    appendNumber(out, static_cast<std::uint64_t>(reply.status));
    out += ' ';
    out += reasonOf(reply.status);
    out += "\r\n";
    if (!reply.contentType.empty())
    {
        out += "Content-Type: ";
        out += reply.contentType;
        out += "\r\n";
    }
    out += "Content-Length: ";
    appendNumber(out, reply.body.size() + (reply.rest ? reply.rest->size() : 0));
    out += "\r\n";
    for (const auto& [name, value] : reply.headers)
    {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly)
        out += reply.body;
    return out;
}

bool HttpTransport::bind(const std::string& host, int port)
{
    const bool v6 = host.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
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
    if (!parsed || port < 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
        ::listen(fd, 1024) != 0)
    {
        ::close(fd);
        return false;
    }
    length = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    listenFd_ = fd;
    return true;
}

void HttpTransport::wake(Loop& loop)
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(loop.wakeFd, &one, sizeof one);
}

void HttpTransport::stop()
{
    stopping_ = true;
    for (auto& loop : loops_)
        if (loop->wakeFd >= 0)
            wake(*loop);
}

size_t HttpTransport::computeConnectionCap() const
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return options_.maxConnections;
    const size_t soft = static_cast<size_t>(limit.rlim_cur);
    const size_t taken = openDescriptors() + options_.reserveDescriptors;
    // Two descriptors a connection: its socket, and the file a streamed
    // reply keeps open while it is sent. A few connections even under a
    // tiny limit, so that the service stays reachable; eviction of idle
    // ones shares them out.
    const size_t room = soft > taken + 8 ? (soft - taken) / 2 : 4;
    return std::min(options_.maxConnections, room);
}

bool HttpTransport::listen()
{
    if (listenFd_ < 0)
        return false;
    for (auto& loop : loops_)
    {
        if (loop->epollFd < 0 || loop->wakeFd < 0)
            return false;
        if (!watchListener(*loop))
            return false;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeId;
        ::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->wakeFd, &ev);
    }
    budget_.setCap(computeConnectionCap());
    budget_.makeRoom = [this] { return evictIdlestOfAll(); };
    std::vector<std::thread> others;
    for (size_t i = 1; i < loops_.size(); ++i)
        others.emplace_back([this, loop = loops_[i].get()] { run(*loop); });
    workers_.start(options_.workers);
    run(*loops_[0]);
    for (auto& t : others)
        t.join();
    workers_.stop();
    return true;
}

void HttpTransport::run(Loop& loop)
{
    std::int64_t nextScan = nowMs() + kExpiryScanMs;
    epoll_event events[256];
    while (!stopping_)
    {
        const std::int64_t wait = loop.listenerPaused
                                      ? std::clamp<std::int64_t>(loop.resumeAt - nowMs(), 0, kExpiryScanMs)
                                      : kExpiryScanMs;
        int n = ::epoll_wait(loop.epollFd, events, 256, static_cast<int>(wait));
        for (int i = 0; i < n; ++i)
        {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenerId)
            {
                acceptSome(loop); // takes the lock itself
                continue;
            }
            std::lock_guard<std::mutex> lock(loop.mutex);
            if (id == kWakeId)
            {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(loop.wakeFd, &count, sizeof count);
                takeDone(loop);
                continue;
            }
            auto it = loop.connections.find(id);
            if (it == loop.connections.end())
                continue;
            Connection& c = it->second;
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                readFrom(loop, id, c); // also writes what is pending
            else if (events[i].events & EPOLLOUT)
                serve(loop, id, c);
        }
        resumeAcceptingIfDue(loop);
        const std::int64_t now = nowMs();
        if (now >= nextScan)
        {
            std::lock_guard<std::mutex> lock(loop.mutex);
            expire(loop);
            nextScan = now + kExpiryScanMs;
        }
    }
}

void HttpTransport::acceptSome(Loop& loop)
{
    // A bounded batch: the requests of connections just accepted are read
    // before a flood of further connections can push them out; the
    // listener stays ready for the next round.
    for (int batch = 0; batch < kAcceptBatch; ++batch)
    {
        {
            // One place promised at a time over all loops: loops that each
            // saw the same closable connection would otherwise accept one
            // connection each for it. A full table none of whose
            // connections may be closed yet leaves the new connection in
            // the listen queue, its request with it, rather than accepting
            // and closing it.
            std::lock_guard<std::mutex> admitting(admissionMutex_);
            if (!mayAdmit())
            {
                pauseAccepting(loop);
                return;
            }
            ++admitting_;
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            const int err = errno;
            endAdmission(false);
            if (err == EINTR || err == ECONNABORTED)
                continue;
            if (err == EMFILE || err == ENFILE)
            {
                // Out of descriptors: an idle connection makes room now; with
                // none, closing connections get a moment instead of the
                // loop spinning on the listener.
                std::unique_lock<std::mutex> lock(loop.mutex);
                if (evictIdlest(loop))
                    continue;
                lock.unlock();
                pauseAccepting(loop);
            }
            return;
        }
        // Another user's program must not read or change this user's
        // tools: its connection ends before a byte of it is read, and closes
        // nobody's for its place.
        if (options_.sameUserOnly && !fromOwnUser(loop, fd))
        {
            endAdmission(false);
            ::close(fd);
            continue;
        }
        endAdmission(true);
        std::lock_guard<std::mutex> lock(loop.mutex);
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // A bounded send buffer: the kernel would otherwise grow each slow
        // reader's to megabytes, and many of them put every connection of
        // the machine under memory pressure.
        int sendBuffer = static_cast<int>(kSendBufferBytes);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        const std::uint64_t id = loop.nextId++;
        Connection& c = loop.connections[id];
        c.fd = fd;
        c.parser = RequestParser(options_.limits);
        c.lastActive = nowUs();
        c.deadline = nowMs() + options_.keepAliveSeconds * 1000;
        c.events = EPOLLIN;
        epoll_event ev{};
        ev.events = c.events;
        ev.data.u64 = id;
        ::epoll_ctl(loop.epollFd, EPOLL_CTL_ADD, fd, &ev);
        // A client usually sends its request with the connect: read it now,
        // so that the connection is in work before any eviction.
        readFrom(loop, id, c);
    }
}

void HttpTransport::endAdmission(bool admitted)
{
    std::lock_guard<std::mutex> admitting(admissionMutex_);
    --admitting_;
    // A full table makes room by closing the connection idle longest, so
    // that a flood of idle connections slows others but never shuts them
    // out. The closable connection promised may have gone meanwhile (its
    // client spoke again, or another loop's admission closed it): this
    // connection is kept all the same, a place beyond the cap, rather than
    // closed with its request unread.
    if (admitted && !budget_.take())
        budget_.takeBeyondCap();
}

bool HttpTransport::fromOwnUser(Loop& loop, int fd)
{
    std::string why;
    const std::optional<uid_t> owner =
        options_.ownerOf ? options_.ownerOf(fd, &why) : loop.peer.ownerOf(fd, &why);
    if (owner)
        return *owner == ::geteuid();
    // A client gone before its connection was accepted has no socket left
    // to find. One still connected whose owner cannot be told shows a
    // look-up that fails, and then it fails for every client.
    tcp_info info{};
    socklen_t length = sizeof info;
    const bool connected =
        ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_ESTABLISHED;
    if (connected && options_.ownerUnknown && !ownerUnknownTold_.exchange(true))
        options_.ownerUnknown(why);
    return false;
}

void HttpTransport::pauseAccepting(Loop& loop)
{
    if (!loop.listenerPaused)
    {
        ::epoll_ctl(loop.epollFd, EPOLL_CTL_DEL, listenFd_, nullptr);
        loop.listenerPaused = true;
    }
    loop.resumeAt = nowMs() + kAcceptPauseMs;
}

void HttpTransport::resumeAcceptingIfDue(Loop& loop)
{
    if (!loop.listenerPaused || nowMs() < loop.resumeAt)
        return;
    if (watchListener(loop))
        loop.listenerPaused = false;
    else
        loop.resumeAt = nowMs() + kAcceptPauseMs;
}

bool HttpTransport::watchListener(Loop& loop)
{
    // Exclusive: a new connection wakes one waiting loop, not all.
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.u64 = kListenerId;
    return ::epoll_ctl(loop.epollFd, EPOLL_CTL_ADD, listenFd_, &ev) == 0;
}

void HttpTransport::readFrom(Loop& loop, std::uint64_t id, Connection& c)
{
    char buffer[65536];
    // Bytes that arrive while a request is with a worker wait; a client
    // that sends far more than one request's worth meanwhile is dropped.
    const size_t bound = options_.limits.maxHeadBytes + options_.limits.maxBodyBytes + 65536;
    for (;;)
    {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0 && c.draining)
            continue;
        if (n > 0)
        {
            c.lastActive = nowUs();
            c.in.append(buffer, static_cast<size_t>(n));
            if (c.in.size() > bound)
            {
                closeConnection(loop, id);
                return;
            }
            // A long body goes to the parser a piece at a time, so that one
            // over the limit gets its 413 instead of being dropped whole.
            if (static_cast<size_t>(n) < sizeof buffer || (!c.busy && c.in.size() >= 4 * sizeof buffer))
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0 && !c.draining)
        {
            // The client has sent all it will: what it sent is still
            // answered, then the connection ends.
            c.peerClosed = true;
            break;
        }
        // End of stream or error: nothing more can be answered.
        closeConnection(loop, id);
        return;
    }
    serve(loop, id, c);
}

void HttpTransport::serve(Loop& loop, std::uint64_t id, Connection& c)
{
    for (;;)
    {
        if (c.busy || c.draining)
        {
            watch(loop, id, c, false);
            return;
        }
        switch (flush(c))
        {
        case Flushed::Broken:
            closeConnection(loop, id);
            return;
        case Flushed::Pending:
            // The socket took more, or the loop comes back for the next
            // pieces: the client is taking the reply.
            noteProgress(c, nowMs(), takenBy(c));
            c.writing = true;
            watch(loop, id, c, true);
            return;
        case Flushed::Drained:
            c.writing = false;
            c.longestPauseMs = 0;
            break;
        }
        if (c.closing)
        {
            if (c.peerClosed)
            {
                closeConnection(loop, id);
                return;
            }
            // The client may still be sending what was refused: the rest is
            // read and dropped until it ends, so that it gets to read the
            // reply instead of a reset.
            ::shutdown(c.fd, SHUT_WR);
            c.draining = true;
            c.deadline = nowMs() + options_.requestSeconds * 1000;
            continue;
        }
        const bool wasStarted = c.parser.started();
        const RequestParser::State state = c.parser.feed(c.in);
        if (c.parser.takeContinue())
            c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        if (state == RequestParser::State::NeedMore)
        {
            if (c.parser.started() && !wasStarted)
                c.deadline = nowMs() + options_.requestSeconds * 1000;
            else if (!c.parser.started() && c.awaitingIdle)
                c.deadline = nowMs() + options_.keepAliveSeconds * 1000;
            c.awaitingIdle = false;
            if (!c.out.empty())
                continue; // the 100 Continue goes out first
            if (c.peerClosed)
            {
                closeConnection(loop, id);
                return;
            }
            watch(loop, id, c, false);
            return;
        }
        if (state == RequestParser::State::Failed)
        {
            c.out += serialize(c.parser.failure(), false, true);
            c.closing = true;
            continue;
        }
        ++c.served;
        c.deadline = 0;
        c.awaitingIdle = true;
        const bool close = !c.parser.keepAlive() || c.served >= options_.keepAliveMaxRequests;
        Placement placement = options_.place ? options_.place(c.parser.request()) : Placement{};
        if (!placement.inlined)
        {
            offload(loop, id, c, std::move(placement), close);
            watch(loop, id, c, false);
            return;
        }
        take(c, answer(c.parser.request(), c.parser.isHead(), close));
        c.parser.reset();
        c.lastActive = nowUs();
    }
}

void HttpTransport::offload(Loop& loop, std::uint64_t id, Connection& c, Placement placement, bool close)
{
    c.busy = true;
    const bool head = c.parser.isHead();
    auto task = [this, loop = &loop, id, request = std::move(c.parser.request()), head, close]
    {
        Done done{id, answer(request, head, close)};
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(loop->doneMutex);
            first = loop->done.empty();
            loop->done.push_back(std::move(done));
        }
        // The loop takes the whole list when woken.
        if (first)
            wake(*loop);
    };
    c.parser.reset();
    workers_.post(std::move(placement.queue), std::move(task));
}

HttpTransport::Outgoing HttpTransport::answer(const Request& request, bool head, bool close)
{
    Reply reply;
    try
    {
        reply = handler_(request);
    }
    catch (const std::exception&)
    {
        reply = Reply::empty(500);
    }
    Outgoing out{serialize(reply, head, close), nullptr, close};
    // A HEAD reply announces the rest's length and sends none of it.
    if (!head && reply.rest && reply.rest->size() > 0)
        out.rest = std::move(reply.rest);
    return out;
}

void HttpTransport::take(Connection& c, Outgoing reply)
{
    if (c.out.empty())
        c.out = std::move(reply.bytes); // a long history is not copied again
    else
        c.out += reply.bytes;
    if (reply.rest)
    {
        c.restLeft = reply.rest->size();
        c.rest = std::move(reply.rest);
    }
    c.closing = c.closing || reply.close;
}

HttpTransport::Flushed HttpTransport::flush(Connection& c)
{
    int pieces = 0;
    for (;;)
    {
        while (c.outSent < c.out.size())
        {
            ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n > 0)
            {
                c.outSent += static_cast<size_t>(n);
                c.sentBytes += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Flushed::Pending : Flushed::Broken;
        }
        if (!c.rest)
            break;
        if (c.restLeft == 0)
        {
            // Done: the source goes now, and so does its piece's buffer.
            const bool large = c.rest->size() >= kLargeReplyBytes;
            c.rest.reset();
            std::string().swap(c.out);
            c.outSent = 0;
            if (large)
                ::malloc_trim(0); // as below: a long history's memory goes back
            break;
        }
        if (++pieces > kPiecesPerTurn)
            return Flushed::Pending; // the socket is writable: the loop comes back at once
        // The next piece only once the last one is written: a connection
        // holds one piece at a time, however long the body.
        c.out.clear();
        c.outSent = 0;
        if (!c.rest->read(c.out, kPieceBytes) || c.out.empty() || c.out.size() > c.restLeft)
            return Flushed::Broken; // the client sees fewer bytes than announced
        c.restLeft -= c.out.size();
        if (c.restLeft == 0)
        {
            // A source with more than it announced made another body than
            // the one meant: its last piece is not sent.
            std::string more;
            if (!c.rest->read(more, 1) || !more.empty())
                return Flushed::Broken;
        }
    }
    if (c.out.capacity() >= kLargeReplyBytes)
    {
        // A long history's reply and the request's parsed copies are freed
        // by now; the allocator keeps such memory unless asked to give it
        // back, and the service would hold its largest peak for ever.
        std::string().swap(c.out);
        ::malloc_trim(0);
    }
    c.out.clear();
    c.outSent = 0;
    return Flushed::Drained;
}

void HttpTransport::watch(Loop& loop, std::uint64_t id, Connection& c, bool writing)
{
    // A client that has ended its side would wake the loop for ever.
    const std::uint32_t events = (c.peerClosed ? 0u : EPOLLIN) | (writing ? EPOLLOUT : 0u);
    if (events == c.events)
        return;
    c.events = events;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    ::epoll_ctl(loop.epollFd, EPOLL_CTL_MOD, c.fd, &ev);
}

void HttpTransport::takeDone(Loop& loop)
{
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(loop.doneMutex);
        done.swap(loop.done);
    }
    for (Done& d : done)
    {
        auto it = loop.connections.find(d.id);
        if (it == loop.connections.end())
            continue;
        Connection& c = it->second;
        c.busy = false;
        c.lastActive = nowUs();
        take(c, std::move(d.reply));
        serve(loop, d.id, c);
    }
}

std::uint64_t HttpTransport::takenBy(const Connection& c)
{
    // What the kernel still holds of it, sent or not, is not taken yet.
    int queued = 0;
    if (::ioctl(c.fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return c.sentBytes - std::min<std::uint64_t>(c.sentBytes, static_cast<std::uint64_t>(queued));
}

void HttpTransport::expire(Loop& loop)
{
    const std::int64_t now = nowMs();
    // With whether the reply in hand is given up.
    std::vector<std::pair<std::uint64_t, bool>> late;
    for (auto& [id, c] : loop.connections)
    {
        if (c.busy)
            continue;
        // A client that reads slowly may leave the socket unwritable for
        // longer than the deadline while the large send buffer drains: it
        // is cut only once it has taken nothing for that long.
        if (c.writing)
        {
            const std::uint64_t taken = takenBy(c);
            if (taken != c.takenBytes)
                noteProgress(c, now, taken);
        }
        if (c.deadline != 0 && now > c.deadline)
            late.emplace_back(id, c.writing);
    }
    for (const auto& [id, abandoned] : late)
        closeConnection(loop, id, abandoned);
}

bool HttpTransport::idle(const Connection& c)
{
    return !c.busy && c.outSent == c.out.size() && !c.rest;
}

void HttpTransport::noteProgress(Connection& c, std::int64_t now, std::uint64_t taken)
{
    if (c.writing)
        c.longestPauseMs = std::max(c.longestPauseMs, now - c.progressAt);
    c.takenBytes = taken;
    c.progressAt = now;
    c.deadline = now + options_.writeSeconds * 1000;
}

AdmissionPolicy::Facts HttpTransport::factsOf(const Connection& c)
{
    return {idle(c), c.busy, c.writing, c.served > 0, c.lastActive, c.progressAt, c.longestPauseMs};
}

int HttpTransport::evictionRank(const Connection& c, std::int64_t now) const
{
    return policy_.rank(factsOf(c), now, [&c] { return takenBy(c) != c.takenBytes; });
}

AdmissionPolicy::Key HttpTransport::evictionKey(const Connection& c, std::int64_t now) const
{
    return AdmissionPolicy::key(evictionRank(c, now), factsOf(c));
}

std::unordered_map<std::uint64_t, HttpTransport::Connection>::iterator HttpTransport::idlestOf(Loop& loop)
{
    auto& connections = loop.connections;
    auto idlest = connections.end();
    AdmissionPolicy::Key best;
    const std::int64_t now = nowMs();
    for (auto it = connections.begin(); it != connections.end(); ++it)
    {
        const Connection& c = it->second;
        const AdmissionPolicy::Key key = evictionKey(c, now);
        if (std::get<0>(key) < 0)
            continue;
        if (idlest == connections.end() || key < best)
        {
            idlest = it;
            best = key;
        }
    }
    return idlest;
}

bool HttpTransport::closeIfQuiet(Loop& loop, std::uint64_t id)
{
    auto it = loop.connections.find(id);
    if (it == loop.connections.end() || evictionRank(it->second, nowMs()) < 0)
        return false;
    // A request may have arrived that the loop has not read yet: then the
    // connection is in use, not idle.
    int waiting = 0;
    if (::ioctl(it->second.fd, FIONREAD, &waiting) == 0 && waiting > 0)
    {
        it->second.lastActive = nowUs();
        return false;
    }
    // A reply not yet handed to the kernel whole is given up; one that was
    // still reaches its client after the close.
    closeConnection(loop, id, !idle(it->second));
    return true;
}

bool HttpTransport::evictIdlest(Loop& loop)
{
    for (int attempt = 0; attempt < kEvictAttempts; ++attempt)
    {
        auto idlest = idlestOf(loop);
        if (idlest == loop.connections.end())
            return false;
        if (closeIfQuiet(loop, idlest->first))
            return true;
    }
    return false;
}

void HttpTransport::judgeStallsByQueue()
{
    // For a listening socket the kernel gives the length of its queue.
    tcp_info info{};
    socklen_t length = sizeof info;
    size_t queued = 0;
    if (::getsockopt(listenFd_, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_LISTEN)
        queued = info.tcpi_unacked;
    policy_.judgeQueue(queued, budget_.cap());
}

bool HttpTransport::mayAdmit()
{
    size_t wanted = AdmissionPolicy::closableWanted(budget_.held(), budget_.cap(), admitting_);
    if (wanted == 0)
        return true;
    judgeStallsByQueue();
    // Any connections that may be closed will do: the eviction picks which.
    const std::int64_t now = nowMs();
    for (auto& loop : loops_)
    {
        std::lock_guard<std::mutex> lock(loop->mutex);
        for (const auto& entry : loop->connections)
        {
            if (evictionRank(entry.second, now) >= 0 && --wanted == 0)
                return true;
        }
    }
    return false;
}

bool HttpTransport::evictIdlestOfAll()
{
    // The whole table is searched, as one loop's share may be small: a
    // client's connection then lasts as long as under one loop. One loop's
    // lock at a time, so that no two loops wait on each other; a connection
    // that got work meanwhile is passed over in a new search.
    for (int attempt = 0; attempt < kEvictAttempts; ++attempt)
    {
        Loop* owner = nullptr;
        std::uint64_t id = 0;
        AdmissionPolicy::Key best;
        for (auto& loop : loops_)
        {
            std::lock_guard<std::mutex> lock(loop->mutex);
            auto idlest = idlestOf(*loop);
            if (idlest == loop->connections.end())
                continue;
            const AdmissionPolicy::Key key = evictionKey(idlest->second, nowMs());
            if (!owner || key < best)
            {
                owner = loop.get();
                id = idlest->first;
                best = key;
            }
        }
        if (!owner)
            return false;
        // Its loop looks events up by id under this lock: one still pending
        // for it finds nothing.
        std::lock_guard<std::mutex> lock(owner->mutex);
        if (closeIfQuiet(*owner, id))
            return true;
    }
    return false;
}

void HttpTransport::closeConnection(Loop& loop, std::uint64_t id, bool abandoned)
{
    auto it = loop.connections.find(id);
    if (it == loop.connections.end())
        return;
    ::epoll_ctl(loop.epollFd, EPOLL_CTL_DEL, it->second.fd, nullptr);
    // What a client that has stopped taking its reply left in the kernel
    // would stay there after the close, for minutes of probes of its closed
    // window: a reset drops it with the connection.
    int queued = 0;
    if (abandoned && ::ioctl(it->second.fd, SIOCOUTQ, &queued) == 0 && queued > 0)
    {
        linger reset{1, 0};
        ::setsockopt(it->second.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(it->second.fd);
    const bool large = it->second.out.capacity() >= kLargeReplyBytes ||
                       (it->second.rest && it->second.rest->size() >= kLargeReplyBytes);
    loop.connections.erase(it);
    budget_.give();
    // A long reply that its client left unread: its memory goes back too.
    if (large)
        ::malloc_trim(0);
}

} // namespace launcher::http
