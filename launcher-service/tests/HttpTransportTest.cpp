// Replies whose rest comes from a source while they are sent, over a real
// loopback connection to the transport.
#include "launcher/http/HttpTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace launcher::http
{
namespace
{

// The byte at offset i of every made body: a mix-up of pieces shows.
char patternAt(std::uint64_t i)
{
    return static_cast<char>('a' + (i * 7 + i / 65521) % 26);
}

// What a source did, kept beyond its life.
struct SourceLog
{
    std::atomic<int> reads{0};
    std::atomic<std::uint64_t> made{0};
    std::atomic<bool> destroyed{false};
};

// Makes size bytes of the pattern; fails once failAt bytes are made, and
// makes `skew` bytes more (or fewer) than it announces.
class PatternSource : public BodySource
{
public:
    PatternSource(std::shared_ptr<SourceLog> log, std::uint64_t size, std::uint64_t failAt, std::int64_t skew)
        : log_(std::move(log)), size_(size), failAt_(failAt), skew_(skew)
    {
    }
    ~PatternSource() override { log_->destroyed = true; }

    std::uint64_t size() const override { return size_; }

    bool read(std::string& out, size_t max) override
    {
        ++log_->reads;
        const std::uint64_t total = static_cast<std::uint64_t>(static_cast<std::int64_t>(size_) + skew_);
        if (made_ >= failAt_)
            return false;
        const std::uint64_t n = std::min<std::uint64_t>(max, total - made_);
        for (std::uint64_t i = 0; i < n; ++i)
            out += patternAt(made_ + i);
        made_ += n;
        log_->made = made_;
        return true;
    }

private:
    std::shared_ptr<SourceLog> log_;
    std::uint64_t size_;
    std::uint64_t failAt_;
    std::int64_t skew_;
    std::uint64_t made_ = 0;
};

constexpr std::uint64_t kNever = ~std::uint64_t{0};
const std::string kPrefix = "first bytes;";

void send(int fd, const std::string& bytes)
{
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

const std::string kGet = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";

// Up to max bytes; empty at the end of the stream or after 30 s of silence.
std::string receive(int fd, size_t max)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1)
        return {};
    std::string chunk(max, '\0');
    ssize_t n = ::recv(fd, chunk.data(), max, 0);
    chunk.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return chunk;
}

// A transport on an ephemeral loopback port whose every reply is kPrefix
// followed by a source made by makeSource.
struct TransportFixture : ::testing::Test
{
    std::mutex sourceMutex; // the test sets what the serving threads use
    std::function<std::shared_ptr<BodySource>()> makeSource;
    std::string body = kPrefix;
    std::unique_ptr<HttpTransport> transport;
    std::thread serving;
    int writeSeconds = 5;
    size_t maxConnections = 1024;
    int loops = 2;
    std::function<std::optional<uid_t>(int, std::string*)> ownerOf;
    std::function<void(const std::string&)> ownerUnknown;

    void SetUp() override
    {
        HttpTransport::Options options;
        options.loops = loops;
        options.workers = 2;
        options.writeSeconds = writeSeconds;
        options.maxConnections = maxConnections;
        options.ownerOf = ownerOf;
        options.ownerUnknown = ownerUnknown;
        // Every other request inline, so that both ways of answering send
        // the rest.
        auto count = std::make_shared<std::atomic<int>>(0);
        options.place = [count](const Request&) { return HttpTransport::Placement{++*count % 2 == 0, {}}; };
        transport = std::make_unique<HttpTransport>(
            [this](const Request&)
            {
                std::lock_guard<std::mutex> lock(sourceMutex);
                Reply r = Reply::text(200, body);
                r.rest = makeSource ? makeSource() : nullptr;
                return r;
            },
            options);
        ASSERT_TRUE(transport->bind("127.0.0.1", 0));
        serving = std::thread([this] { transport->listen(); });
    }

    void TearDown() override
    {
        transport->stop();
        if (serving.joinable())
            serving.join();
        transport.reset();
    }

    // From now on every reply gets a fresh source of size bytes; their log.
    std::shared_ptr<SourceLog> sources(std::uint64_t size, std::uint64_t failAt = kNever,
                                       std::int64_t skew = 0)
    {
        auto log = std::make_shared<SourceLog>();
        std::lock_guard<std::mutex> lock(sourceMutex);
        makeSource = [=] { return std::make_shared<PatternSource>(log, size, failAt, skew); };
        return log;
    }

    int connect(int receiveBuffer = 0)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(transport->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }

    // A GET on a new connection that takes up little at a time; start gets
    // the first bytes of the reply.
    int startSlowGet(std::string& start)
    {
        int fd = connect(64 << 10);
        send(fd, kGet);
        start = receive(fd, 1024);
        EXPECT_FALSE(start.empty()) << "no reply began";
        return fd;
    }
};

struct Received
{
    std::string head;
    std::uint64_t length = 0; // Content-Length
    std::string body;         // what came of it before the end or the stream's end
};

// One reply, after the bytes of it already in buffer: its head, then as
// much of its body as comes.
Received receiveReply(int fd, bool headOnly = false, size_t chunk = 1 << 16, std::string buffer = {})
{
    Received r;
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
    {
        std::string more = receive(fd, chunk);
        if (more.empty())
            return r;
        buffer += more;
    }
    r.head = buffer.substr(0, end + 4);
    const size_t at = r.head.find("Content-Length: ");
    if (at != std::string::npos)
        r.length = std::stoull(r.head.substr(at + 16));
    r.body = buffer.substr(end + 4);
    while (!headOnly && r.body.size() < r.length)
    {
        std::string more = receive(fd, chunk);
        if (more.empty())
            break;
        r.body += more;
    }
    return r;
}

bool bodyIsPattern(const std::string& body, std::uint64_t restSize)
{
    if (body.size() != kPrefix.size() + restSize || body.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    for (std::uint64_t i = 0; i < restSize; ++i)
        if (body[kPrefix.size() + i] != patternAt(i))
            return false;
    return true;
}

bool destroyedWithin(const SourceLog& log, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!log.destroyed && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return log.destroyed;
}

TEST_F(TransportFixture, RestIsSentPieceByPieceAndTheConnectionGoesOn)
{
    constexpr std::uint64_t kSize = (std::uint64_t{9} << 20) + 12345;
    int fd = connect();
    // Twice on one connection: one reply inline, one from a worker.
    for (int round = 0; round < 2; ++round)
    {
        auto log = sources(kSize);
        send(fd, kGet);
        Received r = receiveReply(fd);
        EXPECT_EQ(r.length, kPrefix.size() + kSize) << r.head;
        EXPECT_TRUE(bodyIsPattern(r.body, kSize)) << "got " << r.body.size() << " bytes";
        // A piece is about 256 KiB: the body came in pieces, not whole.
        EXPECT_GE(log->reads.load(), 30);
        EXPECT_LE(log->reads.load(), 40);
        EXPECT_TRUE(destroyedWithin(*log, 30)) << "the source outlived its reply";
    }
    ::close(fd);
}

TEST_F(TransportFixture, LongBodyWithoutSourceComesWhole)
{
    // Longer than the pieces a rest is sent in, and than the replies whose
    // memory is given back.
    std::string text(std::size_t{9} << 20, ' ');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = patternAt(i);
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        body = text;
        makeSource = nullptr;
    }
    int fd = connect();
    for (int round = 0; round < 2; ++round) // inline and from a worker
    {
        send(fd, kGet);
        Received r = receiveReply(fd);
        EXPECT_EQ(r.length, text.size()) << r.head;
        EXPECT_TRUE(r.body == text) << "got " << r.body.size() << " bytes";
    }
    send(fd, "HEAD /x HTTP/1.1\r\nHost: a\r\n\r\n");
    Received r = receiveReply(fd, true);
    EXPECT_EQ(r.length, text.size()) << r.head;
    EXPECT_TRUE(r.body.empty());
    ::close(fd);
}

TEST_F(TransportFixture, RestIsMadeOnlyAsTheClientTakesItUp)
{
    constexpr std::uint64_t kSize = std::uint64_t{64} << 20;
    auto log = sources(kSize);
    std::string start;
    int fd = startSlowGet(start);
    // The client reads nothing for a while: the transport may fill the
    // socket buffers, but it must not make the body ahead of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(log->made.load(), std::uint64_t{16} << 20) << "the source was read ahead of the client";
    // Then it reads in small bits and still gets all of it.
    Received r = receiveReply(fd, false, 1 << 14, start);
    EXPECT_TRUE(bodyIsPattern(r.body, kSize)) << "got " << r.body.size() << " bytes";
    ::close(fd);
    EXPECT_TRUE(destroyedWithin(*log, 30));
}

TEST_F(TransportFixture, SourceThatCannotMakeItsSizeEndsTheConnectionShort)
{
    constexpr std::uint64_t kSize = std::uint64_t{3} << 20;
    struct Case
    {
        const char* what;
        std::uint64_t failAt;
        std::int64_t skew;
    };
    for (const Case& c : {Case{"fails halfway", kSize / 2, 0}, Case{"fails at once", 0, 0},
                          Case{"makes fewer bytes", kNever, -1000}, Case{"makes more bytes", kNever, 1000}})
    {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) // inline and from a worker
        {
            auto log = sources(kSize, c.failAt, c.skew);
            int fd = connect();
            send(fd, kGet);
            Received r = receiveReply(fd);
            EXPECT_EQ(r.length, kPrefix.size() + kSize);
            EXPECT_LT(r.body.size(), r.length);
            // What came is right as far as it goes, and then the stream ends.
            EXPECT_EQ(r.body.compare(0, kPrefix.size(), kPrefix), 0);
            EXPECT_TRUE(receive(fd, 1).empty());
            EXPECT_TRUE(destroyedWithin(*log, 30));
            ::close(fd);
        }
    }
}

