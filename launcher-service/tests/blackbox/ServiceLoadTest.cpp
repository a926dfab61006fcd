/*
 * Puts the service under concurrent load and checks that no acknowledged save disappears from its
 * history. Each test sets up a temporary home with installed tools, starts the real program on it
 * and runs one client thread per tool, so a tool's saves come from a single thread and have a
 * known order. A save carries its own number as its payload, which lets the history that comes
 * back be compared with the record each thread keeps of its replies. That record is read for the
 * final checks only after the threads are joined. One test lets the load run out and inspects the
 * replies and the stored files; the other kills the service midway, inspects the files it left and
 * starts it again on the same home.
 */
#include "ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

// Ends in a slash, so routes are appended without one.
const std::string kBase = "/kelvory-service/";

// Seconds of load; QKV_LOAD_SECONDS lengthens the run (the bench script
// runs 30 s).
double loadSeconds(double fallback)
{
    // Text that is no number gives 0 from atof, and then the load may end before a single round.
    if (const char* v = std::getenv("QKV_LOAD_SECONDS"))
        return std::atof(v);
    return fallback;
}

// Used both to install a tool and to address it in requests, so the two sides agree on the id.
std::string toolId(int i)
{
    return "com.qdx.load" + std::to_string(i);
}

// The number goes into both fields; saveBody(3) holds the state "n3" and the payload "3".
// historyMatches relies on the payload being the plain decimal text of the save's position,
// counted from 0.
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
    // Reading the disk directly, not through the service, also works once the process has been
    // killed.
    for (const auto& e : fs::recursive_directory_iterator(home.resources()))
    {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        // The length test keeps size() - 4 from wrapping round on shorter names. A file named just
        // ".tmp" is not skipped.
        if (name == ".env" || (name.size() > 4 && name.substr(name.size() - 4) == ".tmp"))
            continue;
        // The log is one JSON document per line, so parsing it whole would fail from the second
        // line on. An empty log passes, while an empty .json file does not.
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
            // A new kind of data file fails here until it gets a branch of its own above.
            ADD_FAILURE() << "unexpected file " << e.path();
        }
    }
}

// One client's view of a request: answered, lost (an error or no reply
// before the client's own time-out), or only slow (no reply within it).
struct Outcome
{
    enum Kind
    {
        Answered,
        Lost,
        TimedOut
    } kind;
    // The status and body of a reply, or the library's error text; it ends up in the failure
    // message.
    std::string what;
};

// Shared by the clients of the first test and by classify, which can tell a time-out from a lost
// connection only if both use the same limit.
constexpr int kClientReadTimeoutSeconds = 60;

Outcome classify(const httplib::Result& res, std::chrono::steady_clock::duration took)
{
    // A reply with another status than 200 counts as lost, however long it took, because the
    // request was not carried out as asked.
    if (res)
        return {res->status == 200 ? Outcome::Answered : Outcome::Lost,
                std::to_string(res->status) + " " + res->body};
    // The library reports a read time-out and a dropped connection alike;
    // only the time taken tells them apart.
    const bool slow = took >= std::chrono::seconds(kClientReadTimeoutSeconds - 1);
    // The limit sits one second below the time-out to allow for rounding: an error after 59 s or
    // more is slow, one after 2 s is a lost request.
    return {slow ? Outcome::TimedOut : Outcome::Lost, httplib::to_string(res.error())};
}

// The history holds the payloads of every acknowledged save, in order,
// and otherwise only saves that were sent but not acknowledged (a save
// whose reply was lost may still have been stored).
::testing::AssertionResult historyMatches(const json& history, const std::vector<bool>& acknowledged)
{
    if (!history.is_array())
        return ::testing::AssertionFailure() << "no history array: " << history.dump();
    // The number of the next save not yet accounted for. It only moves forward, so a duplicate or
    // an entry out of order finds no match behind it.
    size_t next = 0;
    for (const auto& entry : history)
    {
        const std::string payload = entry.is_object() ? entry.value("payload", std::string()) : std::string();
        // Skips saves that are absent from the history, which is allowed only if they were not
        // acknowledged. With acknowledged = {true, false, true} and the payloads "0" and "2",
        // entry "0" moves next to 1, then save 1 is passed over and "2" matches. Had save 1 been
        // acknowledged, the same history would fail.
        while (next < acknowledged.size() && std::to_string(next) != payload)
        {
            if (acknowledged[next])
                return ::testing::AssertionFailure() << "acknowledged save " << next << " is missing";
            ++next;
        }
        // The payload matches no remaining save: it was never sent, or its number has been passed
        // already.
        if (next == acknowledged.size())
            return ::testing::AssertionFailure() << "unexpected or reordered entry " << entry.dump();
        ++next;
    }
    // The entries have run out, so what is left must be unacknowledged. An empty history therefore
    // passes only if no save was acknowledged.
    for (; next < acknowledged.size(); ++next)
        if (acknowledged[next])
            return ::testing::AssertionFailure() << "acknowledged save " << next << " is missing at the end";
    return ::testing::AssertionSuccess();
}

