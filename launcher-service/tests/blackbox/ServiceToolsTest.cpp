// Tools share the service: one tool's odd state file must not hold up the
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

// Two registered tools; another program has put a FIFO in place of the
// first one's state file.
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
        ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.slow", "61001"),
                                  "application/json")),
                  200);
        ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.b", "61002"),
                                  "application/json")),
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

TEST_F(ServiceTools, AFifoAsAToolsStateFileIsAReadErrorAndHoldsUpNothing)
{
    ServiceProcess& service = *this->service;

    // More saves and reads of that tool than the service has workers, each
    // answered as a file that cannot be read: nothing waits for a writer.
    constexpr int kClients = 32;
    std::vector<int> statuses(kClients, 0);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back(
            [&, i]
            {
                auto client = service.client();
                client->set_read_timeout(60, 0);
                auto res = i % 3 == 0 ? client->Get(kBase + "state/com.qdx.slow/history")
                           : i % 3 == 1
                               ? client->Get(kBase + "state/com.qdx.slow/current")
                               : client->Post(kBase + "state/com.qdx.slow",
                                              saveRequestBody("s" + std::to_string(i)), "application/json");
                statuses[i] = res ? res->status : -1;
            });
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
        auto res = call.method == "GET"   ? other->Get(kBase + call.path)
                   : call.method == "PUT" ? other->Put(kBase + call.path, call.body, "application/json")
                                          : other->Post(kBase + call.path, call.body, "application/json");
        ASSERT_TRUE(res) << "held up behind the other tool";
        EXPECT_EQ(res->status, 200) << res->body;
    }
    for (auto& t : clients)
        t.join();
    // Answered all: the service holds the FIFO open no more.
    const int writer = ::open(stateFile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_LT(writer, 0) << "the service waits on the FIFO as a reader";
    if (writer >= 0)
        ::close(writer);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(statuses[i], i % 3 == 2 ? 424 : 404) << "client " << i;
    EXPECT_TRUE(fs::is_fifo(stateFile)) << "the FIFO was replaced";

    // A file put in its place serves again.
    writeText(
        stateFile.parent_path() / "state.json.new",
        R"({"featureID":"com.qdx.slow","history":[{"state":"early","Timestamp":"2024-01-01T00:00:00Z","payload":"p"}]})");
    fs::rename(stateFile.parent_path() / "state.json.new", stateFile);
    EXPECT_EQ(statusOf(c->Post(kBase + "state/com.qdx.slow", saveRequestBody("late"), "application/json")),
              200);
    auto saved = json::parse(c->Get(kBase + "state/com.qdx.slow/history")->body);
    ASSERT_EQ(saved["history"].size(), 2u);
    EXPECT_EQ(saved["history"][0]["state"], "early");
    EXPECT_EQ(saved["history"][1]["state"], "late");
}

} // namespace
} // namespace launcher::test
