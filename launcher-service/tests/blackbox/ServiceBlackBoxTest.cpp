/*
 * Runs the real launcher service as a child process and judges it from outside: by HTTP replies,
 * standard output, exit code, log file and the files a fake desktop leaves behind. A test first
 * prepares a ServiceHome (tools, config file, busy ports), then starts a ServiceProcess on it.
 * Tests that talk to the service wait for waitServing() before they ask for a client. The home
 * holds what lasts between processes, so starting a second process on the same home is how
 * restarts and second instances are tested.
 */
#include "../PortHolder.h"
#include "ServiceProcess.h"

#include "launcher/startup/LauncherConf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

// Ends in a slash, so routes are appended without a leading one: kBase + "register" gives
// "/kelvory-service/register".
const std::string kBase = "/kelvory-service/";

// Polls about every 10 ms until condition holds, or returns false once the deadline has passed.
// The condition is tried before the clock is read, so it runs at least once even with seconds = 0.
// It is called again and again, so it must be cheap and free of side effects.
bool waitFor(const std::function<bool()>& condition, double seconds = 5)
{
    // Adding a duration<double> gives a time point that counts in floating point, so fractions
    // such as 0.5 s work; auto keeps that type. The steady clock makes the wait immune to changes
    // of the system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One service lives through the whole test, so the later checks see what the earlier calls left
// behind.
TEST(ServiceBlackBox, FirstStartServesEveryRouteOverLoopback)
{
    ServiceHome home;
    home.installTool("com.qdx.a", "3.1");
    // Must be asked before the service starts: the service is expected to make the same choice,
    // and once it runs that port is taken.
    const int expectedPort = findAvailablePort();
    ServiceProcess service(home, {{}, true, {{"ORIGIN_ALLOWED", "http://tool.test"}}, ""});
    ASSERT_TRUE(service.waitServing()) << service.out() << service.err();
    EXPECT_EQ(service.port(), expectedPort);
    EXPECT_NE(service.out().find("Launcher service started with Port: " + std::to_string(expectedPort)),
              std::string::npos);
    // The mask drops the set-id and sticky bits. What remains must be exactly 0700: full access
    // for the owner, none for group or others.
    EXPECT_EQ(fs::status(home.resources()).permissions() & fs::perms::all, fs::perms::owner_all);

    auto c = service.client();
    struct Call
    {
        std::string method, path, body;
        int status;
        std::string reply; // "" = no body, "*" = any
    };
    // Spliced into the expected JSON below without escaping, which holds as long as the temporary
    // path has no quote or backslash.
    const std::string folder = (home.resources() / "tool_workspace" / "com.qdx.a").string();
    // The order of the rows matters, since each builds on the state before it. The list is "null"
    // while nothing is registered; the service's own port is refused with 412, then 61001 is
    // accepted and shows up in the port and allTools replies. The first DELETE removes it with
    // 200, so the same DELETE again gets 428.
    const std::vector<Call> calls = {
        {"GET", "register/allTools", "", 200, "null"},
        {"PUT", "register", registerRequestBody("com.qdx.a", std::to_string(expectedPort)), 412, "*"},
        {"PUT", "register", registerRequestBody("com.qdx.a", "61001"), 200,
         R"({"response":"registerToolPort","message":"SUCCESSFUL"})"},
        {"GET", "port/com.qdx.a", "", 200,
         R"({"response":"requestPortForTool","requestedForToolFeatureId":"com.qdx.a","portForToolFeatureId":"61001"})"},
        {"GET", "state/com.qdx.a/current", "", 404,
         R"({"response":"queryCurrentToolState","error message":"FAILED : Current state of this requested tool not found."})"},
        {"POST", "state/com.qdx.a", saveRequestBody("running", "{\"step\":1}"), 200, "*"},
        {"GET", "state/com.qdx.a/history", "", 200, "*"},
        {"POST", "workspace", R"({"request":"ws","requestingToolFeatureId":"com.qdx.a"})", 200,
         R"({"response":"ws","exchangeFolderLocation":")" + folder + "\"}"},
        {"GET", "workspace/com.qdx.a", "", 200,
         R"({"response":"requestExchangeFolder","exchangeFolderLocation":")" + folder + "\"}"},
        {"GET", "installedTools", "", 200, R"([{"featureId":"com.qdx.a","version":"3.1"}])"},
        {"GET", "register/allTools", "", 200,
         R"([{"request":"registerToolPort","requestingToolFeatureID":"com.qdx.a","port":"61001"}])"},
        {"DELETE", "register/com.qdx.a", "", 200,
         R"({"response":"unregisterToolPort","message":"SUCCESSFUL"})"},
        {"DELETE", "register/com.qdx.a", "", 428,
         R"({"response":"unregisterToolPort","error message":"FAILED: Given Feature ID not yet registered"})"},
        {"GET", "register", "", 405, ""},
        {"GET", "unknown", "", 404, "*"},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.method + " " + call.path);
        // The last branch takes whatever is not GET, PUT or POST, so a row with another method
        // would be sent as a DELETE.
        httplib::Result res =
            call.method == "GET"    ? c->Get(kBase + call.path)
            : call.method == "PUT"  ? c->Put(kBase + call.path, call.body, "application/json")
            : call.method == "POST" ? c->Post(kBase + call.path, call.body, "application/json")
                                    : c->Delete(kBase + call.path);
        // Has to be an ASSERT: without a reply there is no response behind res, and the lines
        // below dereference it.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, call.status) << res->body;
        if (call.reply == "")
        {
            EXPECT_TRUE(res->body.empty());
        }
        else if (call.reply != "*")
        {
            // JSON replies end in one newline that the table leaves out: the row "null" expects
            // the body "null\n".
            EXPECT_EQ(res->body, call.reply + "\n");
            EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        }
    }

    // Cross-origin preflight from the admitted origin.
    httplib::Headers preflight = {{"Origin", "http://tool.test"},
                                  {"Access-Control-Request-Method", "PUT"},
                                  {"Access-Control-Request-Headers", "Content-Type"}};
    auto res = c->Options(kBase + "register", preflight);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "PUT");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "http://tool.test");

    // What the desktop shows.
    auto tray = json::parse(readText(home.fakeDesktop() / "tray.json"));
    EXPECT_EQ(tray["iconImages"], 7);
    // The tooltip shortens the install path to its first three characters and its last folder: a
    // root of /tmp/x gives "(/tm...install)".
    EXPECT_EQ(tray["tooltip"], "Launcher Service 2.0 (" + home.root().string().substr(0, 3) + "...install)");
    ASSERT_EQ(tray["items"].size(), 1u);
    EXPECT_EQ(tray["items"][0]["title"], "Quit Quendrix Launcher Service 2.0");
    EXPECT_EQ(tray["items"][0]["tooltip"], "Quit Quendrix Launcher Service 2.0");

    // Read while the service is still running, so both lines must reach the file at once and not
    // only on exit.
    auto log = readText(home.logFile());
    EXPECT_NE(log.find("\"launcher-service-version\":\"2.0.7\",\"level\":\"info\",\"msg\":\"Started with ["),
              std::string::npos);
    EXPECT_NE(log.find("Launcher-service started at "), std::string::npos);
}

