// Local programs that hold many idle connections: the service keeps
// descriptors for its files and shares its connection table out, so such a
// program slows others down but neither ends the service nor shuts them out.
#include "IdleFlood.h"
#include "ServiceProcess.h"
#include "WireClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace launcher::test
{
namespace
{

using nlohmann::json;

const std::string kBase = "/kelvory-service/";
// Generous: a reply that comes at all comes well within this on a busy
// machine; a client shut out gets none.
constexpr int kClientSeconds = 60;

std::unique_ptr<httplib::Client> patientClient(const ServiceProcess& service)
{
    auto c = service.client();
    c->set_connection_timeout(kClientSeconds, 0);
    c->set_read_timeout(kClientSeconds, 0);
    c->set_write_timeout(kClientSeconds, 0);
    return c;
}

TEST(ServiceFlood, IdleConnectionsUnderALowDescriptorLimitCostNoFileAndNoReply)
{
    // More connections than the service has descriptors, as a program under
    // the desktop's usual limit can open.
    constexpr int kLimit = 512;
    constexpr int kFlood = 700;
    if (!raiseOwnOpenFileLimit(kFlood + 200))
        GTEST_SKIP() << "our own descriptor limit is too low for the flood";
    ServiceHome home;
    home.installTool("com.qdx.a");
    ServiceProcess::Options options;
    options.openFileLimit = kLimit;
    ServiceProcess service(home, options);
    ASSERT_TRUE(service.waitServing(30));

    IdleFlood flood(service.port(), kFlood);
    auto c = patientClient(service);
    // Each of these writes a file and a log line.
    auto reg = c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61001"), "application/json");
    ASSERT_TRUE(reg) << httplib::to_string(reg.error());
    EXPECT_EQ(reg->status, 200) << reg->body;
    auto save = c->Post(kBase + "state/com.qdx.a", saveRequestBody("busy"), "application/json");
    ASSERT_TRUE(save) << httplib::to_string(save.error());
    EXPECT_EQ(save->status, 200) << save->body;
    auto del = patientClient(service)->Delete(kBase + "register/com.qdx.a");
    ASSERT_TRUE(del) << httplib::to_string(del.error());
    EXPECT_EQ(del->status, 200) << del->body;
    EXPECT_TRUE(service.running()) << service.err();
    EXPECT_NE(readText(home.logFile()).find("registered tools' information successfully"), std::string::npos);
    EXPECT_GT(flood.opened(), kFlood) << "the service closed none of the idle connections";
}

// The table is full at 1,024 connections; the flood holds more and opens a
// new one for each that is closed.
class ServiceFloodBeyondTheTable : public ::testing::Test
{
protected:
    static constexpr int kFlood = 1100;
    // Above the table's 1,024 with room to spare; the service inherits our
    // hard limit, so ours must allow it too.
    static constexpr int kServiceLimit = 1400;

    void SetUp() override
    {
        if (!raiseOwnOpenFileLimit(kServiceLimit))
            GTEST_SKIP() << "our own descriptor limit is too low for the flood";
        home.installTool("com.qdx.a");
        ServiceProcess::Options options;
        options.openFileLimit = kServiceLimit;
        service = std::make_unique<ServiceProcess>(home, options);
        ASSERT_TRUE(service->waitServing(30));
        flood = std::make_unique<IdleFlood>(service->port(), kFlood);
    }

    // What count clients at once get for a GET of path: nothing for a 200
    // whose body holds expected, else what went wrong.
    std::vector<std::string> parallelGets(const std::string& path, int count,
                                          const std::string& expected = {})
    {
        std::vector<std::string> failures(count);
        std::vector<std::thread> clients;
        for (int i = 0; i < count; ++i)
            clients.emplace_back(
                [&, i]
                {
                    auto res = patientClient(*service)->Get(path);
                    if (!res)
                        failures[i] = httplib::to_string(res.error());
                    else if (res->status != 200 || res->body.find(expected) == std::string::npos)
                        failures[i] = std::to_string(res->status) + " " + res->body;
                });
        for (auto& t : clients)
            t.join();
        return failures;
    }

    ServiceHome home;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<IdleFlood> flood;
};

TEST_F(ServiceFloodBeyondTheTable, IdleConnectionsShutNoClientOut)
{
    constexpr int kClients = 33;
    const auto failures = parallelGets(kBase + "register/allTools", kClients);
    int answered = 0;
    std::string first;
    for (const auto& f : failures)
    {
        answered += f.empty() ? 1 : 0;
        if (!f.empty() && first.empty())
            first = f;
    }
    EXPECT_EQ(answered, kClients) << "first failure: " << first;
    EXPECT_TRUE(service->running()) << service->err();
}

// The flood turned the whole table over in about 50 ms: a client
// descheduled between its connect and its request, or before its next one,
// was closed before it had spoken.
TEST_F(ServiceFloodBeyondTheTable, AClientThatSendsItsRequestAMomentAfterItsConnectIsAnswered)
{
    for (const int pauseMs : {0, 100, 250})
    {
        WireClient wire(service->port());
        ASSERT_TRUE(wire.connected());
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        EXPECT_TRUE(wire.send("GET " + kBase + "register/allTools HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const auto reply = wire.read(kClientSeconds);
        ASSERT_TRUE(reply) << "no reply after a pause of " << pauseMs << " ms";
        EXPECT_EQ(reply->status, 200) << reply->head;
    }
    // The same for the next request on a kept-alive connection: over a
    // second after its connect, but only a moment after its last reply.
    WireClient wire(service->port());
    for (int request = 0; request < 2; ++request)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(wire.send("GET " + kBase + "register/allTools HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const auto reply = wire.read(kClientSeconds);
        ASSERT_TRUE(reply) << "no reply to request " << request << " of a kept-alive connection";
        EXPECT_EQ(reply->status, 200) << reply->head;
    }
    EXPECT_TRUE(service->running()) << service->err();
}

// A history sent from its file needs a second place, for the file, in a
// table whose connections the flood has just renewed.
TEST_F(ServiceFloodBeyondTheTable, HistoriesAreReadWhileTheFloodHoldsTheTable)
{
    auto c = patientClient(*service);
    auto reg = c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61001"), "application/json");
    ASSERT_TRUE(reg) << httplib::to_string(reg.error());
    ASSERT_EQ(reg->status, 200) << reg->body;
    auto save = c->Post(kBase + "state/com.qdx.a", saveRequestBody("busy"), "application/json");
    ASSERT_TRUE(save) << httplib::to_string(save.error());
    ASSERT_EQ(save->status, 200) << save->body;
    for (const auto& f : parallelGets(kBase + "state/com.qdx.a/history", 20, "\"busy\""))
        EXPECT_TRUE(f.empty()) << f;
    EXPECT_TRUE(service->running()) << service->err();
}

} // namespace
} // namespace launcher::test
