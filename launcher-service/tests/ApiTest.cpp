/*
 * Checks the service's HTTP API by handing requests to ApiServer::dispatch and comparing status
 * and body. Each test starts with a temporary folder that holds the records of three installed
 * tools, and with a registry and server built on it. Most tests are ladders: lists of steps sent
 * in order to one server, where a step relies on what the earlier ones registered or stored. The
 * order of the rows is thus part of the test, and moving a row can change the result of those
 * after it.
 */
#include "RegistryPaths.h"
#include "TempDir.h"
#include "WholeReply.h"

#include "launcher/http/ApiHandlers.h"
#include "launcher/http/ApiServer.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/ToolRegistry.h"

#include <gtest/gtest.h>

namespace launcher::http
{
namespace
{

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// One request and the reply it must get. The expected text is written without the newline that
// ends a reply, and an empty text means that the body must be empty.
struct Step
{
    std::string method;
    std::string path;
    std::string body;
    int status;
    std::string reply; // exact body; "*" accepts any
};

// The members are destroyed in reverse order: the server goes before the registry it was built on,
// and the folder goes last, after the objects that work with files in it.
struct ApiFixture : ::testing::Test
{
    TempDir dir;
    ServicePaths paths;
    std::unique_ptr<ServiceLog> log;
    std::unique_ptr<ToolRegistry> registry;
    std::unique_ptr<ApiServer> server;

    void SetUp() override
    {
        paths = test::registryPathsUnder(dir.path());
        // One tool is called allTools, like the last part of the route that lists the
        // registrations. The ladders can so show how the service treats an id that is also a route
        // word.
        for (const char* id : {"com.qdx.a", "com.qdx.b", "allTools"})
            writeFile(paths.kelvoryRegistryPath / (std::string(id) + ".json"),
                      std::string("{\"featureId\":\"") + id +
                          "\",\"version\":\"1.2\",\"versionNumeric\":12}");
        log = std::make_unique<ServiceLog>(dir / "resources" / "logs", "");
        setServiceLog(log.get());
        // The new zone takes effect for local time only after tzset. With UTC, the timestamps do
        // not depend on the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        start("");
    }
    // The global log pointer is cleared here because the fixture destroys the log itself only
    // after TearDown.
    void TearDown() override { setServiceLog(nullptr); }

    // Builds a new registry and server over the same folder, so a test can switch the allowed
    // origin midway. An empty origin turns the cross-origin headers off.
    void start(const std::string& origin)
    {
        // The old server must go first, because the next line destroys the registry it was built
        // on.
        server.reset();
        registry = std::make_unique<ToolRegistry>(paths);
        // Enters the service itself with port 60000. The register ladder relies on this when it
        // expects 412 for a tool that asks for that port.
        registry->portMap()[ToolRegistry::kServiceFeatureId] = "60000";
        server = std::make_unique<ApiServer>(*registry, Cors(origin));
    }

    // Sends one request straight to dispatch, and wholeReply turns the result into a Reply with
    // its full body.
    Reply call(const std::string& method, const std::string& path, const std::string& body = "",
               std::vector<std::pair<std::string, std::string>> headers = {})
    {
        Request r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.headers = std::move(headers);
        return test::wholeReply(server->dispatch(r));
    }

