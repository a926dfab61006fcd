#include "launcher/http/HttpTransport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <dirent.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
constexpr int kAcceptBatch = 64;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* reasonOf(int status)
{
    switch (status)
    {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 424: return "Failed Dependency";
    case 428: return "Precondition Required";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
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

} // namespace

HttpTransport::HttpTransport(Handler handler, Options options)
    : handler_(std::move(handler)), options_(options)
{
}

HttpTransport::~HttpTransport()
{
    stop();
    for (auto& [id, c] : connections_)
        ::close(c.fd);
    for (int fd : {listenFd_, epollFd_, wakeFd_})
        if (fd >= 0)
            ::close(fd);
}

std::string HttpTransport::serialize(const Reply& reply, bool headOnly, bool close)
{
    std::string out;
    out.reserve(160 + reply.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(reply.status);
    out += ' ';
    out += reasonOf(reply.status);
    out += "\r\n";
    if (!reply.contentType.empty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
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

void HttpTransport::stop()
{
    stopping_ = true;
    if (wakeFd_ >= 0)
    {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    jobsCv_.notify_all();
}

size_t HttpTransport::computeConnectionCap() const
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return options_.maxConnections;
    const size_t soft = static_cast<size_t>(limit.rlim_cur);
    const size_t taken = openDescriptors() + options_.reserveDescriptors;
    // A few connections even under a tiny limit, so that the service stays
    // reachable; eviction of idle ones shares them out.
    const size_t room = soft > taken + 4 ? soft - taken : 4;
    return std::min(options_.maxConnections, room);
}

bool HttpTransport::listen()
{
    if (listenFd_ < 0)
        return false;
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd_ < 0 || wakeFd_ < 0)
        return false;
    connectionCap_ = computeConnectionCap();
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenerId;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    ev.data.u64 = kWakeId;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    for (int i = 0; i < options_.workers; ++i)
        workers_.emplace_back([this] { workerLoop(); });

    std::int64_t nextScan = nowMs() + kExpiryScanMs;
    epoll_event events[256];
    while (!stopping_)
    {
        int n = ::epoll_wait(epollFd_, events, 256, static_cast<int>(kExpiryScanMs));
        for (int i = 0; i < n; ++i)
        {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenerId)
            {
                acceptAll();
                continue;
            }
            if (id == kWakeId)
            {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
                takeDone();
                continue;
            }
            auto it = connections_.find(id);
            if (it == connections_.end())
                continue;
            Connection& c = it->second;
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                readFrom(id, c); // also writes what is pending
            else if (events[i].events & EPOLLOUT)
                advance(id, c);
        }
        const std::int64_t now = nowMs();
        if (now >= nextScan)
        {
            expire();
            nextScan = now + kExpiryScanMs;
        }
    }

    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.clear();
    }
    jobsCv_.notify_all();
    for (auto& w : workers_)
        w.join();
    workers_.clear();
    return true;
}

void HttpTransport::workerLoop()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            auto next = jobs_.end();
            jobsCv_.wait(lock, [&] { return stopping_ || (next = nextJob()) != jobs_.end(); });
            if (stopping_)
                return;
            job = std::move(*next);
            jobs_.erase(next);
            if (!job.queue.empty())
                ++busyPerQueue_[job.queue];
        }
        Reply reply;
        try
        {
            reply = handler_(job.request);
        }
        catch (const std::exception&)
        {
            reply = Reply::empty(500);
        }
        Done done{job.id, serialize(reply, job.head, job.close), job.close};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(std::move(done));
            if (!job.queue.empty() && --busyPerQueue_[job.queue] == 0)
                busyPerQueue_.erase(job.queue);
        }
        // A job of this queue may wait for the worker just freed.
        if (!job.queue.empty())
            jobsCv_.notify_all();
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

std::deque<HttpTransport::Job>::iterator HttpTransport::nextJob()
{
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
    {
        if (it->queue.empty())
            return it;
        auto busy = busyPerQueue_.find(it->queue);
        if (busy == busyPerQueue_.end() || busy->second < options_.workersPerQueue)
            return it;
    }
    return jobs_.end();
}

void HttpTransport::acceptAll()
{
    // A bounded batch: the requests of connections just accepted are read
    // before a flood of further connections can push them out.
    for (int batch = 0; batch < kAcceptBatch; ++batch)
    {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE)
            {
                // Out of descriptors: an idle connection makes room; with
                // none, closing connections get a moment instead of the
                // loop spinning on the listener.
                if (evictIdlest())
                    continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return;
        }
        // A full table makes room by closing the connection idle longest,
        // so that a flood of idle connections slows others but never shuts
        // them out.
        if (connections_.size() >= connectionCap_ && !evictIdlest())
        {
            ::close(fd);
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        const std::uint64_t id = nextId_++;
        Connection& c = connections_[id];
        c.fd = fd;
        c.parser = RequestParser(options_.limits);
        c.lastActive = nowMs();
        c.deadline = c.lastActive + options_.keepAliveSeconds * 1000;
        c.events = EPOLLIN;
        epoll_event ev{};
        ev.events = c.events;
        ev.data.u64 = id;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
        // A client usually sends its request with the connect: read it now,
        // so that the connection is in work before any eviction.
        readFrom(id, c);
    }
}

