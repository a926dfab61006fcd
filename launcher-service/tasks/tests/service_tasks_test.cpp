// Black-box runs of the one-shot tasks: the port and version switches, the
// update check, the notifications, tool starts and help pages.
#include "support/service_tasks_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace launcher_tasks;
using namespace launcher_tasks::test_support;

namespace
{

// Covers the port toast with the stored port in use and with it free, the version toast, and the
// exit code when a toast is refused.
TEST_F(ServiceTasks, PortAndVersionSwitchesShowTheirToastAndEnd)
{
    const std::string port = std::to_string(home_->heldPort());
    Result r = run({"-port"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, port + "\n")) << r.out;
    // The version switch ends the run: the update check that follows it on the command line leaves
    // no toast in the exact list below.
    r = run({"-V", "-kelvory.service", "checkUpdate com.qdx.a"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Both runs used the same home, so their toasts stand in one list in the order of the runs.
    EXPECT_EQ(toasts(), (std::vector<json>{
                            toast("Port Number", "QKV Launcher Service is running in port number: " + port),
                            toast("Release Version", "QKV Launcher Service release version: 2.0.7")}));

    // With the stored port free no service runs: the toast says so.
    {
        TaskHome idle;
        // Binding to port 0 makes the system choose a free port, getsockname reads which one, and
        // closing the socket frees it again. The number can then be stored as a port that nobody
        // listens on.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        // The port is stored as text and has to be converted from network byte order first. The
        // file must be in place before the run starts, since the program takes the port from it.
        writeText(idle.resources() / "launcher.conf",
                  json{{"launcherPort", std::to_string(ntohs(addr.sin_port))},
                       {"privacyPolicySentInterval", "24h"},
                       {"retrySentPrivacyPolicyDataInterval", "5m"},
                       {"allowedZipFileSize", "102400"}}
                      .dump(1));
        ServiceRun idleRun(idle, {"-port"}, env());
        EXPECT_EQ(idleRun.wait(), 0);
        // Standard output gives -1 in place of a port number when no service is found.
        EXPECT_TRUE(contains(idleRun.out(), "-1\n")) << idleRun.out();
        EXPECT_EQ(json::parse(idle.recorded("toasts.jsonl").at(0)),
                  toast("Port Number", "QKV Launcher Service isn't running."));
    }

    // These toasts are fatal: a desktop that refuses them ends the process with 1.
    writeText(home_->desktop() / "toast-fail", "");
    // Both switches are tried, since each of them shows its own toast.
    for (const char* sw : {"-port", "-version"})
    {
        r = run({sw});
        EXPECT_EQ(r.code, 1) << sw;
        EXPECT_TRUE(contains(r.err, "toast refused")) << r.err;
    }
}

// Runs an update check and a tool notification from one command line, and follows both to their
// toasts and their requests.
TEST_F(ServiceTasks, KickoffLineOffersTheNewestWindowsDownloadAndShowsTheNotification)
{
    // 1.10 stands before 1.9 and carries 110 against 109, although it sorts lower as text. The
    // highest, 3.0, is for Linux and must be passed over, so the installed 150 is measured against
    // 200 and version 2.0 is offered.
    serveCatalogue(versionEntry("1.10", 110, server_->url("/dl/1.10.sh")) + "," +
                   versionEntry("1.9", 109, server_->url("/dl/1.9.sh")) + "," +
                   versionEntry("2.0", 200, server_->url("/dl/2.0.sh")) + "," +
                   versionEntry("3.0", 300, server_->url("/dl/3.0.sh"), "Linux"));
    // The angle brackets and the ampersand must reach the toast as they are, neither escaped nor
    // dropped.
    server_->answer("GET", "/notification/com.qdx.a.feature.feature.jar/notification.json", 200,
                    "{\"available\":true,\"message\":\"Maintenance <tonight> & tomorrow\"}");
    // The installed name, not the feature ID, becomes the title of the update toast.
    home_->installTool("com.qdx.a", "1.5", 150, "/bin/true", "", "Radar GUI");

    Result r = run({"-featureid", "com.qdx.a", "-notification", "-kelvory.service", "checkUpdate com.qdx.a"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Update is available for feature ID: com.qdx.a")) << r.out;
    // The two checks run side by side: their toasts come in either order.
    auto shown = toasts();
    // This has to stop the test on failure, because the lines below index both elements.
    ASSERT_EQ(shown.size(), 2u);
    // Puts the update toast first, so the comparisons below hold for either order of arrival.
    if (shown[0]["title"] == "Tool Notification")
        std::swap(shown[0], shown[1]);
    EXPECT_EQ(shown[0], toast("Radar GUI", "A newer version is available",
                              json::array({{{"label", "Download"}, {"argument", server_->url("/dl/2.0.sh")}},
                                           {{"label", "Not Now"}, {"argument", ""}}})));
    EXPECT_EQ(shown[1], toast("Tool Notification", "Maintenance <tonight> & tomorrow"));
    const auto asked = server_->requestsFor("/notification/com.qdx.a.feature.feature.jar/notification.json");
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 is a test for the beginning of the text. Without -kelvoryversion the
    // program names its own version, 2.0.7.
    EXPECT_EQ(asked[0].userAgent.rfind("Quendrix Kelvory Launcher/2.0.7/", 0), 0u) << asked[0].userAgent;
    EXPECT_TRUE(contains(asked[0].userAgent, "/64 Bit/windows"));
    // One request in all: the notification check must not fetch the catalogue a second time.
    EXPECT_EQ(server_->requestsFor("/api/v1/tools/").size(), 1u);
}

TEST_F(ServiceTasks, UpdateCheckDecisions)
{
    // One row holds what is installed, what the catalogue offers and under which feature ID, and
    // the exact toasts to expect. An empty toast list means that the check has to stay silent.
    struct Case
    {
        const char* name;
        long long installed; // 0: not installed
        bool verbose;
        std::string versions;
        // The ID the catalogue lists the versions under. The command line names the same tool in
        // every row, so a different ID here makes that tool unknown to the catalogue.
        std::string id;
        std::vector<json> toasts;
    };
    const std::string url = server_->url("/dl/2.0.sh");
    const json offer =
        json::array({{{"label", "Download"}, {"argument", url}}, {{"label", "Not Now"}, {"argument", ""}}});
    // With nothing installed the offer has an empty title, as there is no installed name to use.
    // Equal numbers, 200 against 200, are no update, and only -verbose says so. The last three
    // rows offer 200 over an installed 100 and would show a toast if the URL were accepted: in
    // each of them the real host is elsewhere.example, even where the trusted authority appears
    // later in the URL.
    const Case cases[] = {
        {"not installed",
         0,
         false,
         versionEntry("2.0", 200, url),
         "com.qdx.a",
         {toast("", "Tool not installed. Available latest version: 2.0. Do you want to download now?",
                offer)}},
        {"up to date", 200, false, versionEntry("2.0", 200, url), "com.qdx.a", {}},
        {"up to date, verbose",
         200,
         true,
         versionEntry("2.0", 200, url),
         "com.qdx.a",
         {toast("T", "Update is not available for feature ID")}},
        {"not in catalogue, verbose",
         100,
         true,
         versionEntry("2.0", 200, url),
         "com.qdx.other",
         {toast("com.qdx.a", "FeatureId not found for update")}},
        {"linux downloads only", 0, false, versionEntry("2.0", 200, url, "linux"), "com.qdx.a", {}},
        {"untrusted download URL",
         100,
         false,
         versionEntry("2.0", 200, "https://elsewhere.example/x.sh"),
         "com.qdx.a",
         {}},
        // A backslash (written \\ in the catalogue's JSON) ends the host for a browser.
        {"backslash before the trusted host",
         100,
         false,
         versionEntry("2.0", 200, "https://elsewhere.example\\\\@" + server_->authority() + "/x.sh"),
         "com.qdx.a",
         {}},
        {"user info before the trusted host",
         100,
         false,
         versionEntry("2.0", 200, "https://elsewhere.example@" + server_->authority() + "/x.sh"),
         "com.qdx.a",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new home for each row drops the tools and toasts of the row before.
        home_ = std::make_unique<TaskHome>();
        // The version text is just "x", so the comparison has to rest on the number.
        if (c.installed)
            home_->installTool("com.qdx.a", "x", c.installed, "/bin/true", "", "T");
        serveCatalogue(c.versions, c.id);
        // The ID carries the long jar suffix and a version, yet the rows find the tool as
        // com.qdx.a. Both parts are cut off before the lookup, and the version 9 does not change
        // the outcome.
        std::vector<std::string> args = {"-kelvory.service", "checkUpdate com.qdx.a.feature.feature.jar:9"};
        // Here the switch comes after the packet, while the next test also places it before.
        if (c.verbose)
            args.push_back("-verbose");
        Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(toasts(), c.toasts);
    }
}

// Feeds the update check sites it must refuse and replies it cannot use, then checks the exit
// code, the toasts, the error text and whether the server was asked at all.
TEST_F(ServiceTasks, BadUpdateSitesAndRepliesNeverCrashOrHang)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        // It also decides the request count: any status but 0 requires exactly one request, so a
        // failed reply is not tried again.
        int status;       // catalogue answer; 0: the server is not asked
        std::string body; // the catalogue body
        int code;
        std::vector<json> toasts;
        std::string err; // part of standard error
    };
    const json untrusted = toast("ERROR", "Update unsuccessful. Untrusted updatesite URL");
    const json unreachable = toast("ERROR", "Update unsuccessful. Update Site URL is invalid or unreachable");
    // A well-formed page with status 200, as a captive network sends in place of the real reply.
    // The status alone cannot tell it from a catalogue.
    const std::string portal =
        "<html><head><title>Hotel Wi-Fi</title></head><body>Accept the terms</body></html>";
    // In the second row "evil" is joined to the trusted authority without a dot, so a plain
    // comparison of endings would accept it. In the third, %zz is not a valid percent escape. The
    // huge replies are 9 << 20, or 9437184, opening brackets: too much to accept, and nested so
    // deeply that a recursive parser could exhaust its stack. The quiet run ends with 0 and no
    // toast, while the verbose one ends with 1 and reports the site.
    const Case cases[] = {
        {"untrusted site",
         {"-kelvory.service", "checkUpdate com.qdx.a https://evil.example/api"},
         0,
         "",
         0,
         {untrusted},
         ""},
        {"site only ending with the domain",
         {"-kelvory.service", "checkUpdate com.qdx.a https://evil" + server_->authority() + "/"},
         0,
         "",
         0,
         {untrusted},
         ""},
        {"site that does not parse",
         {"-kelvory.service", "checkUpdate com.qdx.a https://" + server_->authority() + "/%zz"},
         0,
         "",
         0,
         {untrusted},
         ""},
        {"captive portal page",
         {"-kelvory.service", "checkUpdate com.qdx.a"},
         200,
         portal,
         1,
         {},
         "not JSON"},
        // The catalogue then counts as empty, so the tool is not found in it either.
        {"error status, verbose",
         {"-verbose", "-kelvory.service", "checkUpdate com.qdx.a"},
         503,
         "busy",
         0,
         {unreachable, toast("com.qdx.a", "FeatureId not found for update")},
         ""},
        {"huge reply",
         {"-kelvory.service", "checkUpdate com.qdx.a"},
         200,
         std::string(9u << 20, '['),
         0,
         {},
         ""},
        {"huge reply, verbose",
         {"-kelvory.service", "-verbose", "checkUpdate com.qdx.a"},
         200,
         std::string(9u << 20, '['),
         1,
         {unreachable},
         "larger"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        home_ = std::make_unique<TaskHome>();
        // Rows that expect no request still get an answer set up, so a request made by mistake is
        // counted below like any other.
        server_->answer("GET", "/api/v1/tools/", c.status ? c.status : 500, c.body);
        // The server outlives the rows and keeps counting, so only the difference over one run
        // says something about that row.
        const auto before = server_->requestsFor("/api/v1/tools/").size();
        Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
        EXPECT_EQ(server_->requestsFor("/api/v1/tools/").size() - before, c.status ? 1u : 0u);
    }
    // A catalogue that cannot be reached at all ends a verbose check with 1.
    home_ = std::make_unique<TaskHome>();
    // For an authority such as localhost:40000 the first ten characters are "localhost:", and the
    // added 1 makes it port 1, where a server is not expected. The connection itself then fails,
    // unlike the 503 row, where a reply does arrive.
    Result r = run({"-kelvory.service", "-verbose", "checkUpdate com.qdx.a"},
                   {{"QKV_CATALOGUE_URL", "https://" + server_->authority().substr(0, 10) + "1/api"}});
    EXPECT_EQ(r.code, 1);
    // One toast only: after a failed connection the check stops, while after an error status it
    // goes on with an empty catalogue and adds a second toast.
    EXPECT_EQ(toasts(), (std::vector<json>{unreachable}));
}

// Each way a notification can come to nothing leaves its own log line, no toast and exit code 0.
TEST_F(ServiceTasks, NotificationFailuresAreLoggedAndShowNothing)
{
    server_->answer("GET", "/notification/com.qdx.a.feature.feature.jar/notification.json", 404,
                    "<html>Not Found</html>", "text/html");
    // The request succeeds, but available is false, so the message must stay hidden.
    server_->answer("GET", "/notification/com.qdx.b.feature.feature.jar/notification.json", 200,
                    "{\"available\":false,\"message\":\"hidden\"}");
    struct Case
    {
        std::vector<std::string> args;
        std::string logLine;
    };
    // The first row meets the 404 set up above. The second has -featureid as its last word, with
    // no value after it. The fourth names a tool without asking for its notification. The last
    // gets a good reply that says there is nothing to show.
    const Case cases[] = {
        {{"-featureid", "com.qdx.a", "-notification"},
         "Reading failed the notification.json file of tool from URL."},
        {{"-notification", "-featureid"},
         "Insufficient command line argument parameter passed for tool feature ID."},
        {{"-notification", "-kelvoryversion", "1.0"}, "Kelvory version not passed in command line argument"},
        {{"-featureid", "com.qdx.a"}, "Tool notification parameter not found"},
        {{"-featureid", "com.qdx.b", "-notification", "-kelvoryversion", "9.9.9"},
         "Connection success for tool notification.json"},
    };
    for (const Case& c : cases)
    {
        // With a new home the log holds the lines of this row only, so an earlier row cannot
        // satisfy the search.
        home_ = std::make_unique<TaskHome>();
        Result r = run(c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(contains(home_->log(), c.logLine)) << c.logLine << "\n" << home_->log();
        EXPECT_TRUE(toasts().empty());
    }
    // Only the last row asks for this tool, and its -kelvoryversion value replaces the program's
    // own version in the user agent.
    const auto asked = server_->requestsFor("/notification/com.qdx.b.feature.feature.jar/notification.json");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].userAgent.rfind("Quendrix Kelvory Launcher/9.9.9/", 0), 0u) << asked[0].userAgent;
}

// Runs one command line after another against a fixed set of installed tools, and compares what
// was started, opened and shown.
TEST_F(ServiceTasks, StartToolOpenHelpAndUnknownCommands)
{
    // Each version has its own help address, so the opened page tells which version was chosen.
    // The newest is the one with the highest number, 7.
    home_->installTool("com.qdx.a", "1.2", 1, "/opt/a/1.2/tool", "https://help.example/a12");
    home_->installTool("com.qdx.a", "3", 3, "/opt/a/3/tool", "https://help.example/a3");
    home_->installTool("com.qdx.a", "7", 7, "/bin/true", "https://help.example/a7");
    // The upper-case ending checks that a page is recognised whatever its case. The empty help
    // address serves the row that has no help to open.
    home_->installTool("com.qdx.p", "1", 1, "/opt/p/index.HTM", "");
    // Read as it stands, the record would start /bin/true.
    home_->installTool("com.qdx.n", "1", 1, std::string("/bin/true\0 -x", 13), "");
    fs::create_directories("/tmp");

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        // All three lists are compared in full, so an empty one requires that nothing of that kind
        // happened.
        std::vector<json> started, opened, toasts;
    };
    const json notFoundTool = toast("Not Found", "Feature ID or Version not found to open the tool");
    // The text after the ID is handed over as one argument, "  -x" with two leading blanks. The
    // NUL path is built with an explicit length of 13, as it would otherwise end after the 9
    // characters of /bin/true. A word starting with a dash is not taken as a packet, and an
    // unknown first switch leaves the later packet undone. Switch names ignore case but command
    // names do not, so the repeated -KELVORY.SERVICE counts and opens the one packet's page twice.
    const Case cases[] = {
        {"exact version, missing program",
         {"-kelvory.service", "doStartTool com.qdx.a:1.2 -f in.txt"},
         {},
         {},
         {toast("Error", "Failed to open the Tool: Tool com.qdx.a")}},
        {"newest version",
         {"-kelvory.service", "doStartTool com.qdx.a.feature.feature.jar -x"},
         {{{"program", "/bin/true"}, {"arguments", {"  -x"}}, {"workingFolder", ""}, {"wait", false}}},
         {},
         {}},
        {"page", {"-kelvory.service", "doStartTool com.qdx.p:1"}, {}, {{{"target", "/opt/p/index.HTM"}}}, {}},
        {"unknown version", {"-kelvory.service", "doStartTool com.qdx.a:9"}, {}, {}, {notFoundTool}},
        {"NUL in the path: an unreadable record",
         {"-kelvory.service", "doStartTool com.qdx.n"},
         {},
         {},
         {notFoundTool}},
        {"help of the newest",
         {"-kelvory.service", "openHelp com.qdx.a"},
         {},
         {{{"target", "https://help.example/a7"}}},
         {}},
        {"no help",
         {"-kelvory.service", "openHelp com.qdx.p"},
         {},
         {},
         {toast("Not Found", "Help document not found of this tool: Tool com.qdx.p")}},
        {"help not found",
         {"-kelvory.service", "openHelp com.qdx.q"},
         {},
         {},
         {toast("Not Found", "Feature ID or Version not found to open Help document")}},
        {"command compares case",
         {"-kelvory.service", "DoStartTool com.qdx.a"},
         {},
         {},
         {toast("Invalid Argument", "Invalid command line argument passed.")}},
        {"packet is a switch", {"-kelvory.service", "-notification", "x"}, {}, {}, {}},
        {"unknown switch first", {"-port2", "-kelvory.service", "DoStartTool"}, {}, {}, {}},
        {"packet twice",
         {"-kelvory.service", "openHelp com.qdx.a:3", "-KELVORY.SERVICE"},
         {},
         {{{"target", "https://help.example/a3"}}, {{"target", "https://help.example/a3"}}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The home stays, since every row needs the tools installed above. Only the recordings are
        // cleared.
        for (const char* f : {"started.jsonl", "opened.jsonl", "toasts.jsonl"})
            fs::remove(home_->desktop() / f);
        Result r = run(c.args);
        // Even a missing program or an unknown command ends with 0, so the toast is the only sign
        // of failure.
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(lines("started.jsonl"), c.started);
        EXPECT_EQ(lines("opened.jsonl"), c.opened);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

} // namespace