    void run(const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
        {
            Reply r = call(s.method, s.path, s.body);
            // The trace names the request in a failure message, since all the steps fail at the
            // same source line.
            SCOPED_TRACE(s.method + " " + s.path + " " + s.body);
            EXPECT_EQ(r.status, s.status) << r.body;
            if (s.reply != "*")
            {
                // A body that is not empty must end with one newline, so it is added here and not
                // in the rows.
                EXPECT_EQ(r.body, s.reply.empty() ? "" : s.reply + "\n");
            }
            // Replies with 404 are left out because an unknown route answers with plain text,
            // while a handler's own 404 carries JSON.
            if (!r.body.empty() && r.status != 404)
            {
                EXPECT_EQ(r.contentType, "application/json");
            }
        }
    }
};

const std::string kBase = "/kelvory-service/";

// Builds a registration with its keys in the order the service writes them. The same text can so
// serve as a request body and as an entry of the expected list.
std::string reg(const std::string& id, const std::string& port,
                const std::string& request = "registerToolPort")
{
    return "{\"request\":\"" + request + "\",\"requestingToolFeatureID\":\"" + id + "\",\"port\":\"" + port +
           "\"}";
}

// The key is "error message" with a space, and the exact comparison in run holds the service to
// that.
std::string err(const std::string& op, const std::string& text)
{
    return "{\"response\":\"" + op + "\",\"error message\":\"" + text + "\"}";
}

TEST_F(ApiFixture, RegisterAndUnregisterLadders)
{
    const std::string ok = "{\"response\":\"registerToolPort\",\"message\":\"SUCCESSFUL\"}";
    // An empty list is null, not []. Ports are strings: the number 61001 is refused with 422. They
    // are also compared as text: with "8080" held by com.qdx.a, com.qdx.b is refused the same port
    // but may have "08080". Registering com.qdx.a again with "+61002" replaces its entry and puts
    // it behind com.qdx.b, and the sign is kept as sent. An unknown request name gets 200 with an
    // empty body and registers nothing.
    run({
        {"GET", kBase + "register/allTools", "", 200, "null"},
        {"PUT", kBase + "register", "", 422, err("UNKNOWN", "FAILED: Invalid Request")},
        {"PUT", kBase + "register",
         "{\"request\":\"registerToolPort\",\"requestingToolFeatureID\":\"com.qdx.a\",\"port\":61001}", 422,
         err("UNKNOWN", "FAILED: Invalid Request")},
        {"PUT", kBase + "register", "[]", 422, err("UNKNOWN", "FAILED: Invalid Request")},
        {"PUT", kBase + "register", reg("com.qdx.a", "61001", "other"), 200, ""},
        {"PUT", kBase + "register", reg("com.qdx.a", ""), 422,
         err("registerToolPort", "FAILED: JSON data missing.")},
        {"PUT", kBase + "register", reg("", "1"), 422, err("registerToolPort", "FAILED: JSON data missing.")},
        {"PUT", kBase + "register", reg("com.qdx.a", "-5"), 422,
         err("registerToolPort", "FAILED: Invalid Port number.")},
        {"PUT", kBase + "register", reg("com.qdx.a", "12x"), 422,
         err("registerToolPort", "FAILED: Invalid Port number.")},
        {"PUT", kBase + "register", reg("com.qdx.a", "99999999999999999999"), 422,
         err("registerToolPort", "FAILED: Invalid Port number.")},
        {"PUT", kBase + "register", reg("com.qdx.n", "61001"), 428,
         err("registerToolPort", "Error: Requesting tool Feature ID is not installed in Launcher")},
        {"PUT", kBase + "register", reg("com.qdx.a", "60000"), 412,
         err("registerToolPort", "FAILED: Port is already registered with another tool or application")},
        {"PUT", kBase + "register", reg("com.qdx.a", "8080"), 200, ok},
        {"PUT", kBase + "register", reg("com.qdx.b", "8080"), 412, "*"},
        {"PUT", kBase + "register", reg("com.qdx.b", "08080"), 200, ok},
        // Keys in another case and trailing bytes after the first value.
        {"PUT", kBase + "register",
         "{\"REQUEST\":\"registerToolPort\",\"requestingtoolfeatureid\":\"com.qdx.a\",\"Port\":\"+61002\"} "
         "trailing",
         200, ok},
        {"GET", kBase + "register/allTools", "", 200,
         "[" + reg("com.qdx.b", "08080") + "," + reg("com.qdx.a", "+61002") + "]"},
        {"GET", kBase + "port/com.qdx.a", "", 200,
         "{\"response\":\"requestPortForTool\",\"requestedForToolFeatureId\":\"com.qdx.a\","
         "\"portForToolFeatureId\":\"+61002\"}"},
        {"GET", kBase + "port/com.qdx.n", "", 428,
         err("requestPortForTool", "FAILED : Tool with given feature ID is not found.")},
        {"GET", kBase + "port/..", "", 400, err("requestPortForTool", "FAILED : Invalid Request URL.")},
        {"GET", kBase + "port/", "", 400, err("requestPortForTool", "FAILED : Invalid Request URL.")},
        {"DELETE", kBase + "register/com.qdx.n", "", 428,
         err("unregisterToolPort", "FAILED: Given Feature ID not yet registered")},
        {"DELETE", kBase + "register/com.qdx.a", "", 200,
         "{\"response\":\"unregisterToolPort\",\"message\":\"SUCCESSFUL\"}"},
        {"DELETE", kBase + "register/allTools", "", 428, "*"},
        {"DELETE", kBase + "register/a\x01b", "", 400,
         err("unregisterToolPort", "FAILED : Invalid Request URL.")},
        {"GET", kBase + "register/allTools", "", 200, "[" + reg("com.qdx.b", "08080") + "]"},
    });
    // The stored file must match the list in memory after the last removal. Unlike the reply it
    // has no newline at the end.
    EXPECT_EQ(readFile(paths.registeredToolInfoJSON), "[" + reg("com.qdx.b", "08080") + "]");
    EXPECT_EQ(registry->portMap().count("com.qdx.a"), 0u);
}

TEST_F(ApiFixture, StateLadders)
{
    // A complete request, used in the rows that test the id or the registration, so that the body
    // cannot be the reason for a refusal.
    const std::string save =
        "{\"request\":\"saveState\",\"currentState\":{\"state\":\"s1\",\"payload\":\"p1\"}}";
    // The rows climb through the checks: a body of the wrong shape, a bad id in the URL, missing
    // fields, a tool not installed, a tool not registered. Once com.qdx.a is registered the same
    // queries get further. Without a saved state, current is a 404, but history is a 200 that has
    // no history member.
    run({
        {"POST", kBase + "state/com.qdx.a", "{\"request\":\"saveState\",\"currentState\":[]}", 422,
         err("saveState", "FAILED : JSON data invalid.")},
        {"POST", kBase + "state/com.qdx.a", "{bad", 422, err("", "FAILED : JSON data invalid.")},
        {"POST", kBase + "state/..", save, 400, err("saveState", "FAILED : Invalid request URL.")},
        {"POST", kBase + "state/com.qdx.a", "{\"request\":\"saveState\"}", 422,
         err("saveState", "FAILED : JSON data missing.")},
        {"POST", kBase + "state/com.qdx.a", "{\"request\":\"saveState\",\"currentState\":{\"state\":\"s\"}}",
         422, err("saveState", "FAILED : JSON data missing.")},
        {"POST", kBase + "state/com.qdx.n", save, 428,
         err("saveState", "Error: Requesting tool Feature ID is not installed in Launcher")},
        {"POST", kBase + "state/com.qdx.a", save, 428,
         err("saveState", "FAILED : Given feature ID is not yet registered.")},
        {"GET", kBase + "state/com.qdx.a/current", "", 428,
         err("queryCurrentToolState", "FAILED : Given requested for tool feature ID is not yet registered.")},
        {"GET", kBase + "state/com.qdx.n/current", "", 428,
         err("queryCurrentToolState", "Error: Requested for Feature ID is not installed in Launcher")},
        {"PUT", kBase + "register", reg("com.qdx.a", "61001"), 200, "*"},
        {"GET", kBase + "state/com.qdx.a/current", "", 404,
         err("queryCurrentToolState", "FAILED : Current state of this requested tool not found.")},
        {"GET", kBase + "state/com.qdx.a/history", "", 200,
         "{\"response\":\"queryToolStateHistory\",\"requestedForToolFeatureId\":\"com.qdx.a\","
         "\"versionOfRequestedToolFeatureId\":\"1.2\"}"},
        // An empty operation passes the earlier steps but gets no reply.
        {"POST", kBase + "state/com.qdx.a", "{\"currentState\":{\"state\":\"s\",\"payload\":\"p\"}}", 200,
         ""},
        {"POST", kBase + "state/com.qdx.a", save, 200, "*"},
    });
    Reply current = call("GET", kBase + "state/com.qdx.a/current");
    ASSERT_EQ(current.status, 200);
    auto body = nlohmann::json::parse(current.body);
    // The state comes from the last row of the ladder, and the version from the record that SetUp
    // wrote for the tool.
    EXPECT_EQ(body["currentState"]["state"], "s1");
    EXPECT_EQ(body["versionOfRequestedToolFeatureId"], "1.2");
    // Exactly one entry: the request with the empty operation, although answered with 200, added
    // nothing to the history.
    EXPECT_EQ(nlohmann::json::parse(call("GET", kBase + "state/com.qdx.a/history").body)["history"].size(),
              1u);

    // Emptying the file under a running server changes its next replies, which shows that the
    // state is read from disk for each query. Both queries then give 404, each with its own text.
    writeFile(paths.toolRootWorkspaceFolder / "com.qdx.a" / "state.json", "");
    run({
        {"GET", kBase + "state/com.qdx.a/current", "", 404,
         err("queryCurrentToolState", "Error: No state found for this requested tool featureID: com.qdx.a")},
        {"GET", kBase + "state/com.qdx.a/history", "", 404,
         err("queryToolStateHistory", "Error: Read Json file for tool state history")},
    });
}

TEST_F(ApiFixture, SavedStateReplyCarriesTheStoredState)
{
    call("PUT", kBase + "register", reg("com.qdx.a", "61001"));
    // The operation is "save", not "saveState", and two keys are in capitals. The service accepts
    // any case in the keys and sends the operation's name back as the response.
    Reply r = call("POST", kBase + "state/com.qdx.a",
                   "{\"request\":\"save\",\"CURRENTSTATE\":{\"STATE\":\"<on>\",\"payload\":\"a&b\"}}");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("\"state\":\"\\u003con\\u003e\""), std::string::npos) << r.body;
    auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["response"], "save");
    EXPECT_FALSE(body.contains("error"));
    EXPECT_FALSE(body.contains("errorMessage"));
    std::string ts = body["sentState"]["Timestamp"];
    // The time is that of the run, so only its form is checked: a dash after the four digits of
    // the year, and the Z of UTC at the end.
    EXPECT_EQ(ts.substr(4, 1), "-");
    EXPECT_EQ(ts.back(), 'Z');
}