void HttpTransport::readFrom(std::uint64_t id, Connection& c)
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
            c.lastActive = nowMs();
            c.in.append(buffer, static_cast<size_t>(n));
            if (c.in.size() > bound)
            {
                closeConnection(id);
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
            c.closing = true;
            advance(id, c);
            auto it = connections_.find(id);
            if (it == connections_.end())
                return;
            if (it->second.busy)
            {
                watch(id, it->second, false);
                return;
            }
        }
        // End of stream or error: nothing more can be answered.
        closeConnection(id);
        return;
    }
    advance(id, c);
}

void HttpTransport::advance(std::uint64_t id, Connection& c)
{
    while (!c.busy && (!c.closing || c.peerClosed) && !c.draining && c.outSent == c.out.size())
    {
        const bool wasStarted = c.parser.started();
        RequestParser::State state = c.parser.feed(c.in);
        if (c.parser.takeContinue())
            c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        if (state == RequestParser::State::NeedMore)
        {
            if (c.parser.started() && !wasStarted)
                c.deadline = nowMs() + options_.requestSeconds * 1000;
            break;
        }
        if (state == RequestParser::State::Failed)
        {
            c.out += serialize(c.parser.failure(), false, true);
            c.closing = true;
            break;
        }
        ++c.served;
        const bool close = !c.parser.keepAlive() || c.served >= options_.keepAliveMaxRequests;
        Job job{id, std::move(c.parser.request()), c.parser.isHead(), close, {}};
        if (options_.queueKey)
            job.queue = options_.queueKey(job.request);
        c.parser.reset();
        c.busy = true;
        c.deadline = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        jobsCv_.notify_one();
    }
    // While a worker has the request, its reply comes first.
    if (!c.busy && (!c.out.empty() || c.closing))
        sendOut(id, c);
}

bool HttpTransport::flush(Connection& c)
{
    if (c.draining)
        return true;
    while (c.outSent < c.out.size())
    {
        ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n > 0)
        {
            c.outSent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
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
    if (c.closing && c.peerClosed)
        return false;
    if (c.closing)
    {
        // The client may still be sending what was refused: the rest is
        // read and dropped until it ends, so that it gets to read the reply
        // instead of a reset.
        ::shutdown(c.fd, SHUT_WR);
        c.draining = true;
        c.deadline = nowMs() + options_.requestSeconds * 1000;
    }
    return true;
}

void HttpTransport::watch(std::uint64_t id, Connection& c, bool writing)
{
    // A client that has ended its side would wake the loop for ever.
    const std::uint32_t events = (c.peerClosed ? 0u : EPOLLIN) | (writing ? EPOLLOUT : 0u);
    if (events == c.events)
        return;
    c.events = events;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
}

void HttpTransport::sendOut(std::uint64_t id, Connection& c)
{
    if (!flush(c))
    {
        closeConnection(id);
        return;
    }
    const bool pending = !c.draining && c.outSent < c.out.size();
    if (pending)
        c.deadline = nowMs() + options_.writeSeconds * 1000;
    else if (!c.busy && !c.draining && !c.parser.started())
        c.deadline = nowMs() + options_.keepAliveSeconds * 1000;
    // Requests that arrived while the last one was served.
    const bool more = !pending && !c.busy && !c.draining && !c.in.empty();
    watch(id, c, pending);
    if (more)
        advance(id, c);
}

void HttpTransport::takeDone()
{
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done.swap(done_);
    }
    for (Done& d : done)
    {
        auto it = connections_.find(d.id);
        if (it == connections_.end())
            continue;
        Connection& c = it->second;
        c.busy = false;
        c.lastActive = nowMs();
        if (c.out.empty())
            c.out = std::move(d.bytes); // a long history is not copied again
        else
            c.out += d.bytes;
        c.closing = c.closing || d.close;
        sendOut(d.id, c);
    }
}

void HttpTransport::expire()
{
    const std::int64_t now = nowMs();
    std::vector<std::uint64_t> late;
    for (const auto& [id, c] : connections_)
        if (!c.busy && c.deadline != 0 && now > c.deadline)
            late.push_back(id);
    for (std::uint64_t id : late)
        closeConnection(id);
}

bool HttpTransport::evictIdlest()
{
    auto idlest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
    {
        const Connection& c = it->second;
        if (c.busy || c.outSent < c.out.size())
            continue;
        // Connections that have had no request answered go first: a flood
        // of unused connections then costs the clients that talk nothing.
        if (idlest == connections_.end() ||
            std::make_pair(c.served > 0, c.lastActive) <
                std::make_pair(idlest->second.served > 0, idlest->second.lastActive))
            idlest = it;
    }
    if (idlest == connections_.end())
        return false;
    closeConnection(idlest->first);
    return true;
}

void HttpTransport::closeConnection(std::uint64_t id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    ::close(it->second.fd);
    connections_.erase(it);
}

} // namespace launcher::http