// A start that finds the stored port busy reports that port, shows no tray and exits with 0,
// whether the holder is another launcher service or an unrelated program.
TEST(ServiceBlackBox, SecondStartWithThePortBusyRunsNoServer)
{
    ServiceHome home;
    ServiceProcess first(home);
    ASSERT_TRUE(first.waitServing());

    // A desktop folder of its own: the first instance uses the default one, so a tray.json there
    // would not tell which process wrote it.
    const fs::path otherDesktop = home.root() / "desktop2";
    ServiceProcess second(home, {{}, true, {}, otherDesktop.string()});
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(second.out(), "Launcher service running with Port: " + std::to_string(first.port()) + "\n");
    EXPECT_FALSE(fs::exists(otherDesktop / "tray.json"));
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    // The first service must be gone before PortHolder below can bind the same port.
    EXPECT_EQ(first.wait(), 0);

    // The stored port held by some other program: this start also only
    // behaves as a second instance.
    PortHolder other(first.port());
    ASSERT_TRUE(other.held());
    ServiceProcess third(home, {{}, true, {}, otherDesktop.string()});
    EXPECT_EQ(third.wait(), 0);
    EXPECT_EQ(third.out(), "Launcher service running with Port: " + std::to_string(first.port()) + "\n");
    EXPECT_FALSE(fs::exists(otherDesktop / "tray.json"));
}