TEST_F(ApiFixture, WorkspaceAndInstalledToolsLadders)
{
    const std::string folder = (paths.toolRootWorkspaceFolder / "com.qdx.a").string();
    // Asking for a workspace with GET does not create it: right after registration the reply is
    // still 404. After the POST named "ws" both ways return the same folder. A POST without an
    // operation gets 200 and an empty body. The installed tools include com.qdx.b, which was never
    // registered, because that list comes from the install records.
    run({
        {"POST", kBase + "workspace", "{\"request\":1}", 422, err("", "FAILED : JSON data invalid.")},
        {"POST", kBase + "workspace", "{\"request\":\"ws\"}", 422, err("ws", "FAILED : JSON data missing.")},
        {"POST", kBase + "workspace", "{\"request\":\"ws\",\"requestingToolFeatureId\":\"com.qdx.a\"}", 428,
         err("ws", "FAILED : Given feature ID is not yet registered.")},
        {"GET", kBase + "workspace/com.qdx.a", "", 428,
         err("requestExchangeFolder", "FAILED : Given feature ID is not yet registered.")},
        {"PUT", kBase + "register", reg("com.qdx.a", "61001"), 200, "*"},
        {"GET", kBase + "workspace/com.qdx.a", "", 404,
         err("requestExchangeFolder", "Failed: Tool's workspace folder not found.")},
        {"POST", kBase + "workspace", "{\"requestingToolFeatureId\":\"com.qdx.a\"}", 200, ""},
        {"POST", kBase + "workspace", "{\"request\":\"ws\",\"requestingToolFeatureId\":\"com.qdx.a\"}", 200,
         "{\"response\":\"ws\",\"exchangeFolderLocation\":\"" + folder + "\"}"},
        {"GET", kBase + "workspace/com.qdx.a", "", 200,
         "{\"response\":\"requestExchangeFolder\",\"exchangeFolderLocation\":\"" + folder + "\"}"},
        {"GET", kBase + "installedTools", "", 200,
         "[{\"featureId\":\"allTools\",\"version\":\"1.2\"},{\"featureId\":\"com.qdx.a\",\"version\":\"1.2\"}"
         ","
         "{\"featureId\":\"com.qdx.b\",\"version\":\"1.2\"}]"},
    });
    // The reply only names a path, so this makes sure that the folder really exists.
    EXPECT_TRUE(fs::is_directory(folder));
    // Without the folder of install records the tools can no longer be looked up. The port query
    // fails too, although com.qdx.a is still registered, because it depends on those records.
    fs::remove_all(paths.kelvoryRegistryPath);
    run({
        {"GET", kBase + "installedTools", "", 404,
         err("requestInstalledTools", "Error : Failed to get tools' details from Launcher.")},
        {"GET", kBase + "port/com.qdx.a", "", 428,
         err("requestPortForTool", "Getting data from Launcher is failed")},
    });
}

