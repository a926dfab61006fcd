// The API as a web page or a misbehaving client reaches it: host names,
// origins, request framings and clients that send slowly.
#include "ServiceProcess.h"
#include "WireClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBase = "/kelvory-service/";

std::string rawRequest(const std::string& method, const std::string& path, const std::string& extraHeaders,
                       const std::string& body = "")
{
    std::string r = method + " " + kBase + path + " HTTP/1.1\r\n" + extraHeaders;
    if (!body.empty())
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

// A service with one installed and registered tool that has saved "first".
struct RegisteredService
{
    ServiceHome home;
    std::unique_ptr<ServiceProcess> service;
    std::string host;

    explicit RegisteredService(std::map<std::string, std::string> env = {})
    {
        home.installTool("com.qdx.a");
        service =
            std::make_unique<ServiceProcess>(home, ServiceProcess::Options{{}, true, std::move(env), ""});
        if (!service->waitServing(30))
            return;
        host = "127.0.0.1:" + std::to_string(service->port());
        auto c = service->client();
        c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61001"), "application/json");
        c->Post(kBase + "state/com.qdx.a", saveRequestBody("first"), "application/json");
    }

    std::optional<WireClient::Reply> send(const std::string& bytes)
    {
        WireClient wire(service->port());
        if (!wire.send(bytes))
            return std::nullopt;
        return wire.read();
    }

    // What a page could have changed: registrations and the state history.
    std::string snapshot()
    {
        auto c = service->client();
        auto all = c->Get(kBase + "register/allTools");
        auto history = c->Get(kBase + "state/com.qdx.a/history");
        return (all ? all->body : "?") + (history ? history->body : "?");
    }
};

TEST(ServiceWire, OnlyLoopbackHostNamesAreServed)
{
    RegisteredService s;
    ASSERT_FALSE(s.host.empty()) << s.service->err();
    const std::string port = std::to_string(s.service->port());
    const std::string before = s.snapshot();
    struct Case
    {
        std::string hostLine; // the whole header lines, or none
        int status;           // 200: served
    };
    const std::string good = "Host: 127.0.0.1:" + port + "\r\n";
    const std::vector<Case> cases = {
        {good, 200},
        {"Host: 127.0.0.1\r\n", 200},
        {"Host: localhost:" + port + "\r\n", 200},
        {"Host: LocalHost\r\n", 200},
        {"Host: [::1]:" + port + "\r\n", 200},
        {"Host: [::1]\r\n", 200},
        // Which of two hosts a proxy or cache in front reads is anyone's guess.
        {"", 400},
        {good + "Host: evil.example\r\n", 400},
        {good + good, 400},
        {"Host: \r\n", 421},
        {"Host: evil.example:" + port + "\r\n", 421},
        {"Host: evil.example\r\n", 421},
        {"Host: 127.0.0.1.evil.example:" + port + "\r\n", 421},
        {"Host: localhost:1\r\n", 421},
        {"Host: localhost:\r\n", 421},
        {"Host: 127.0.0.2:" + port + "\r\n", 421},
        {"Host: ::1\r\n", 421},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hostLine);
        auto read = s.send(rawRequest("GET", "state/com.qdx.a/history", c.hostLine));
        ASSERT_TRUE(read);
        auto write = s.send(rawRequest("PUT", "register", c.hostLine + "Content-Type: application/json\r\n",
                                       registerRequestBody("com.qdx.a", "61999")));
        ASSERT_TRUE(write);
        auto wipe = s.send(rawRequest("DELETE", "register/com.qdx.a", c.hostLine));
        ASSERT_TRUE(wipe);
        if (c.status == 200)
        {
            EXPECT_EQ(read->status, 200);
            EXPECT_NE(read->body.find("first"), std::string::npos);
            EXPECT_EQ(write->status, 200);
            EXPECT_EQ(wipe->status, 200);
            // Put back what the served calls changed.
            auto again = s.send(rawRequest("PUT", "register", "Host: " + s.host + "\r\n",
                                           registerRequestBody("com.qdx.a", "61001")));
            ASSERT_TRUE(again);
            ASSERT_EQ(again->status, 200);
        }
        else
        {
            for (const auto& reply : {*read, *write, *wipe})
            {
                EXPECT_EQ(reply.status, c.status) << reply.body;
                EXPECT_EQ(reply.body.find("first"), std::string::npos);
            }
        }
        EXPECT_EQ(s.snapshot(), before);
    }
}