// Two processes run one after the other on the same home; what the second one knows of
// registrations and states can only come from files.
TEST(ServiceBlackBox, RegistrationsAndStatesSurviveARestart)
{
    ServiceHome home;
    home.installTool("com.qdx.a");
    home.installTool("com.qdx.b");
    std::string conf;
    {
        ServiceProcess service(home, {{}, false, {}, ""}); // headless
        ASSERT_TRUE(service.waitServing());
        auto c = service.client();
        ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61001"),
                                  "application/json")),
                  200);
        ASSERT_EQ(statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.b", "61002"),
                                  "application/json")),
                  200);
        // Saves s0, s1 and s2. After the restart the current state must be s2 and the history must
        // have 3 entries.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(statusOf(c->Post(kBase + "state/com.qdx.a",
                                       saveRequestBody("s" + std::to_string(i), "p"), "application/json")),
                      200);
        // Taken while the service runs and compared after the restart, which must leave the file
        // the same byte for byte.
        conf = readText(home.resources() / "launcher.conf");
        service.signal(SIGTERM); // the headless quit
        EXPECT_EQ(service.wait(), 0);
        EXPECT_NE(readText(home.logFile()).find("Launcher-service quit from system tray at "),
                  std::string::npos);
    }
    ServiceProcess again(home);
    ASSERT_TRUE(again.waitServing());
    EXPECT_NE(again.out().find("Launcher service started with Port: "), std::string::npos);
    EXPECT_EQ(readText(home.resources() / "launcher.conf"), conf);
    auto c = again.client();
    auto all = json::parse(c->Get(kBase + "register/allTools")->body);
    ASSERT_EQ(all.size(), 2u);
    // com.qdx.b is second both by time of registration and by name, so this index does not pin
    // down which of the two orders the list follows.
    EXPECT_EQ(all[1]["port"], "61002");
    EXPECT_EQ(json::parse(c->Get(kBase + "port/com.qdx.b")->body)["portForToolFeatureId"], "61002");
    auto current = json::parse(c->Get(kBase + "state/com.qdx.a/current")->body);
    EXPECT_EQ(current["currentState"]["state"], "s2");
    EXPECT_EQ(json::parse(c->Get(kBase + "state/com.qdx.a/history")->body)["history"].size(), 3u);
    // The loaded port map still guards the restored ports.
    EXPECT_EQ(
        statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61002"), "application/json")),
        412);
}

TEST(ServiceBlackBox, QuitItemAsksAndOnlyYesEndsTheService)
{
    ServiceHome home;
    ServiceProcess service(home);
    ASSERT_TRUE(service.waitServing());
    const fs::path prompts = home.fakeDesktop() / "prompts.jsonl";

    // The answer has to be in place before the click, because the click is what raises the prompt
    // that reads it.
    writeText(home.fakeDesktop() / "answers.txt", "no\n");
    writeText(home.fakeDesktop() / "click", "");
    // Waits for the newline rather than for the file, so that the parse below never gets a
    // half-written record.
    ASSERT_TRUE(waitFor([&] { return readText(prompts).find('\n') != std::string::npos; }));
    auto prompt = json::parse(readText(prompts).substr(0, readText(prompts).find('\n')));
    EXPECT_EQ(prompt["title"], "Launcher Service 2.0");
    EXPECT_EQ(prompt["text"],
              "Some tools may not work properly if Quendrix Launcher Service 2.0 is not running. "
              "Quit Quendrix Launcher Service 2.0 anyhow?");
    EXPECT_EQ(prompt["answer"], "no");
    EXPECT_TRUE(service.running());
    EXPECT_EQ(statusOf(service.client()->Get(kBase + "register/allTools")), 200);

    // The same two steps with the other answer; this time the process must end by itself, without
    // a signal.
    writeText(home.fakeDesktop() / "answers.txt", "yes\n");
    writeText(home.fakeDesktop() / "click", "");
    EXPECT_EQ(service.wait(), 0);
    EXPECT_NE(readText(home.logFile()).find("Launcher-service quit from system tray at "), std::string::npos);
}