TEST_F(ApiFixture, UnregisterCleansTheWorkspaceEvenWhenNotRegistered)
{
    // com.qdx.n has no install record and no registration, so the reply must be an error, yet its
    // leftovers are cleaned up. Only tmp goes, while the saved state survives.
    const fs::path tool = paths.toolRootWorkspaceFolder / "com.qdx.n";
    writeFile(tool / "state.json", "{}");
    writeFile(tool / "tmp" / "x", "x");
    Reply r = call("DELETE", kBase + "register/com.qdx.n");
    EXPECT_EQ(r.status, 428);
    EXPECT_TRUE(fs::exists(tool / "state.json"));
    EXPECT_FALSE(fs::exists(tool / "tmp"));
}

TEST_F(ApiFixture, UnknownRoutesAndMethods)
{
    // A known path with the wrong method gives 405, an unknown path 404. HEAD is not answered in
    // place of GET. An id fills exactly one path segment, so "a/b" matches no route. Paths are
    // sensitive to case, unlike the JSON keys, so "installedtools" is unknown.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"GET", "/", 404},
        {"GET", "/kelvory-service/", 404},
        {"GET", "/kelvory-service/register", 405},
        {"POST", "/kelvory-service/register", 405},
        {"HEAD", "/kelvory-service/installedTools", 405},
        {"PATCH", "/kelvory-service/state/a", 405},
        {"GET", "/kelvory-service/state/a/b/current", 404},
        {"GET", "/kelvory-service/port/a/b", 404},
        {"GET", "/kelvory-service/installedtools", 404},
        {"PUT", "/kelvory-service/register/allTools", 405},
    };
    for (const auto& [method, path, status] : cases)
    {
        Reply r = call(method, path);
        EXPECT_EQ(r.status, status) << method << " " << path;
        // A 405 has no body at all, while a 404 for an unknown route has a fixed line of plain
        // text with its newline.
        if (status == 405)
        {
            EXPECT_TRUE(r.body.empty());
        }
        else
        {
            EXPECT_EQ(r.body, "404 page not found\n");
        }
    }
}

