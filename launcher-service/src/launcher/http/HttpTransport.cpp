#include "launcher/http/HttpTransport.h"

#include "launcher/http/TcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace launcher::http
{

namespace
{

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
static_assert(kWakeId < ConnectionManager::kFirstId, "connection ids start after the loop's own");
constexpr std::int64_t kExpiryScanMs = 100;
// One connection per wake-up: the listener wakes one waiting loop per new
// connection, so a burst of connections is shared out between the loops
// instead of landing on the first one woken.
constexpr int kAcceptBatch = 1;
// How soon a loop that left new connections in the queue looks again.
constexpr std::int64_t kAcceptPauseMs = 20;

std::int64_t nowMs()
{
    return ConnectionManager::nowMs();
}

std::int64_t nowUs()
{
    return ConnectionManager::nowUs();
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
        auto loop = std::make_unique<Loop>(::epoll_create1(EPOLL_CLOEXEC), budget_, policy_);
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
        loop->connections.stopAll();
        for (int fd : {loop->epollFd, loop->wakeFd})
            if (fd >= 0)
                ::close(fd);
    }
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

bool HttpTransport::bind(const std::string& host, int port)
{
    const int fd = listenOn(host, port, &port_);
    if (fd < 0)
        return false;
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
    budget_.setCap(
        ConnectionBudget::capUnderDescriptorLimit(options_.maxConnections, options_.reserveDescriptors));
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
            Connection* c = loop.connections.find(id);
            if (!c)
                continue;
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                readFrom(loop, id, *c); // also writes what is pending
            else if (events[i].events & EPOLLOUT)
                serve(loop, id, *c);
        }
        resumeAcceptingIfDue(loop);
        const std::int64_t now = nowMs();
        if (now >= nextScan)
        {
            std::lock_guard<std::mutex> lock(loop.mutex);
            loop.connections.expire(now, options_.writeSeconds * 1000);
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
                if (loop.connections.evictIdlest())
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
        auto& [id, c] =
            loop.connections.start(fd, options_.limits, nowMs() + options_.keepAliveSeconds * 1000);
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
    if (stillConnected(fd) && options_.ownerUnknown && !ownerUnknownTold_.exchange(true))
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
    // Bytes that arrive while a request is with a worker wait; a client
    // that sends far more than one request's worth meanwhile is dropped.
    const size_t bound = options_.limits.maxHeadBytes + options_.limits.maxBodyBytes + 65536;
    if (!c.receive(bound, nowUs()))
    {
        loop.connections.stop(id);
        return;
    }
    serve(loop, id, c);
}

void HttpTransport::serve(Loop& loop, std::uint64_t id, Connection& c)
{
    for (;;)
    {
        if (c.state == Connection::State::Working || c.state == Connection::State::Draining)
        {
            watch(loop, id, c, false);
            return;
        }
        switch (c.flush())
        {
        case Connection::Flushed::Broken:
            loop.connections.stop(id);
            return;
        case Connection::Flushed::Pending:
            // The socket took more, or the loop comes back for the next
            // pieces: the client is taking the reply.
            c.noteProgress(nowMs(), c.taken(), options_.writeSeconds * 1000);
            c.state = Connection::State::Writing;
            watch(loop, id, c, true);
            return;
        case Connection::Flushed::Drained:
            c.state = Connection::State::Reading;
            c.longestPauseMs = 0;
            break;
        }
        if (c.closing)
        {
            if (c.peerClosed)
            {
                loop.connections.stop(id);
                return;
            }
            // The client may still be sending what was refused: the rest is
            // read and dropped until it ends, so that it gets to read the
            // reply instead of a reset.
            ::shutdown(c.fd, SHUT_WR);
            c.state = Connection::State::Draining;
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
                loop.connections.stop(id);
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
        c.take(answer(c.parser.request(), c.parser.isHead(), close));
        c.parser.reset();
        c.lastActive = nowUs();
    }
}

void HttpTransport::offload(Loop& loop, std::uint64_t id, Connection& c, Placement placement, bool close)
{
    c.state = Connection::State::Working;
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

OutgoingReply HttpTransport::answer(const Request& request, bool head, bool close)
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
    OutgoingReply out{serialize(reply, head, close), nullptr, close};
    // A HEAD reply announces the rest's length and sends none of it.
    if (!head && reply.rest && reply.rest->size() > 0)
        out.rest = std::move(reply.rest);
    return out;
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
        Connection* found = loop.connections.find(d.id);
        if (!found)
            continue;
        Connection& c = *found;
        c.state = Connection::State::Reading;
        c.lastActive = nowUs();
        c.take(std::move(d.reply));
        serve(loop, d.id, c);
    }
}

void HttpTransport::judgeStallsByQueue()
{
    policy_.judgeQueue(listenQueueLength(listenFd_), budget_.cap());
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
        if (loop->connections.closable(wanted, now))
            return true;
    }
    return false;
}

bool HttpTransport::evictIdlestOfAll()
{
    // The whole table is searched, as one loop's share may be small: a
    // client's connection then lasts as long as under one loop. One loop's
    // lock at a time, so that no two loops wait on each other; a connection
    // that got work meanwhile is passed over in a new search.
    for (int attempt = 0; attempt < ConnectionManager::kEvictAttempts; ++attempt)
    {
        Loop* owner = nullptr;
        std::uint64_t id = 0;
        AdmissionPolicy::Key best;
        for (auto& loop : loops_)
        {
            std::lock_guard<std::mutex> lock(loop->mutex);
            const auto idlest = loop->connections.idlest(nowMs());
            if (!idlest)
                continue;
            if (!owner || idlest->second < best)
            {
                owner = loop.get();
                id = idlest->first;
                best = idlest->second;
            }
        }
        if (!owner)
            return false;
        // Its loop looks events up by id under this lock: one still pending
        // for it finds nothing.
        std::lock_guard<std::mutex> lock(owner->mutex);
        if (owner->connections.closeIfQuiet(id))
            return true;
    }
    return false;
}

} // namespace launcher::http
