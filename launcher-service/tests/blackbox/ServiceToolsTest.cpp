// Tools share the service: one tool's slow state file must not hold up the
// others.
#include "ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBase = "/kelvory-service/";

// Two registered tools; the slow tool's state file is a pipe: reading it
// waits until the test writes the history, as a huge file on a slow disk
// would.
class ServiceTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.installTool("com.qdx.slow");
        home.installTool("com.qdx.b");
        service = std::make_unique<ServiceProcess>(home);
        ASSERT_TRUE(service->waitServing(30)) << service->err();
        c = service->client();
        ASSERT_EQ(c->Put(kBase + "register", registerRequestBody("com.qdx.slow", "61001"), "application/json")->status,
                  200);
        ASSERT_EQ(c->Put(kBase + "register", registerRequestBody("com.qdx.b", "61002"), "application/json")->status,
                  200);
        const fs::path folder = home.resources() / "tool_workspace" / "com.qdx.slow";
        fs::create_directories(folder);
        stateFile = folder / "state.json";
        ASSERT_EQ(::mkfifo(stateFile.c_str(), 0600), 0);
    }

    ServiceHome home;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<httplib::Client> c;
    fs::path stateFile;
};

TEST_F(ServiceTools, AToolWhoseStateFileStallsHoldsUpNoOtherTool)
{
    ServiceProcess& service = *this->service;

    int slowStatus = 0;
    std::thread slowSave(
        [&]
        {
            auto slow = service.client();
            slow->set_read_timeout(120, 0);
            auto res = slow->Post(kBase + "state/com.qdx.slow", saveRequestBody("late"), "application/json");
            slowStatus = res ? res->status : -1;
        });
    int writer = -1;
    // Whatever fails below, the pipe ends and the slow save returns.
    struct Release
    {
        std::thread& save;
        int& writer;
        fs::path pipe;
        void finish()
        {
            if (!save.joinable())
                return;
            if (writer < 0)
                writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            writer = -1;
            save.join();
        }
        ~Release() { finish(); }
    } release{slowSave, writer, stateFile};
    // The pipe opens for writing once the service reads it.
    for (int i = 0; i < 3000 && writer < 0; ++i)
    {
        writer = ::open(stateFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0) << "the service never read the slow tool's state";

    // Meanwhile every route of the other tool is served.
    auto other = service.client();
    other->set_read_timeout(30, 0);
    struct Call
    {
        std::string method, path, body;
    };
    const std::vector<Call> calls = {
        {"POST", "state/com.qdx.b", saveRequestBody("one")},
        {"GET", "state/com.qdx.b/current", ""},
        {"GET", "state/com.qdx.b/history", ""},
        {"POST", "workspace", R"({"request":"ws","requestingToolFeatureId":"com.qdx.b"})"},
        {"GET", "workspace/com.qdx.b", ""},
        {"GET", "port/com.qdx.slow", ""},
        {"GET", "installedTools", ""},
        {"GET", "register/allTools", ""},
        {"PUT", "register", registerRequestBody("com.qdx.b", "61003")},
    };
    for (const Call& call : calls)
    {
        SCOPED_TRACE(call.method + " " + call.path);
        auto res = call.method == "GET"    ? other->Get(kBase + call.path)
                   : call.method == "PUT"  ? other->Put(kBase + call.path, call.body, "application/json")
                                           : other->Post(kBase + call.path, call.body, "application/json");
        ASSERT_TRUE(res) << "held up behind the other tool";
        EXPECT_EQ(res->status, 200) << res->body;
    }

    // The slow save completes on the history it was given.
    const std::string history =
        R"({"featureID":"com.qdx.slow","history":[{"state":"early","Timestamp":"2024-01-01T00:00:00Z","payload":"p"}]})";
    ASSERT_EQ(::write(writer, history.data(), history.size()), static_cast<ssize_t>(history.size()));
    release.finish();
    EXPECT_EQ(slowStatus, 200);
    auto saved = json::parse(c->Get(kBase + "state/com.qdx.slow/history")->body);
    ASSERT_EQ(saved["history"].size(), 2u);
    EXPECT_EQ(saved["history"][0]["state"], "early");
    EXPECT_EQ(saved["history"][1]["state"], "late");
}


TEST_F(ServiceTools, ManyRequestsOfOneStalledToolLeaveWorkersForTheOthers)
{
    ServiceProcess& service = *this->service;

    // More saves and reads of the stalled tool than the service has workers.
    constexpr int kSlowClients = 32;
    std::vector<std::thread> slow;
    for (int i = 0; i < kSlowClients; ++i)
        slow.emplace_back(
            [&, i]
            {
                auto client = service.client();
                client->set_read_timeout(120, 0);
                if (i % 2)
                    client->Get(kBase + "state/com.qdx.slow/history");
                else
                    client->Post(kBase + "state/com.qdx.slow", saveRequestBody("s" + std::to_string(i)),
                                 "application/json");
            });
    int writer = -1;
    for (int i = 0; i < 3000 && writer < 0; ++i)
    {
        writer = ::open(stateFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Give the other requests time to reach the service; a late one only
    // makes the test easier to pass.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::string portReply = "no reply";
    if (writer >= 0)
    {
        auto other = service.client();
        other->set_read_timeout(30, 0);
        auto res = other->Get(kBase + "port/com.qdx.b");
        if (res)
            portReply = std::to_string(res->status) + " " + res->body;
        auto save = other->Post(kBase + "state/com.qdx.b", saveRequestBody("one"), "application/json");
        EXPECT_TRUE(save && save->status == 200) << "the other tool's save was held up";
    }
    // Ending the stall: a file takes the pipe's place for the requests to
    // come, and the one reading the pipe gets its end.
    writeText(stateFile.parent_path() / "state.json.new", R"({"featureID":"com.qdx.slow","history":[]})");
    fs::rename(stateFile.parent_path() / "state.json.new", stateFile);
    if (writer < 0)
        writer = ::open(stateFile.c_str(), O_RDWR | O_CLOEXEC);
    ::close(writer);
    for (auto& t : slow)
        t.join();
    ASSERT_GE(writer, 0) << "the service never read the slow tool's state";
    EXPECT_EQ(portReply.substr(0, 4), "200 ") << portReply;
    auto history = c->Get(kBase + "state/com.qdx.slow/history");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->status, 200) << history->body;
}

} // namespace
} // namespace launcher::test