TEST(ServiceBlackBox, QtTrayRunsWhenADisplayIsThere)
{
    ServiceHome home;
    // A display is named, so the Qt tray is chosen; the offscreen platform
    // stands in for the X server.
    ServiceProcess service(home, {{}, false, {{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "offscreen"}}, ""});
    ASSERT_TRUE(service.waitServing()) << service.err();
    // No tray.json means that the fake desktop was not the tray in use.
    EXPECT_FALSE(fs::exists(home.fakeDesktop() / "tray.json"));
    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(), 0);
    EXPECT_NE(readText(home.logFile()).find("Launcher-service quit from system tray at "), std::string::npos);
}

TEST(ServiceBlackBox, StartFailuresOfThePortChoice)
{
    {
        // launcher.conf that is no valid JSON: fatal line, exit code 1.
        ServiceHome home;
        writeText(home.resources() / "launcher.conf", "{\"launcherPort\": ");
        ServiceProcess service(home);
        EXPECT_EQ(service.wait(), 1);
        EXPECT_EQ(service.out(), "Unable to get launcher service port number\n");
        EXPECT_NE(readText(home.logFile())
                      .find(R"("level":"fatal","msg":"Unable to get launcher service port number")"),
                  std::string::npos);
    }
    {
        ServiceHome home;
        // Valid JSON this time, but with a port number that cannot be used: the start fails with
        // exit code 1 as well.
        writeText(home.resources() / "launcher.conf", R"({"launcherPort": "-1"})");
        ServiceProcess service(home);
        EXPECT_EQ(service.wait(), 1);
    }
    {
        // No free port in the range: logged, no service, normal end.
        // The range lies among the system's ephemeral ports: a connection
        // of another test may use one for a moment, and is waited out. A
        // port that another program keeps is as busy for the service.
        std::vector<std::unique_ptr<PortHolder>> held;
        // One deadline for the whole range, not one for each port. Once the 10 seconds are used
        // up, each remaining port gets a single try, so the loop cannot stall for long.
        const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int p = kFirstServicePort; p <= kLastServicePort; ++p)
        {
            auto holder = std::make_unique<PortHolder>(p);
            while (!holder->held() && std::chrono::steady_clock::now() < waitUntil)
            {
                holder.reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                holder = std::make_unique<PortHolder>(p);
            }
            // Kept even when it does not hold its port, as the port is then busy through someone
            // else.
            held.push_back(std::move(holder));
        }
        // Declared after held, so it and the service are destroyed first and the ports stay taken
        // for as long as the service runs.
        ServiceHome home;
        ServiceProcess service(home);
        EXPECT_EQ(service.wait(), 0);
        EXPECT_EQ(service.out(), "No valid port found.\n");
        EXPECT_NE(readText(home.logFile()).find(R"("level":"error","msg":"No valid port found.")"),
                  std::string::npos);
        // A start that found no port must not store one, or the next start would read it.
        EXPECT_FALSE(fs::exists(home.resources() / "launcher.conf"));
    }
}

