#pragma once

#include "launcher/http/AdmissionPolicy.h"
#include "launcher/http/Connection.h"
#include "launcher/http/ConnectionBudget.h"
#include "launcher/http/ConnectionManager.h"
#include "launcher/http/LoopbackPeer.h"
#include "launcher/http/Reply.h"
#include "launcher/http/ReplyHead.h"
#include "launcher/http/RequestParser.h"
#include "launcher/http/WorkerPool.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace launcher::http
{

// HTTP/1.1 over one listening TCP socket. A few event loops share the
// listener; each waits on its own connections and reads requests as their
// bytes arrive, so a client that sends slowly holds no thread, and each
// request must arrive whole within a time limit. Cheap requests are answered
// on the loop that read them; the others go to a pool of worker threads and
// their replies come back to that loop.
class HttpTransport
{
public:
    using Handler = std::function<Reply(const Request&)>;
    // Where a request is served. Inline: on its loop at once, for requests
    // that never wait on a lock held long. Otherwise by a worker; requests of
    // one named queue occupy at most workersPerQueue workers at a time.
    struct Placement
    {
        bool inlined = false;
        std::string queue;
    };
    using Place = std::function<Placement(const Request&)>;

    struct Options
    {
        RequestParser::Limits limits;
        int workers = 16;
        // Event loops; 0: one per hardware thread the process may use, at
        // most four.
        int loops = 0;
        // Time for a whole request, head and body, from its first byte.
        int requestSeconds = 5;
        // Time an idle connection is kept between requests.
        int keepAliveSeconds = 5;
        // Time a reply may wait for the client to read more of it.
        int writeSeconds = 5;
        size_t keepAliveMaxRequests = 10000;
        // At most this many connections, and fewer when the descriptor
        // limit would not leave, beside one descriptor per connection for
        // the file its streamed reply may keep open, reserveDescriptors free
        // for the files that requests and the log open. So a reply never
        // waits for a descriptor.
        size_t maxConnections = 1024;
        size_t reserveDescriptors = 96;
        // Only clients of the user the service runs as are served: the
        // others' connections are closed at once, unanswered.
        bool sameUserOnly = true;
        // Who owns a connection's client socket, and why not when that
        // cannot be told. Unset: the kernel's socket table.
        std::function<std::optional<uid_t>(int fd, std::string* why)> ownerOf;
        // Told once, with the reason, when a client that is still connected
        // is refused because its owner cannot be found: every client may be
        // refused so.
        std::function<void(const std::string& why)> ownerUnknown;
        // Unset: every request goes to a worker, in no queue.
        Place place;
        int workersPerQueue = 2;
    };

    HttpTransport(Handler handler, Options options);
    ~HttpTransport();

    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Binds and listens; false when the address cannot be had.
    bool bind(const std::string& host, int port);
    int port() const { return port_; }
    // Serves until stop(); false when serving could not start.
    bool listen();
    void stop();
    // The connections held at most; known once listen() has begun.
    size_t connectionCap() const { return budget_.cap(); }
    // The loops made for Options::loops.
    static int loopCountFor(int wanted);

    // The reply on the wire (see serializeReply).
    static std::string serialize(const Reply& reply, bool headOnly, bool close)
    {
        return serializeReply(reply, headOnly, close);
    }

private:
    struct Done
    {
        std::uint64_t id;
        OutgoingReply reply;
    };
    struct Loop
    {
        Loop(int epoll, ConnectionBudget& budget, const AdmissionPolicy& policy)
            : epollFd(epoll), connections(epoll, budget, policy)
        {
        }
        int epollFd = -1;
        int wakeFd = -1;
        LoopbackPeer peer; // used by the loop's own thread only
        // Held by the loop while it works on its connections, and by another
        // loop that closes the idlest connection of all.
        std::mutex mutex;
        ConnectionManager connections; // ids from 2: 0 and 1 name the listener and the wake-up
        std::mutex doneMutex;
        std::vector<Done> done; // replies of the workers, under doneMutex
        // The listener is out of this loop's epoll while the table is full
        // of connections that may not be closed yet; it is back at resumeAt.
        bool listenerPaused = false; // the loop's own thread only
        std::int64_t resumeAt = 0;   // ms
    };
    void run(Loop& loop);
    void acceptSome(Loop& loop);
    // Leaves new connections in the listen queue for a moment, and takes
    // them up again once that moment has passed.
    void pauseAccepting(Loop& loop);
    void resumeAcceptingIfDue(Loop& loop);
    // Puts the listener into the loop's epoll; false when that failed.
    bool watchListener(Loop& loop);
    void readFrom(Loop& loop, std::uint64_t id, Connection& c);
    // Writes what is pending, then answers the requests already read until
    // one goes to a worker, more bytes are needed or the client has to take
    // up the output first. May close the connection.
    void serve(Loop& loop, std::uint64_t id, Connection& c);
    void offload(Loop& loop, std::uint64_t id, Connection& c, Placement placement, bool close);
    OutgoingReply answer(const Request& request, bool head, bool close);
    // Closes the idlest connection of all loops; false when there is none.
    // Called with no loop's lock held.
    bool evictIdlestOfAll();
    // A place is free, or a connection may be closed for one, beside those
    // promised to the admissions under way. Under the admission lock.
    bool mayAdmit();
    // Sets how long a reply must have stalled before it may be closed for
    // room, from the length of the listen queue. Under the admission lock.
    void judgeStallsByQueue();
    // Ends an admission under way: the connection takes its place (closing
    // an idle one when the table is full), or gives up the promise.
    void endAdmission(bool admitted);
    // The client of fd runs as this service's user. A look-up that finds
    // no owner for a client still connected is reported once.
    bool fromOwnUser(Loop& loop, int fd);
    void takeDone(Loop& loop);
    void watch(Loop& loop, std::uint64_t id, Connection& c, bool writing);
    static void wake(Loop& loop);

    Handler handler_;
    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    // Held while a place is promised and while it is taken, not between:
    // the owner of the connection is looked up outside it. Before any
    // loop's lock.
    std::mutex admissionMutex_;
    size_t admitting_ = 0; // places promised to connections being accepted
    std::atomic<bool> ownerUnknownTold_{false};
    ConnectionBudget budget_;
    AdmissionPolicy policy_;
    std::vector<std::unique_ptr<Loop>> loops_;
    WorkerPool workers_;
};

} // namespace launcher::http
