// Long state histories: what reading and growing one costs the service.
#include "ServiceProcess.h"
#include "UnderSanitizers.h"
#include "WireClient.h"

#include "launcher/registry/ToolWorkspace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBase = "/kelvory-service/";

// A value of /proc/<pid>/status in KiB.
long statusKib(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

class ServiceHistory : public ::testing::Test
{
protected:
    void start(const std::vector<std::string>& tools)
    {
        for (const auto& id : tools)
            home.installTool(id);
        service = startServing(home);
        ASSERT_TRUE(service);
        c = service->client();
        c->set_read_timeout(120);
        int port = 61001;
        for (const auto& id : tools)
            ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody(id, std::to_string(port++)),
                                      "application/json")),
                      200);
    }

    ServiceHome home;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<httplib::Client> c;
};

// Readers of a long history, some reading it all and some not reading at
// all, cost the service far less than the history each: the reply is made
// from the file while it is sent, as fast as the reader takes it.
TEST_F(ServiceHistory, ReadersOfALongHistoryHoldLittleOfIt)
{
    ASSERT_NO_FATAL_FAILURE(start({"com.qdx.long"}));
    std::vector<SentStateStruct> entries;
    const std::string payload(1000, 'x');
#if SERVICE_UNDER_ASAN
    const int count = 2 * 1024; // no memory figure to take: a short run
#else
    const int count = 16 * 1024;
#endif
    for (int i = 0; i < count; ++i)
        entries.push_back({"s" + std::to_string(i), "2024-03-05T13:07:09Z", payload});
    const fs::path file = home.resources() / "tool_workspace" / "com.qdx.long" / "state.json";
    fs::create_directories(file.parent_path());
    writeText(file, ToolWorkspace::formatStateFile("com.qdx.long", entries));
    const long historyKib = static_cast<long>(fs::file_size(file) / 1024);
    ASSERT_EQ(statusOf(c->Get(kBase + "state/com.qdx.long/current")), 200);
    const long before = statusKib(service->pid(), "VmRSS");

    const std::string request = "GET " + kBase + "state/com.qdx.long/history HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(service->port()) + "\r\n\r\n";
    std::vector<std::unique_ptr<WireClient>> stalled;
    for (int i = 0; i < 4; ++i)
    {
        stalled.push_back(std::make_unique<WireClient>(service->port()));
        ASSERT_TRUE(stalled.back()->send(request));
    }
    std::vector<std::thread> readers;
    std::vector<std::string> bodies(4);
    for (size_t i = 0; i < bodies.size(); ++i)
        readers.emplace_back(
            [&, i]
            {
                auto client = service->client();
                client->set_read_timeout(120);
                if (auto res = client->Get(kBase + "state/com.qdx.long/history"))
                    bodies[i] = res->body;
            });
    for (auto& r : readers)
        r.join();
    const json reply = json::parse(bodies[0], nullptr, false);
    ASSERT_TRUE(reply.is_object()) << bodies[0].substr(0, 200);
    ASSERT_EQ(reply["history"].size(), entries.size());
    EXPECT_EQ(reply["history"].back()["state"], entries.back().state);
    EXPECT_EQ(reply["history"].back()["payload"], payload);
    for (const std::string& body : bodies)
        EXPECT_TRUE(body == bodies[0]);
    const long peak = statusKib(service->pid(), "VmHWM");
    std::printf("history of %ld KiB read by 8 clients: the service grew by %ld KiB at its peak\n", historyKib,
                peak - before);
    stalled.clear();
#if SERVICE_UNDER_ASAN
    // The sanitizer keeps freed memory aside: the figure says nothing.
    (void)peak, (void)before, (void)historyKib;
#else
    EXPECT_LT(peak - before, historyKib) << "history " << historyKib << " KiB";
#endif
    // The stalled readers went away mid-reply; the service goes on.
    EXPECT_EQ(statusOf(c->Get(kBase + "state/com.qdx.long/current")), 200);
}

// Saves cannot grow a history without bound: past its limit it keeps its
// newest entries, in order, and says so in the log.
TEST_F(ServiceHistory, AHistoryPastItsLimitKeepsTheNewestSaves)
{
#if SERVICE_UNDER_ASAN
    // Over 64 MiB through a sanitized service takes minutes; the unit tests
    // run the same cut on a small limit under the sanitizers.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    ASSERT_NO_FATAL_FAILURE(start({"com.qdx.big"}));
    const std::string payload(1000 * 1000, 'y');
    const int saves = static_cast<int>(ToolWorkspace::kMaxHistoryBytes / payload.size()) + 8;
    for (int i = 0; i < saves; ++i)
    {
        auto res = c->Post(kBase + "state/com.qdx.big", saveRequestBody("s" + std::to_string(i), payload),
                           "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << i;
    }
    const fs::path file = home.resources() / "tool_workspace" / "com.qdx.big" / "state.json";
    EXPECT_LE(fs::file_size(file), ToolWorkspace::kMaxHistoryBytes);
    auto res = c->Get(kBase + "state/com.qdx.big/history");
    ASSERT_TRUE(res);
    // The states in the reply's order; tens of MiB are not parsed whole.
    std::vector<std::string> states;
    const std::string key = "{\"state\":\"";
    for (size_t at = res->body.find(key); at != std::string::npos; at = res->body.find(key, at + 1))
        states.push_back(
            res->body.substr(at + key.size(), res->body.find('"', at + key.size()) - at - key.size()));
    ASSERT_GT(states.size(), 8u);
    ASSERT_LT(states.size(), static_cast<size_t>(saves));
    for (size_t n = 0; n < states.size(); ++n)
        ASSERT_EQ(states[n], "s" + std::to_string(saves - static_cast<int>(states.size() - n)));
    EXPECT_EQ(json::parse(c->Get(kBase + "state/com.qdx.big/current")->body)["currentState"]["state"],
              "s" + std::to_string(saves - 1));
    EXPECT_NE(readText(home.logFile()).find("State history of com.qdx.big reached"), std::string::npos);
}

} // namespace
} // namespace launcher::test