TEST(ServiceBlackBox, BadInputGetsErrorRepliesAndWritesNothingOutside)
{
    ServiceHome home;
    home.installTool("com.qdx.a");
    ServiceProcess service(home);
    ASSERT_TRUE(service.waitServing());
    auto c = service.client();
    ASSERT_EQ(
        statusOf(c->Put(kBase + "register", registerRequestBody("com.qdx.a", "61001"), "application/json")),
        200);

    struct Bad
    {
        std::string method, path, body;
        httplib::Headers headers;
        int status;
        std::string message; // expected "error message", empty = no check
    };
    // Messages are compared exactly, and their spelling differs by route: "Invalid request URL."
    // for a POST of a state, "Invalid Request URL." for GET and DELETE. %2e%2e is an encoded "..",
    // %00 a NUL and %0a a newline; these expect 400, while the encoded slashes of ..%2F expect
    // 404. The oversized body is 2 << 20 = 2,097,152 spaces.
    const std::vector<Bad> cases = {
        {"POST",
         "state/com.qdx.a",
         "{\"request\":\"s\",\"currentState\":{\"state\":\"x\"",
         {},
         422,
         "FAILED : JSON data invalid."},
        {"POST",
         "state/com.qdx.a",
         "{\"request\":\"s\",\"currentState\":{\"state\":\"\xff\xfe\",\"payload\":\"p\"}}",
         {},
         422,
         "FAILED : JSON data invalid."},
        {"PUT", "register", "\xc3\x28", {}, 422, "FAILED: Invalid Request"},
        {"POST", "state/com.qdx.a", std::string(2 << 20, ' '), {}, 413, "FAILED: Request body too large."},
        {"POST", "state/com.qdx.a", "\x1f\x8b\x08\x00", {{"Content-Encoding", "gzip"}}, 415, ""},
        {"POST", "state/..", saveRequestBody("s", "p"), {}, 400, "FAILED : Invalid request URL."},
        {"POST", "state/%2e%2e", saveRequestBody("s", "p"), {}, 400, "FAILED : Invalid request URL."},
        {"POST", "state/a%00b", saveRequestBody("s", "p"), {}, 400, "FAILED : Invalid request URL."},
        {"POST", "state/a%0ab", saveRequestBody("s", "p"), {}, 400, "FAILED : Invalid request URL."},
        {"POST", "state/..%2F..%2Fetc", saveRequestBody("s", "p"), {}, 404, ""},
        {"GET", "state/%2e%2e/history", "", {}, 400, "FAILED : Invalid Request URL."},
        {"DELETE", "register/..", "", {}, 400, "FAILED : Invalid Request URL."},
        {"POST", "workspace", R"({"request":"ws","requestingToolFeatureId":"../../escape"})", {}, 428, ""},
        {"PATCH", "register", "{}", {}, 405, ""},
    };
    for (const auto& bad : cases)
    {
        SCOPED_TRACE(bad.method + " " + bad.path);
        // Built by hand so that one code path sends any method, PATCH included, with the headers
        // of the row.
        httplib::Request req;
        req.method = bad.method;
        req.path = kBase + bad.path;
        req.headers = bad.headers;
        req.body = bad.body;
        if (!bad.body.empty() && !req.has_header("Content-Type"))
        {
            req.headers.emplace("Content-Type", "application/json");
        }
        // A new client for each row: a connection that the service closes after refusing a request
        // cannot spoil the next row.
        auto fresh = service.client();
        auto res = fresh->send(req);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, bad.status) << res->body;
        if (!bad.message.empty())
        {
            // A reply without the key yields "", which never equals the non-empty message, so a
            // missing field fails here too.
            EXPECT_EQ(json::parse(res->body).value("error message", ""), bad.message) << res->body;
        }
    }
    // Only the known files exist under the temporary root.
    std::vector<std::string> unexpected;
    for (auto it = fs::recursive_directory_iterator(home.root()); it != fs::recursive_directory_iterator();
         ++it)
    {
        std::string rel = fs::relative(it->path(), home.root()).string();
        // rfind(x, 0) == 0 tests for a prefix. "install/resources/launcher.conf" passes, while
        // "install/state.json" would be reported. Everything below resources passes, which is why
        // tool_workspace gets its own check afterwards.
        if (rel.rfind("home", 0) == 0 || rel.rfind("desktop", 0) == 0 || rel.rfind("out", 0) == 0 ||
            rel.rfind("err", 0) == 0 || rel == "install" || rel == "install/resources" ||
            rel.rfind("install/resources/", 0) == 0)
            continue;
        unexpected.push_back(rel);
    }
    EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
    std::vector<std::string> tools;
    // Must be empty even of com.qdx.a: its saves above were all refused, and registering it
    // creates no folder. The iterator throws if tool_workspace itself is missing, which also fails
    // the test.
    for (const auto& e : fs::directory_iterator(home.resources() / "tool_workspace"))
        tools.push_back(e.path().filename().string());
    EXPECT_TRUE(tools.empty()) << ::testing::PrintToString(tools);
    // The service still answers.
    EXPECT_EQ(statusOf(c->Get(kBase + "register/allTools")), 200);
}

} // namespace
} // namespace launcher::test
