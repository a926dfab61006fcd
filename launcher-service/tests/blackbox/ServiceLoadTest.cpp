#include "ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBase = "/kelvory-service/";

// Seconds of load; QKV_LOAD_SECONDS lengthens the run (the bench script
// runs 30 s).
double loadSeconds(double fallback)
{
    if (const char* v = std::getenv("QKV_LOAD_SECONDS"))
        return std::atof(v);
    return fallback;
}

std::string toolId(int i)
{
    return "com.qdx.load" + std::to_string(i);
}

std::string saveBody(int n)
{
    return json{{"request", "saveState"},
                {"currentState", {{"state", "n" + std::to_string(n)}, {"payload", std::to_string(n)}}}}
        .dump();
}

// Every data file the service keeps parses as JSON. Temporary files of
// an interrupted rewrite may remain beside them; they are never read.
void expectFilesParse(const ServiceHome& home)
{
    for (const auto& e : fs::recursive_directory_iterator(home.resources()))
    {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        if (name == ".env" || (name.size() > 4 && name.substr(name.size() - 4) == ".tmp"))
            continue;
        if (name == "launcher-service.log")
        {
            std::istringstream lines(readText(e.path()));
            for (std::string line; std::getline(lines, line);)
                EXPECT_TRUE(json::accept(line)) << line;
        }
        else if (name.size() > 5 && (name.substr(name.size() - 5) == ".json" || name == "launcher.conf"))
        {
            EXPECT_TRUE(json::accept(readText(e.path()))) << e.path();
        }
        else
        {
            ADD_FAILURE() << "unexpected file " << e.path();
        }
    }
}

TEST(ServiceLoad, ThirtyTwoClientsLoseNothing)
{
    constexpr int kClients = 32;
    ServiceHome home;
    for (int i = 0; i < kClients; ++i)
        home.installTool(toolId(i));
    ServiceProcess service(home);
    ASSERT_TRUE(service.waitServing());

    std::atomic<int> failures{0};
    std::mutex firstFailureMutex;
    std::string firstFailure;
    auto fail = [&](const std::string& what, const httplib::Result& res)
    {
        if (++failures == 1)
        {
            std::lock_guard<std::mutex> lock(firstFailureMutex);
            firstFailure =
                what + ": " +
                (res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error()));
        }
    };
    std::vector<int> saved(kClients, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(loadSeconds(2.0));
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
    {
        clients.emplace_back(
            [&, i]
            {
                auto c = service.client();
                // Saves are flushed to disk one at a time; on a busy disk a
                // reply may take long, which is no failure.
                c->set_read_timeout(60, 0);
                const std::string id = toolId(i);
                int round = 0;
                while (std::chrono::steady_clock::now() < until)
                {
                    const std::string port = std::to_string(61000 + i * 100 + round % 100);
                    auto reg = c->Put(
                        kBase + "register",
                        json{{"request", "registerToolPort"}, {"requestingToolFeatureID", id}, {"port", port}}
                            .dump(),
                        "application/json");
                    if (!reg || reg->status != 200)
                        fail("register", reg);
                    auto save = c->Post(kBase + "state/" + id, saveBody(saved[i]), "application/json");
                    if (save && save->status == 200)
                        ++saved[i];
                    else
                        fail("save", save);
                    auto history = c->Get(kBase + "state/" + id + "/history");
                    if (!history || history->status != 200 ||
                        json::parse(history->body).value("history", json::array()).size() !=
                            static_cast<size_t>(saved[i]))
                        fail("history", history);
                    ++round;
                }
            });
    }
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    int total = 0;
    for (int n : saved)
        total += n;
    std::printf("%d clients: %d rounds of register, save and history read\n", kClients, total);

    auto c = service.client();
    auto all = json::parse(c->Get(kBase + "register/allTools")->body);
    EXPECT_EQ(all.size(), static_cast<size_t>(kClients));
    for (int i = 0; i < kClients; ++i)
    {
        auto history =
            json::parse(readText(home.resources() / "tool_workspace" / toolId(i) / "state.json"))["history"];
        ASSERT_EQ(history.size(), static_cast<size_t>(saved[i]));
        for (int n = 0; n < saved[i]; ++n)
            ASSERT_EQ(history[n]["payload"], std::to_string(n));
    }
    expectFilesParse(home);
}

TEST(ServiceLoad, KilledDuringAFloodOfSavesKeepsAPrefix)
{
    constexpr int kClients = 8;
    ServiceHome home;
    for (int i = 0; i < kClients; ++i)
        home.installTool(toolId(i));
    std::array<std::atomic<int>, kClients> acknowledged{};
    std::array<std::atomic<int>, kClients> sent{};
    {
        ServiceProcess service(home);
        ASSERT_TRUE(service.waitServing());
        auto c = service.client();
        for (int i = 0; i < kClients; ++i)
            ASSERT_EQ(c->Put(kBase + "register",
                             json{{"request", "registerToolPort"},
                                  {"requestingToolFeatureID", toolId(i)},
                                  {"port", std::to_string(62000 + i)}}
                                 .dump(),
                             "application/json")
                          ->status,
                      200);
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
        {
            clients.emplace_back(
                [&, i]
                {
                    auto client = service.client();
                    client->set_read_timeout(30, 0);
                    while (!stop)
                    {
                        ++sent[i];
                        auto res = client->Post(kBase + "state/" + toolId(i), saveBody(acknowledged[i]),
                                                "application/json");
                        if (!res || res->status != 200)
                            break;
                        ++acknowledged[i];
                    }
                });
        }
        // Kill once the flood is well under way (and not before the minimum
        // time, which QKV_LOAD_SECONDS lengthens).
        auto total = [&]
        {
            int sum = 0;
            for (const auto& n : acknowledged)
                sum += n;
            return sum;
        };
        const auto started = std::chrono::steady_clock::now();
        const auto minimum = std::chrono::duration<double>(loadSeconds(0.8) / 2);
        while ((total() < 4 * kClients || std::chrono::steady_clock::now() - started < minimum) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        service.signal(SIGKILL);
        EXPECT_NE(service.wait(), 0);
        stop = true;
        for (auto& t : clients)
            t.join();
        ASSERT_GE(total(), 4 * kClients) << "the flood had not started";
    }
    expectFilesParse(home);
    ServiceProcess again(home);
    ASSERT_TRUE(again.waitServing());
    auto c = again.client();
    EXPECT_EQ(json::parse(c->Get(kBase + "register/allTools")->body).size(), static_cast<size_t>(kClients));
    for (int i = 0; i < kClients; ++i)
    {
        auto res = c->Get(kBase + "state/" + toolId(i) + "/history");
        ASSERT_EQ(res->status, 200) << res->body;
        auto history = json::parse(res->body).value("history", json::array());
        // Every acknowledged save is there, and what is there is in order.
        EXPECT_GE(history.size(), static_cast<size_t>(acknowledged[i].load()));
        EXPECT_LE(history.size(), static_cast<size_t>(sent[i].load()));
        for (size_t n = 0; n < history.size(); ++n)
            ASSERT_EQ(history[n]["payload"], std::to_string(n));
    }
}

} // namespace
} // namespace launcher::test
