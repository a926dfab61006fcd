#pragma once

#include "launcher/http/Reply.h"
#include "launcher/http/RequestParser.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace launcher::http
{

// HTTP/1.1 over one listening TCP socket. One thread waits on every
// connection and reads requests as their bytes arrive; only complete
// requests reach the worker threads. So a client that sends slowly holds
// no worker, and each request must arrive whole within a time limit.
class HttpTransport
{
public:
    using Handler = std::function<Reply(const Request&)>;
    // Names the queue of a request; requests of one queue occupy at most
    // workersPerQueue workers at a time. Empty: no queue of its own.
    using QueueKey = std::function<std::string(const Request&)>;

    struct Options
    {
        RequestParser::Limits limits;
        int workers = 16;
        // Time for a whole request, head and body, from its first byte.
        int requestSeconds = 5;
        // Time an idle connection is kept between requests.
        int keepAliveSeconds = 5;
        // Time a reply may wait for the client to read more of it.
        int writeSeconds = 5;
        size_t keepAliveMaxRequests = 10000;
        // At most this many connections, and fewer when the descriptor
        // limit would not leave reserveDescriptors free for the files that
        // requests and the log open.
        size_t maxConnections = 1024;
        size_t reserveDescriptors = 96;
        QueueKey queueKey;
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
    size_t connectionCap() const { return connectionCap_; }

    // The bytes of a reply on the wire.
    static std::string serialize(const Reply& reply, bool headOnly, bool close);

private:
    struct Connection
    {
        int fd = -1;
        RequestParser parser;
        std::string in;
        std::string out;
        size_t outSent = 0;
        bool busy = false;  // a worker has its request
        bool closing = false; // close once out is written
        std::uint32_t events = 0; // what the loop waits for
        bool draining = false; // reply sent, reading to the end before closing
        bool peerClosed = false; // the client has ended its side
        size_t served = 0;
        std::int64_t deadline = 0;
        std::int64_t lastActive = 0; // last byte read or reply handed over
    };
    struct Job
    {
        std::uint64_t id;
        Request request;
        bool head;
        bool close;
        std::string queue;
    };
    struct Done
    {
        std::uint64_t id;
        std::string bytes;
        bool close;
    };

    void workerLoop();
    // locked: the first job whose queue has a worker to spare.
    std::deque<Job>::iterator nextJob();
    void acceptAll();
    void readFrom(std::uint64_t id, Connection& c);
    void advance(std::uint64_t id, Connection& c);
    bool flush(Connection& c);
    void closeConnection(std::uint64_t id);
    // Closes the connection that has waited longest without a request in
    // work or a reply to send, one never answered before one that was;
    // false when every connection is in work.
    bool evictIdlest();
    size_t computeConnectionCap() const;
    void takeDone();
    void expire();
    void sendOut(std::uint64_t id, Connection& c);
    void watch(std::uint64_t id, Connection& c, bool writing);

    Handler handler_;
    Options options_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    size_t connectionCap_ = 0;
    std::atomic<bool> stopping_{false};

    std::unordered_map<std::uint64_t, Connection> connections_;
    std::uint64_t nextId_ = 2; // 0 and 1 name the listener and the wake-up

    std::mutex mutex_;
    std::condition_variable jobsCv_;
    std::deque<Job> jobs_;
    std::unordered_map<std::string, int> busyPerQueue_;
    std::vector<Done> done_;
    std::vector<std::thread> workers_;
};

} // namespace launcher::http
