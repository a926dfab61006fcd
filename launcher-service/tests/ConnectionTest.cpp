// One client's connection over a socket pair: the request read as its bytes
// come, the reply written as the client takes it, and a client that ends.
#include "launcher/http/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher::http
{
namespace
{

constexpr size_t kBound = 1 << 20;

// The service's end in a Connection, the client's end as a descriptor.
struct Pair
{
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        conn = std::make_unique<Connection>(fds[0], RequestParser::Limits{});
        client = fds[1];
    }
    ~Pair()
    {
        if (client >= 0)
            ::close(client);
    }
    void send(const std::string& bytes) const
    {
        ASSERT_EQ(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything the client has been sent and not read yet.
    std::string readAll() const
    {
        std::string got;
        char buffer[65536];
        for (;;)
        {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return got;
        }
    }
    void closeClient()
    {
        ::close(client);
        client = -1;
    }

    std::unique_ptr<Connection> conn;
    int client = -1;
};

// A body of size bytes made in pieces; it may stop short, fail, or make more
// than it announced.
class Source : public BodySource
{
public:
    enum class Fault
    {
        None,
        FailsAt,  // read fails once made bytes reach at
        EndsAt,   // ends early once made bytes reach at
        MoreThan, // makes a byte more than it announced
    };
    Source(std::uint64_t size, Fault fault = Fault::None, std::uint64_t at = 0)
        : size_(size), fault_(fault), at_(at)
    {
    }
    std::uint64_t size() const override { return size_; }
    bool read(std::string& out, size_t max) override
    {
        if (fault_ == Fault::FailsAt && made_ >= at_)
            return false;
        std::uint64_t end = fault_ == Fault::EndsAt ? at_ : size_ + (fault_ == Fault::MoreThan ? 1 : 0);
        const std::uint64_t n = std::min<std::uint64_t>(max, end - made_);
        for (std::uint64_t i = 0; i < n; ++i)
            out.push_back(byteAt(made_ + i));
        made_ += n;
        return true;
    }
    static char byteAt(std::uint64_t i) { return static_cast<char>('a' + i % 23); }

private:
    std::uint64_t size_;
    Fault fault_;
    std::uint64_t at_;
    std::uint64_t made_ = 0;
};

std::string bodyOf(std::uint64_t size)
{
    std::string s;
    for (std::uint64_t i = 0; i < size; ++i)
        s.push_back(Source::byteAt(i));
    return s;
}

// Flushes until the reply is out or the connection breaks, the client
// reading as it goes; the last result and what the client got.
std::pair<Connection::Flushed, std::string> flushAll(Pair& p)
{
    std::string got;
    for (;;)
    {
        const Connection::Flushed r = p.conn->flush();
        got += p.readAll();
        if (r != Connection::Flushed::Pending)
            return {r, got};
    }
}

TEST(Connection, ARequestSentInPiecesIsHandedOverWhole)
{
    const std::string request = "POST /tools HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello";
    const std::string next = "GET /next HTTP/1.1\r\nHost: localhost\r\n\r\n";
    constexpr std::int64_t now = 1000;
    for (size_t cut : {size_t{3}, size_t{30}, request.size() - 2})
    {
        SCOPED_TRACE(cut);
        Pair q;
        Connection& d = *q.conn;
        q.send(request.substr(0, cut));
        ASSERT_TRUE(d.receive(kBound, now));
        EXPECT_EQ(d.lastActive, now);
        EXPECT_EQ(d.parser.feed(d.in), RequestParser::State::NeedMore);
        EXPECT_TRUE(d.parser.started());
        // Nothing new: no bytes, and the last activity stays.
        ASSERT_TRUE(d.receive(kBound, now + 5));
        EXPECT_EQ(d.lastActive, now);
        q.send(request.substr(cut) + next);
        ASSERT_TRUE(d.receive(kBound, now + 10));
        EXPECT_EQ(d.lastActive, now + 10);
        ASSERT_EQ(d.parser.feed(d.in), RequestParser::State::Complete);
        EXPECT_EQ(d.parser.request().method, "POST");
        EXPECT_EQ(d.parser.request().body, "hello");
        // The next request waits whole for its turn.
        EXPECT_EQ(d.in, next);
        EXPECT_FALSE(d.peerClosed);
    }
}

TEST(Connection, WhatReceiveMakesOfTheClient)
{
    struct Case
    {
        const char* name;
        Connection::State state;
        std::string sent;
        bool clientCloses;
        size_t bound;
        bool goesOn;
        bool peerClosed;
        std::string kept;
    };
    const std::string req = "GET / HTTP/1.1\r\n\r\n";
    const Case cases[] = {
        {"bytes then the end: still answered", Connection::State::Reading, req, true, kBound, true, true,
         req},
        {"the end alone", Connection::State::Reading, "", true, kBound, true, true, ""},
        {"the end while a worker has the request", Connection::State::Working, req, true, kBound, true, true,
         req},
        {"more than the bound", Connection::State::Working, std::string(200, 'x'), false, 100, false, false,
         ""},
        {"draining drops bytes", Connection::State::Draining, req, false, kBound, true, false, ""},
        {"draining ends with the client", Connection::State::Draining, req, true, kBound, false, false, ""},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Pair p;
        Connection& c = *p.conn;
        c.state = k.state;
        if (!k.sent.empty())
            p.send(k.sent);
        if (k.clientCloses)
            p.closeClient();
        // Twice, as the loop reads again while the socket stays readable:
        // the end may come with the bytes or on its own.
        bool goesOn = c.receive(k.bound, 7);
        if (goesOn)
            goesOn = c.receive(k.bound, 7);
        EXPECT_EQ(goesOn, k.goesOn);
        EXPECT_EQ(c.peerClosed, k.peerClosed);
        if (k.goesOn)
        {
            EXPECT_EQ(c.in, k.kept);
        }
    }
}

TEST(Connection, AReplyIsFlushedAsTheClientTakesIt)
{
    Pair p;
    Connection& c = *p.conn;
    EXPECT_TRUE(c.idle());
    const std::string head(300000, 'h');                    // more than the socket holds at once
    const std::uint64_t restSize = 3 * (256 << 10) + 12345; // several pieces
    c.take({head, std::make_shared<Source>(restSize), false});
    EXPECT_FALSE(c.idle());
    const auto [result, got] = flushAll(p);
    EXPECT_EQ(result, Connection::Flushed::Drained);
    ASSERT_EQ(got.size(), head.size() + restSize);
    EXPECT_EQ(got.substr(0, head.size()), head);
    EXPECT_TRUE(got.substr(head.size()) == bodyOf(restSize));
    EXPECT_TRUE(c.idle());
    EXPECT_EQ(c.sentBytes, got.size());
    // All read by the client: the kernel holds nothing of it.
    EXPECT_EQ(c.taken(), got.size());
    EXPECT_FALSE(c.closing);
}

TEST(Connection, RepliesQueueInOrderAndACloseStays)
{
    Pair p;
    Connection& c = *p.conn;
    c.take({"first;", nullptr, true});
    c.take({"second;", nullptr, false});
    EXPECT_TRUE(c.closing);
    const auto [result, got] = flushAll(p);
    EXPECT_EQ(result, Connection::Flushed::Drained);
    EXPECT_EQ(got, "first;second;");
}

TEST(Connection, ABodyThatIsNotTheOneAnnouncedBreaksTheConnection)
{
    constexpr std::uint64_t kSize = 600000;
    struct Case
    {
        const char* name;
        Source::Fault fault;
        std::uint64_t at;
    };
    const Case cases[] = {
        {"fails in its first piece", Source::Fault::FailsAt, 0},
        {"fails after a piece", Source::Fault::FailsAt, 256 << 10},
        {"ends before its size", Source::Fault::EndsAt, 300000},
        {"makes more than its size", Source::Fault::MoreThan, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Pair p;
        Connection& c = *p.conn;
        c.take({"head;", std::make_shared<Source>(kSize, k.fault, k.at), false});
        const auto [result, got] = flushAll(p);
        EXPECT_EQ(result, Connection::Flushed::Broken);
        // The client never sees the whole body announced.
        EXPECT_LT(got.size(), 5 + kSize);
        EXPECT_EQ(got.substr(0, 5), "head;");
    }
}

TEST(Connection, AReplyToAClientThatHasGoneBreaks)
{
    Pair p;
    Connection& c = *p.conn;
    p.closeClient();
    c.take({"reply", nullptr, false});
    EXPECT_EQ(c.flush(), Connection::Flushed::Broken);
}

TEST(Connection, WhichStatesAreIdle)
{
    struct Case
    {
        Connection::State state;
        bool idle;
    };
    const Case cases[] = {
        {Connection::State::Reading, true},
        {Connection::State::Working, false},
        {Connection::State::Writing, true},
        {Connection::State::Draining, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(static_cast<int>(k.state));
        Pair p;
        Connection& c = *p.conn;
        c.state = k.state;
        EXPECT_EQ(c.idle(), k.idle);
        // A reply still to be sent is work in every state.
        c.take({"x", nullptr, false});
        EXPECT_FALSE(c.idle());
    }
}

TEST(Connection, OnlyAPauseWhileWritingCounts)
{
    for (Connection::State state : {Connection::State::Reading, Connection::State::Working,
                                    Connection::State::Writing, Connection::State::Draining})
    {
        SCOPED_TRACE(static_cast<int>(state));
        Pair p;
        Connection& c = *p.conn;
        c.state = state;
        c.progressAt = 1000;
        c.noteProgress(1700, 42, 5000);
        EXPECT_EQ(c.longestPauseMs, state == Connection::State::Writing ? 700 : 0);
        EXPECT_EQ(c.takenBytes, 42u);
        EXPECT_EQ(c.progressAt, 1700);
        EXPECT_EQ(c.deadline, 6700);
        // A shorter pause after it leaves the longest.
        c.noteProgress(1800, 50, 5000);
        EXPECT_EQ(c.longestPauseMs, state == Connection::State::Writing ? 700 : 0);
    }
}

} // namespace
} // namespace launcher::http