TEST(ServiceLoad, ThirtyTwoClientsLoseNothing)
{
    constexpr int kClients = 32;
    // Declared before the process, so it is destroyed after it: the service is ended before its
    // folder is removed, and the process keeps a reference to the home.
    ServiceHome home;
    for (int i = 0; i < kClients; ++i)
        home.installTool(toolId(i));
    ServiceProcess service(home);
    ASSERT_TRUE(service.waitServing());

    std::atomic<int> lost{0};
    std::atomic<int> timedOut{0};
    std::mutex firstLossMutex;
    std::string firstLoss;
    // Called from all client threads. A time-out is counted for the printed summary but does not
    // fail the test.
    auto note = [&](const std::string& what, const Outcome& outcome)
    {
        if (outcome.kind == Outcome::TimedOut)
        {
            ++timedOut;
            return;
        }
        // The atomic increment yields 1 for exactly one thread, so only the first loss is
        // described and later ones do not overwrite it.
        if (++lost == 1)
        {
            std::lock_guard<std::mutex> lock(firstLossMutex);
            firstLoss = what + ": " + outcome.what;
        }
    };
    // Per client: for every save sent, whether it was acknowledged.
    std::vector<std::vector<bool>> acknowledged(kClients);
    // One common deadline for all clients, checked between rounds: a round that has begun is
    // finished, so the test can run past it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(loadSeconds(2.0));
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
    {
        clients.emplace_back(
            [&, i]
            {
                // Each thread has a client of its own, which gives it its own connection.
                auto c = service.client();
                // Saves are flushed to disk one at a time; on a busy disk a
                // reply may take long, which is no failure.
                c->set_read_timeout(kClientReadTimeoutSeconds, 0);
                const std::string id = toolId(i);
                // The outer vector has its full size before the threads start, so this reference
                // stays valid, and no other thread touches this element.
                auto& acks = acknowledged[i];
                int round = 0;
                // Takes the time around the request whether it succeeds or fails, since classify
                // needs the duration of failures.
                auto timed = [&](auto&& request)
                {
                    const auto begin = std::chrono::steady_clock::now();
                    httplib::Result res = request();
                    return std::make_pair(std::move(res), std::chrono::steady_clock::now() - begin);
                };
                while (std::chrono::steady_clock::now() < until)
                {
                    // Gives each client its own block of 100 ports, so no two tools register the
                    // same one: client 0 uses 61000 to 61099 and client 31 uses 64100 to 64199.
                    // The port changes each round, so each registration differs from the one
                    // before.
                    const std::string port = std::to_string(61000 + i * 100 + round % 100);
                    auto [reg, regTook] = timed(
                        [&]
                        {
                            return c->Put(kBase + "register",
                                          json{{"request", "registerToolPort"},
                                               {"requestingToolFeatureID", id},
                                               {"port", port}}
                                              .dump(),
                                          "application/json");
                        });
                    if (auto o = classify(reg, regTook); o.kind != Outcome::Answered)
                        note("register", o);

                    // The save's number is its index in acks. Exactly one element is added per
                    // save, answered or not, which keeps the two in step.
                    const int n = static_cast<int>(acks.size());
                    auto [save, saveTook] = timed(
                        [&] { return c->Post(kBase + "state/" + id, saveBody(n), "application/json"); });
                    const Outcome saved = classify(save, saveTook);
                    // Recorded before the history is read, so the read below must already contain
                    // this save if it was acknowledged.
                    acks.push_back(saved.kind == Outcome::Answered);
                    if (saved.kind != Outcome::Answered)
                        note("save", saved);

                    auto [history, historyTook] =
                        timed([&] { return c->Get(kBase + "state/" + id + "/history"); });
                    Outcome read = classify(history, historyTook);
                    if (read.kind == Outcome::Answered)
                    {
                        // Without exceptions a malformed body gives a discarded value, which is no
                        // object. historyMatches then gets null and the round is noted as a loss,
                        // where a throw would end the whole test program.
                        auto body = json::parse(history->body, nullptr, false);
                        auto matches =
                            historyMatches(body.is_object() ? body.value("history", json()) : json(), acks);
                        if (!matches)
                            read = {Outcome::Lost, matches.message()};
                    }
                    if (read.kind != Outcome::Answered)
                        note("history", read);
                    ++round;
                }
            });
    }
    // After the joins, lost, firstLoss and acknowledged have no more writers and are read without
    // the mutex.
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(lost.load(), 0) << firstLoss;
    int total = 0;
    for (const auto& acks : acknowledged)
        total += static_cast<int>(acks.size());
    std::printf("%d clients: %d rounds of register, save and history read; %d slower than %d s\n", kClients,
                total, timedOut.load(), kClientReadTimeoutSeconds);

    auto c = service.client();
    c->set_read_timeout(kClientReadTimeoutSeconds, 0);
    auto all = c->Get(kBase + "register/allTools");
    ASSERT_TRUE(all) << httplib::to_string(all.error());
    EXPECT_EQ(json::parse(all->body, nullptr, false).size(), static_cast<size_t>(kClients)) << all->body;
    // Compares the files on disk with the same records, so a history that was right only in the
    // replies would be noticed.
    for (int i = 0; i < kClients; ++i)
    {
        auto file = json::parse(readText(home.resources() / "tool_workspace" / toolId(i) / "state.json"),
                                nullptr, false);
        ASSERT_TRUE(file.is_object()) << toolId(i);
        EXPECT_TRUE(historyMatches(file.value("history", json()), acknowledged[i])) << toolId(i);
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
    // Counted before each request and thus never behind what the service may have stored. A client
    // stops at its first failure, so sent is at most one more than acknowledged.
    std::array<std::atomic<int>, kClients> sent{};
    {
        auto first = startServing(home);
        ASSERT_TRUE(first) << "no start of the service served";
        ServiceProcess& service = *first;
        auto c = service.client();
        // All tools are registered before the flood, so from then on the clients send nothing but
        // saves.
        for (int i = 0; i < kClients; ++i)
            ASSERT_EQ(statusOf(c->Put(kBase + "register",
                                      json{{"request", "registerToolPort"},
                                           {"requestingToolFeatureID", toolId(i)},
                                           {"port", std::to_string(62000 + i)}}
                                          .dump(),
                                      "application/json")),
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
                        // The number of acknowledged saves is also the next save's number: after
                        // three replies, payload "3" is sent.
                        auto res = client->Post(kBase + "state/" + toolId(i), saveBody(acknowledged[i]),
                                                "application/json");
                        // Going on after a failure would send the same number again, and the
                        // history could then hold it twice.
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
        // Waits for both 32 acknowledged saves in total and the minimum time, 0.4 s by default,
        // but no longer than 20 s, so a service that stops answering cannot hang the test.
        while ((total() < 4 * kClients || std::chrono::steady_clock::now() - started < minimum) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        service.signal(SIGKILL);
        // Reaps the process, so the files have no writer left when they are checked. A death by
        // SIGKILL is reported as 137.
        EXPECT_NE(service.wait(), 0);
        stop = true;
        for (auto& t : clients)
            t.join();
        // Comes after the joins because a failed ASSERT returns at once, and destroying a thread
        // that is still joinable terminates the program.
        ASSERT_GE(total(), 4 * kClients) << "the flood had not started";
    }
    // Before the restart, so that the files are seen as the kill left them.
    expectFilesParse(home);
    // The killed service's port is free until the restart binds it, and
    // another program may take it meanwhile: startServing tells such a start
    // (a second instance that serves nothing) from a serving one.
    auto again = startServing(home);
    ASSERT_TRUE(again) << "no start of the service served";
    auto c = again->client();
    EXPECT_EQ(json::parse(c->Get(kBase + "register/allTools")->body).size(), static_cast<size_t>(kClients));
    for (int i = 0; i < kClients; ++i)
    {
        auto res = c->Get(kBase + "state/" + toolId(i) + "/history");
        ASSERT_EQ(res->status, 200) << res->body;
        auto history = json::parse(res->body).value("history", json::array());
        // Every acknowledged save is there, and what is there is in order.
        EXPECT_GE(history.size(), static_cast<size_t>(acknowledged[i].load()));
        // With 5 acknowledged and 6 sent, 5 or 6 entries are right: the last save may have been
        // stored without its reply getting out.
        EXPECT_LE(history.size(), static_cast<size_t>(sent[i].load()));
        for (size_t n = 0; n < history.size(); ++n)
            ASSERT_EQ(history[n]["payload"], std::to_string(n));
    }
}

} // namespace
} // namespace launcher::test