TEST_F(TransportFixture, HeadAnnouncesTheRestAndSendsNone)
{
    constexpr std::uint64_t kSize = std::uint64_t{5} << 20;
    int fd = connect();
    for (int round = 0; round < 2; ++round)
    {
        auto log = sources(kSize);
        send(fd, "HEAD /x HTTP/1.1\r\nHost: a\r\n\r\n");
        Received r = receiveReply(fd, true);
        EXPECT_EQ(r.length, kPrefix.size() + kSize) << r.head;
        EXPECT_TRUE(r.body.empty());
        EXPECT_TRUE(destroyedWithin(*log, 30));
        EXPECT_EQ(log->reads.load(), 0);
    }
    // The connection is still in step: the next GET gets its whole reply.
    send(fd, kGet);
    Received r = receiveReply(fd);
    EXPECT_TRUE(r.head.rfind("HTTP/1.1 200", 0) == 0) << r.head;
    EXPECT_TRUE(bodyIsPattern(r.body, kSize));
    ::close(fd);
}

TEST_F(TransportFixture, ClientThatLeavesMidBodyReleasesTheSource)
{
    constexpr std::uint64_t kSize = std::uint64_t{256} << 20;
    auto log = sources(kSize);
    std::string start;
    ::close(startSlowGet(start));
    EXPECT_TRUE(destroyedWithin(*log, 30)) << "the source of a closed connection was kept";
    EXPECT_LT(log->made.load(), kSize);
}