TEST(ServiceWire, AChunkedBodyOverTheLimitGetsItsReply)
{
    RegisteredService s;
    ASSERT_FALSE(s.host.empty()) << s.service->err();
    // 1.5 MiB in chunks of 64 KiB, all sent before the reply is read.
    std::string request = "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\nHost: " + s.host +
                          "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(65536, 'x');
    for (int i = 0; i < 24; ++i)
        request += "10000\r\n" + chunk + "\r\n";
    request += "0\r\n\r\n";
    // The reply must not depend on how much of the body has arrived when the
    // loop reads it, which differs from one try to the next: several tries.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE(attempt);
        WireClient wire(s.service->port());
        wire.send(request);
        auto reply = wire.read();
        ASSERT_TRUE(reply) << "no reply";
        EXPECT_EQ(reply->status, 413);
    }
    EXPECT_EQ(s.snapshot().find("xxxx"), std::string::npos);
}

TEST(ServiceWire, WritesFromAForeignOriginChangeNothing)
{
    RegisteredService s(std::map<std::string, std::string>{{"ORIGIN_ALLOWED", "http://tool.test"}});
    ASSERT_FALSE(s.host.empty()) << s.service->err();
    const std::string host = "Host: " + s.host + "\r\n";
    struct Write
    {
        std::string method, path, body;
    };
    const std::vector<Write> writes = {
        {"POST", "state/com.qdx.a", saveRequestBody("forged")},
        {"PUT", "register", registerRequestBody("com.qdx.a", "61999")},
        {"POST", "workspace", R"({"request":"ws","requestingToolFeatureId":"com.qdx.a"})"},
        {"DELETE", "register/com.qdx.a", ""},
    };
    const std::string before = s.snapshot();
    for (const std::string origin : {"http://evil.test", "null", "http://tool.test.evil.test"})
    {
        for (const Write& w : writes)
        {
            SCOPED_TRACE(origin + " " + w.method + " " + w.path);
            // A form or fetch without preflight sends text/plain.
            auto reply = s.send(rawRequest(
                w.method, w.path, host + "Origin: " + origin + "\r\nContent-Type: text/plain\r\n", w.body));
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 403) << reply->body;
            EXPECT_EQ(reply->head.find("Access-Control-Allow-Origin"), std::string::npos);
        }
    }
    EXPECT_EQ(s.snapshot(), before);

    // Reads from a foreign origin are still answered (the browser keeps
    // them from the page); the admitted origin and requests without any
    // origin may write.
    auto read = s.send(rawRequest("GET", "register/allTools", host + "Origin: http://evil.test\r\n"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    auto admitted = s.send(rawRequest("POST", "state/com.qdx.a",
                                      host + "Origin: http://tool.test\r\nContent-Type: application/json\r\n",
                                      saveRequestBody("second")));
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->status, 200);
    auto plain = s.send(rawRequest("POST", "state/com.qdx.a", host, saveRequestBody("third")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(
        json::parse(s.service->client()->Get(kBase + "state/com.qdx.a/history")->body)["history"].size(), 3u);
}

TEST(ServiceWire, BodyFramings)
{
    RegisteredService s;
    ASSERT_FALSE(s.host.empty()) << s.service->err();
    const std::string host = "Host: " + s.host + "\r\n";
    const std::string body = saveRequestBody("framed");
    char chunkSize[16];
    std::snprintf(chunkSize, sizeof chunkSize, "%zx", body.size() - 5);
    struct Case
    {
        std::string name, request;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no length on POST is an empty body",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host + "\r\n", 422,
         "FAILED : JSON data invalid."},
        {"no length on PUT is an empty body", "PUT " + kBase + "register HTTP/1.1\r\n" + host + "\r\n", 422,
         "FAILED: Invalid Request"},
        {"zero length", "PUT " + kBase + "register HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 422,
         "FAILED: Invalid Request"},
        {"chunked",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" +
             chunkSize + "\r\n" + body.substr(0, body.size() - 5) + "\r\n5;x=y\r\n" +
             body.substr(body.size() - 5) + "\r\n0\r\n\r\n",
         200, ""},
        {"expect continue",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host +
             "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         200, ""},
        {"two lengths",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host +
             "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         400, ""},
        {"length and chunked",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host +
             "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         400, ""},
        {"bad chunk",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
         400, ""},
        {"chunks over the limit",
         "POST " + kBase + "state/com.qdx.a HTTP/1.1\r\n" + host +
             "Transfer-Encoding: chunked\r\n\r\n200000\r\n",
         413, "FAILED: Request body too large."},
        {"head too large",
         "GET " + kBase + "register/allTools HTTP/1.1\r\n" + host + "X-Pad: " + std::string(70000, 'a') +
             "\r\n\r\n",
         431, ""},
        {"old version", "GET " + kBase + "register/allTools HTTP/0.9\r\n" + host + "\r\n", 505, ""},
        {"bad request line", "GET  " + kBase + " HTTP/1.1\r\n" + host + "\r\n", 400, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireClient wire(s.service->port());
        ASSERT_TRUE(wire.send(c.request));
        auto reply = wire.read();
        ASSERT_TRUE(reply) << "no reply";
        EXPECT_EQ(reply->status, c.status) << reply->body;
        if (!c.message.empty())
        {
            EXPECT_EQ(json::parse(reply->body).value("error message", ""), c.message);
        }
        if (c.status < 400 || c.status == 422)
        {
            // The connection goes on serving.
            ASSERT_TRUE(wire.send(rawRequest("GET", "register/allTools", host)));
            auto next = wire.read();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->status, 200);
        }
    }
    // A client that ends its side right after its request is still answered.
    WireClient halfClosed(s.service->port());
    ASSERT_TRUE(halfClosed.send(rawRequest("GET", "register/allTools", host)));
    halfClosed.finishSending();
    auto answered = halfClosed.read();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    EXPECT_TRUE(halfClosed.closedWithin(30));

    auto history = json::parse(s.service->client()->Get(kBase + "state/com.qdx.a/history")->body)["history"];
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1]["state"], "framed");
    EXPECT_EQ(history[2]["state"], "framed");
}

// Sends the rest of a request one byte every 4 s on each connection, until
// it is destroyed.
class Trickle
{
public:
    Trickle(std::vector<std::unique_ptr<WireClient>>& clients, const std::string& request)
        : thread_(
              [this, &clients, request]
              {
                  for (size_t at = 1; at < request.size() && !stop_; ++at)
                  {
                      for (int w = 0; w < 40 && !stop_; ++w)
                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      for (auto& c : clients)
                          if (!stop_)
                              c->send(request.substr(at, 1));
                  }
              })
    {
    }
    ~Trickle()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ServiceWire, ClientsThatTrickleHoldNobodyUpAndAreClosed)
{
    RegisteredService s;
    ASSERT_FALSE(s.host.empty()) << s.service->err();
    const std::string request = rawRequest("GET", "register/allTools", "Host: " + s.host + "\r\n");

    // 64 connections that send one byte of their head every 4 s, and would
    // go on for the whole request if nothing stopped them.
    constexpr int kSlow = 64;
    std::vector<std::unique_ptr<WireClient>> slow;
    for (int i = 0; i < kSlow; ++i)
    {
        slow.push_back(std::make_unique<WireClient>(s.service->port()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send(request.substr(0, 1)));
    }
    Trickle trickle(slow, request);

    // Others are served meanwhile, on new connections and on one kept open.
    WireClient kept(s.service->port());
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        auto fresh = s.send(request);
        ASSERT_TRUE(fresh) << "a reply was lost behind the slow clients";
        EXPECT_EQ(fresh->status, 200);
        ASSERT_TRUE(kept.send(request));
        auto reply = kept.read();
        ASSERT_TRUE(reply) << "a reply was lost behind the slow clients";
        EXPECT_EQ(reply->status, 200);
    }

    // The slow ones are closed although they keep sending.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < kSlow; ++i)
    {
        SCOPED_TRACE(i);
        std::chrono::duration<double> left = until - std::chrono::steady_clock::now();
        EXPECT_TRUE(slow[i]->closedWithin(std::max(0.1, left.count())));
    }
}

} // namespace
} // namespace launcher::test
