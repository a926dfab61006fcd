// Readers of long histories that read slowly or not at all, beside a tool
// that goes on with its own requests: whatever the readers hold, the tool's
// requests are answered, on new connections and on kept-alive ones, and its
// history is never refused as unreadable.
#include "HistoryReaders.h"
#include "IdleFlood.h"
#include "ServiceProcess.h"
#include "UnderSanitizers.h"
#include "WireClient.h"

#include "launcher/registry/ToolWorkspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kBase = "/kelvory-service/";
const std::string kTool = "com.qdx.normal";
const std::string kSlowTool = "com.qdx.slowread";
// A reply that comes at all comes well within this on a busy machine; one
// that does not is lost.
constexpr double kClientSeconds = 30;

// One request of the tool: its status (0 when the connection ended or the
// time ran out without a reply) and how long it took.
struct Outcome
{
    std::string what;
    int status = 0;
    std::string body;
    double seconds = 0;
};

class ServiceReaders : public ::testing::Test
{
protected:
    // Tools whose long histories the readers read, and the service under
    // a descriptor limit; with slowEntries, one more tool of that many
    // entries for readers of their own.
    void start(int openFileLimit, int readers, int entries, int slowEntries = 0)
    {
#if SERVICE_UNDER_ASAN
        // Hundreds of readers through a sanitized service take longer than
        // the test may run on two cores; the regular suite runs them, and the
        // flood tests take the same paths under the sanitizers.
        GTEST_SKIP() << "too slow under the sanitizers";
#endif
        if (!raiseOwnOpenFileLimit(readers + 256))
            GTEST_SKIP() << "our own descriptor limit is too low for the readers";
        home.installTool(kTool);
        std::vector<SentStateStruct> history;
        for (int i = 0; i < entries; ++i)
            history.push_back({"s" + std::to_string(i), "2024-03-05T13:07:09Z", std::string(1000, 'x')});
        for (int t = 0; t < 8; ++t)
        {
            const std::string id = "com.qdx.read" + std::to_string(t);
            home.installTool(id);
            readTools.push_back(id);
            writeText(home.resources() / "tool_workspace" / id / "state.json",
                      ToolWorkspace::formatStateFile(id, history));
        }
        if (slowEntries > 0)
        {
            history.resize(static_cast<size_t>(slowEntries));
            home.installTool(kSlowTool);
            writeText(home.resources() / "tool_workspace" / kSlowTool / "state.json",
                      ToolWorkspace::formatStateFile(kSlowTool, history));
        }
        ServiceProcess::Options options;
        options.openFileLimit = openFileLimit;
        service = std::make_unique<ServiceProcess>(home, options);
        ASSERT_TRUE(service->waitServing(30));
        auto c = service->client();
        int port = 61001;
        for (const auto& id : readTools)
            ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody(id, std::to_string(port++)),
                                      "application/json")),
                      200);
        if (slowEntries > 0)
        {
            ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody(kSlowTool, "61101"),
                                      "application/json")),
                      200);
        }
        ASSERT_EQ(
            statusOf(c->Put(kBase + "register", registerRequestBody(kTool, "61100"), "application/json")),
            200);
    }

    std::string request(const std::string& what, int round) const
    {
        const std::string host = "Host: 127.0.0.1\r\n";
        if (what == "port")
            return "GET " + kBase + "port/" + kTool + " HTTP/1.1\r\n" + host + "\r\n";
        if (what == "history")
            return "GET " + kBase + "state/" + kTool + "/history HTTP/1.1\r\n" + host + "\r\n";
        const std::string body = saveRequestBody("round" + std::to_string(round));
        return "POST " + kBase + "state/" + kTool + " HTTP/1.1\r\n" + host +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    Outcome ask(WireClient& wire, const std::string& what, int round, const std::string& how) const
    {
        Outcome o;
        o.what = what + " (" + how + ")";
        const auto began = Clock::now();
        if (wire.send(request(what, round)))
            if (auto reply = wire.read(kClientSeconds))
            {
                o.status = reply->status;
                o.body = reply->body;
            }
        o.seconds = std::chrono::duration<double>(Clock::now() - began).count();
        return o;
    }

    // The tool's port, save and history, each on a new connection, then all
    // of them again on one kept-alive connection.
    std::vector<Outcome> toolRound(int round) const
    {
        std::vector<Outcome> out;
        for (const char* what : {"port", "save", "history"})
        {
            WireClient fresh(service->port());
            out.push_back(ask(fresh, what, round, "new connection"));
        }
        WireClient kept(service->port());
        out.push_back(ask(kept, "port", round, "new connection"));
        for (const char* what : {"save", "history", "port"})
            out.push_back(ask(kept, what, round, "kept-alive connection"));
        return out;
    }

    // Every request of two rounds answered as it is when nobody else
    // reads: the port, the save, and a history that holds the round's save.
    void expectTheToolServed()
    {
        double slowest = 0;
        std::string slowestWhat;
        for (int round = 0; round < 2; ++round)
        {
            for (const Outcome& o : toolRound(round))
            {
                SCOPED_TRACE(o.what + ", round " + std::to_string(round));
                EXPECT_NE(o.status, 0) << "lost: no reply within " << kClientSeconds << " s";
                EXPECT_EQ(o.status, 200) << o.body;
                if (o.what.rfind("history", 0) == 0 && o.status == 200)
                {
                    EXPECT_NE(o.body.find("\"round" + std::to_string(round) + "\""), std::string::npos);
                }
                if (o.seconds > slowest)
                {
                    slowest = o.seconds;
                    slowestWhat = o.what;
                }
            }
        }
        std::printf("the tool's slowest request: %s, %.2f s\n", slowestWhat.c_str(), slowest);
    }

    // Once the readers are gone, a new client is answered at once: within a
    // short time, not after the service has worked through what they left.
    void expectANewClientAnsweredOnceTheyAreGone()
    {
        WireClient wire(service->port());
        const Outcome o = ask(wire, "port", 0, "after the readers");
        std::printf("after the readers left: %.2f s\n", o.seconds);
        EXPECT_EQ(o.status, 200) << "lost once the readers were gone";
        EXPECT_TRUE(service->running()) << service->err();
    }

    // The history files the service holds open now.
    int openHistories() const
    {
        int count = 0;
        std::error_code ec;
        for (fs::directory_iterator it("/proc/" + std::to_string(service->pid()) + "/fd", ec), end;
             !ec && it != end; it.increment(ec))
        {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(it->path(), linkError);
            count += !linkError && target.filename() == "state.json" ? 1 : 0;
        }
        return count;
    }

    // Waits until the readers hold at least count history files: only then
    // is the scene the one the test is about.
    void waitForOpenHistories(int count)
    {
        const auto until = Clock::now() + std::chrono::seconds(60);
        int open = 0;
        while ((open = openHistories()) < count && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("the readers hold %d history files\n", open);
        ASSERT_GE(open, count) << "the readers did not keep their histories open";
    }

    ServiceHome home;
    std::vector<std::string> readTools;
    std::unique_ptr<ServiceProcess> service;
};

TEST_F(ServiceReaders, StalledReadersUnderALowDescriptorLimitHoldNoToolUp)
{
    // More readers than the service has descriptors, each keeping a history
    // file open once its reply has begun.
    constexpr int kReaders = 300;
    start(256, kReaders, 2000);
    if (HasFatalFailure() || IsSkipped())
        return;
    {
        HistoryReaders readers({service->port(), readTools, kReaders, 0});
        waitForOpenHistories(20);
        // Long enough for the first replies to have stalled.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        expectTheToolServed();
        std::printf("stalled readers asked %ld times\n", readers.asked());
    }
    expectANewClientAnsweredOnceTheyAreGone();
}

TEST_F(ServiceReaders, SlowReadersBesideStalledOnesUnderALowDescriptorLimitGetWholeHistories)
{
    // A full table whose stalled replies are closed for room, with a short
    // listen queue: the replies of readers that take theirs steadily, if
    // slowly, are not among them. (A queue long enough to wait seconds
    // turns the table over faster, and a reader's first pause, before its
    // window opens, looks like a stall.)
    constexpr int kStalled = 100;
    constexpr int kSlow = 8;
    start(256, kStalled, 2000, 1000);
    if (HasFatalFailure() || IsSkipped())
        return;
    HistoryReaders stalled({service->port(), readTools, kStalled, 0});
    waitForOpenHistories(20);
    HistoryReaders slow({service->port(), {kSlowTool}, kSlow, 32 << 10});
    // Each slow reader's history, about 1 MB, takes it some 30 s.
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (slow.heads() - slow.cut() < 2 * kSlow && slow.cut() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("slow readers: %ld replies began, %ld cut; stalled readers asked %ld times\n", slow.heads(),
                slow.cut(), stalled.asked());
    EXPECT_EQ(slow.cut(), 0) << "readers that read steadily were cut off";
    EXPECT_EQ(slow.refused(), 0);
}

TEST_F(ServiceReaders, SlowReadersOfManyToolsHoldNoToolUp)
{
    // More readers than half the table: each holds a connection and its
    // history's file as long as it reads.
    constexpr int kReaders = 600;
    start(4096, kReaders, 5000);
    if (HasFatalFailure() || IsSkipped())
        return;
    {
        HistoryReaders readers({service->port(), readTools, kReaders, 32 << 10});
        waitForOpenHistories(kReaders / 2);
        expectTheToolServed();
        std::printf("slow readers asked %ld times; %ld replies began, %ld of them refused, %ld cut\n",
                    readers.asked(), readers.heads(), readers.refused(), readers.cut());
        EXPECT_EQ(readers.refused(), 0) << "readers of existing histories were refused";
        EXPECT_EQ(readers.cut(), 0) << "readers that read steadily were cut off";
    }
    expectANewClientAnsweredOnceTheyAreGone();
}

} // namespace
} // namespace launcher::test