TEST_F(TransportFixture, ClientsOfAnotherUserAreRefusedUnanswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of another user needs root to start";
    sources(1000);
    int fd = connect();
    send(fd, kGet);
    EXPECT_TRUE(receiveReply(fd).head.rfind("HTTP/1.1 200", 0) == 0) << "the service's own user was refused";
    ::close(fd);

    const int port = transport->port();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Exit status: 0 refused, 1 answered, 2 could not try.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(2);
        ::send(client, kGet.data(), kGet.size(), MSG_NOSIGNAL);
        pollfd p{client, POLLIN, 0};
        char byte = 0;
        ::_exit(::poll(&p, 1, 30000) == 1 && ::recv(client, &byte, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << (WEXITSTATUS(status) == 1 ? "another user was answered" : "no client ran");
}

// Runtimes that open IPv6 sockets by default reach 127.0.0.1 as
// ::ffff:127.0.0.1: such a client of the same user is served too.
TEST_F(TransportFixture, AClientOnADualStackSocketIsServed)
{
    sources(1000);
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int no = 0;
    ASSERT_EQ(::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no), 0);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(static_cast<uint16_t>(transport->port()));
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &addr.sin6_addr), 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    send(fd, kGet);
    const Received r = receiveReply(fd);
    EXPECT_EQ(r.head.rfind("HTTP/1.1 200", 0), 0u) << "the client was refused";
    EXPECT_TRUE(bodyIsPattern(r.body, 1000));
    ::close(fd);
}

// Owners that cannot be found: every client is refused, and the reason is
// told once, not for each client.
struct OwnersUnknown : TransportFixture
{
    std::mutex toldMutex;
    std::vector<std::string> told;