TEST_F(ApiFixture, CrossOriginRules)
{
    // Replaces the server from SetUp, which was built without an allowed origin.
    start("http://tool.test");
    using H = std::vector<std::pair<std::string, std::string>>;
    auto header = [](const Reply& r, const std::string& name) -> std::string
    {
        for (const auto& h : r.headers)
            if (h.first == name)
                return h.second;
        return "<none>";
    };
    const H origin = {{"Origin", "http://tool.test"}};
    struct Preflight
    {
        H headers;
        int status;
        std::string allowHeaders;
        std::string allowMethods;
    };
    // Names come back in canonical form, so "content-type" is returned as "Content-Type". Accept
    // and Origin are admitted but not listed, and neither is GET. A preflight without a requested
    // method gives 400, a method that is not allowed 405, and a header that is not allowed 403.
    // These refusals carry no cross-origin headers.
    const std::vector<Preflight> preflights = {
        {{{"Origin", "http://tool.test"},
          {"Access-Control-Request-Method", "PUT"},
          {"Access-Control-Request-Headers", "content-type"}},
         200,
         "Content-Type",
         "PUT"},
        {{{"Origin", "http://tool.test"},
          {"Access-Control-Request-Method", "GET"},
          {"Access-Control-Request-Headers", "Accept, x-requested-with,origin"}},
         200,
         "X-Requested-With",
         "<none>"},
        {{{"Origin", "http://tool.test"}}, 400, "<none>", "<none>"},
        {{{"Origin", "http://tool.test"}, {"Access-Control-Request-Method", "PATCH"}},
         405,
         "<none>",
         "<none>"},
        {{{"Origin", "http://tool.test"},
          {"Access-Control-Request-Method", "POST"},
          {"Access-Control-Request-Headers", "X-Secret"}},
         403,
         "<none>",
         "<none>"},
        // Other origins and no origin: not a preflight, 200 without headers.
        {{{"Origin", "http://evil.test"}, {"Access-Control-Request-Method", "PUT"}}, 200, "<none>", "<none>"},
        {{{"Access-Control-Request-Method", "PUT"}}, 200, "<none>", "<none>"},
    };
    for (const auto& p : preflights)
    {
        Reply r = call("OPTIONS", kBase + "register", "", p.headers);
        SCOPED_TRACE(::testing::PrintToString(p.headers));
        EXPECT_EQ(r.status, p.status);
        EXPECT_TRUE(r.body.empty());
        EXPECT_EQ(header(r, "Access-Control-Allow-Headers"), p.allowHeaders);
        EXPECT_EQ(header(r, "Access-Control-Allow-Methods"), p.allowMethods);
        // Reads the first header as the origin, so a new row that has an Origin must put it first.
        // In the row without one the first value is "PUT", which correctly counts as not admitted.
        bool admitted = p.status == 200 && p.headers.front().second == "http://tool.test";
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), admitted ? "http://tool.test" : "<none>");
    }
    EXPECT_EQ(header(call("GET", kBase + "register/allTools", "", origin), "Access-Control-Allow-Origin"),
              "http://tool.test");
    // The header is present on a 404 as well, since a browser would otherwise keep the error from
    // the page that asked.
    EXPECT_EQ(header(call("GET", kBase + "nothing", "", origin), "Access-Control-Allow-Origin"),
              "http://tool.test");
    // A foreign origin still gets its reply, only without the header. It is then the browser that
    // withholds the reply from the page.
    EXPECT_EQ(header(call("GET", kBase + "register/allTools", "", {{"Origin", "http://other.test"}}),
                     "Access-Control-Allow-Origin"),
              "<none>");

    // With no origin configured, even the one admitted before gets no header.
    start("");
    EXPECT_EQ(header(call("GET", kBase + "register/allTools", "", origin), "Access-Control-Allow-Origin"),
              "<none>");
    // The wildcard admits any origin, but the reply names the origin that asked instead of
    // repeating "*".
    start("*");
    EXPECT_EQ(header(call("GET", kBase + "register/allTools", "", {{"Origin", "http://any.test"}}),
                     "Access-Control-Allow-Origin"),
              "http://any.test");
}

} // namespace
} // namespace launcher::http