    OwnersUnknown()
    {
        ownerOf = [](int, std::string* why)
        {
            *why = "no table to look in";
            return std::optional<uid_t>();
        };
        ownerUnknown = [this](const std::string& why)
        {
            std::lock_guard<std::mutex> lock(toldMutex);
            told.push_back(why);
        };
    }
};

TEST_F(OwnersUnknown, EveryClientIsRefusedAndTheReasonToldOnce)
{
    sources(1000);
    for (int i = 0; i < 3; ++i)
    {
        const int fd = connect();
        send(fd, kGet);
        EXPECT_TRUE(receiveReply(fd).head.empty()) << "a client whose owner is unknown was answered";
        ::close(fd);
    }
    std::lock_guard<std::mutex> lock(toldMutex);
    EXPECT_EQ(told, std::vector<std::string>{"no table to look in"});
}

// A short write time, so that a steady slow reader takes longer to free
// the loopback send buffer (some MiB) than the transport waits.
struct ShortWriteTime : TransportFixture
{
    ShortWriteTime() { writeSeconds = 1; }
};

TEST_F(ShortWriteTime, SteadySlowReaderGetsTheWholeRestAndOneThatStopsIsCut)
{
    constexpr std::uint64_t kSize = std::uint64_t{6} << 20;
    auto log = sources(kSize);
    int fd = connect(16 << 10);
    send(fd, kGet);
    // 16 KiB every 30 ms: the socket stays unwritable for seconds, though
    // the client never stops taking bytes.
    Received r = receiveReply(fd, true, 16 << 10);
    while (r.body.size() < r.length)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::string more = receive(fd, 16 << 10);
        if (more.empty())
            break;
        r.body += more;
    }
    EXPECT_TRUE(bodyIsPattern(r.body, kSize)) << "got " << r.body.size() << " of " << r.length << " bytes";
    ::close(fd);

    // A client that takes nothing more is cut, and its source released.
    log = sources(kSize);
    std::string start;
    fd = startSlowGet(start);
    EXPECT_TRUE(destroyedWithin(*log, 60)) << "a client that reads nothing kept its reply";
    EXPECT_LT(log->made.load(), kSize);
    ::close(fd);
}

// A table of three connections, and replies that may wait long for their
// clients.
struct SmallTable : TransportFixture
{
    SmallTable()
    {
        maxConnections = 3;
        writeSeconds = 60;
    }
};

TEST_F(SmallTable, RepliesWhoseClientsStoppedTakingThemGiveWayToANewClient)
{
    auto log = sources(std::uint64_t{64} << 20);
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i)
    {
        std::string start;
        stalled.push_back(startSlowGet(start));
    }
    // Long enough for them to count as stalled, however fast the machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int fd = connect();
    send(fd, "HEAD /x HTTP/1.1\r\nHost: a\r\n\r\n");
    Received r = receiveReply(fd, true);
    EXPECT_TRUE(r.head.rfind("HTTP/1.1 200", 0) == 0) << "a full table of stalled replies shut a client out";
    ::close(fd);
    for (int s : stalled)
        ::close(s);
}

// A table of sixteen connections, served by four loops.
struct FullTableOfFourLoops : TransportFixture
{
    FullTableOfFourLoops()
    {
        maxConnections = 16;
        loops = 4;
    }
};

TEST_F(FullTableOfFourLoops, ClientsAdmittedTogetherForTheLastClosablePlacesAreAllAnswered)
{
    std::vector<int> idle;
    for (size_t i = 0; i < maxConnections; ++i)
        idle.push_back(connect());
    // From now on every one of them may be closed to make room.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Three tables' worth of clients at once, each keeping its connection
    // once answered: whoever is not admitted waits in the queue until the
    // answered ones may be closed, and then the four loops admit the
    // waiting ones together, up to the last closable place.
    const int clients = static_cast<int>(3 * maxConnections);
    std::vector<std::string> heads(clients);
    std::vector<int> fds(clients, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back(
            [&, i]
            {
                fds[i] = connect();
                send(fds[i], kGet);
                heads[i] = receiveReply(fds[i]).head;
            });
    for (auto& t : threads)
        t.join();
    int answered = 0;
    for (const auto& head : heads)
        answered += head.rfind("HTTP/1.1 200", 0) == 0 ? 1 : 0;
    EXPECT_EQ(answered, clients) << "clients were closed unanswered";
    for (int fd : fds)
        ::close(fd);
    for (int fd : idle)
        ::close(fd);
}

} // namespace
} // namespace launcher::http
