// Black-box runs of qkv-launcher-service's one-shot tasks: the real program as
// a second instance, the recording desktop, the suite's servers over HTTPS on
// loopback with a CA made for the run.
#include "support/fake_suite_server.h"
#include "support/service_run.h"
#include "support/test_pki.h"

#include "launcher_tasks/uuid_v3.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace launcher_tasks;
using namespace launcher_tasks::test_support;

namespace
{

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string versionEntry(const std::string& key, int numeric, const std::string& windowsUrl,
                         const std::string& os = "windows")
{
    return "\"" + key + "\":{\"tags\":\"\",\"version\":\"" + key +
           "\",\"versionNumeric\":" + std::to_string(numeric) + ",\"downloadUrl\":\"" + windowsUrl +
           "?explicit\",\"DownloadURLs\":[{\"uuid\":\"u\",\"url\":\"" + windowsUrl + "\",\"os\":\"" + os +
           "\",\"architecture\":\"x64\",\"kind\":\"setup\"}]}";
}

class ServiceTasks : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pkiDir_ = fs::temp_directory_path() / ("ltasks-pki-" + std::to_string(::getpid()));
        pki_ = makeTestPki(pkiDir_);
    }
    static void TearDownTestSuite() { fs::remove_all(pkiDir_); }

    void SetUp() override
    {
        server_ = std::make_unique<FakeSuiteServer>(pki_);
        home_ = std::make_unique<TaskHome>();
        signer_.writePublicKey(home_->trustFolder(), "suite");
    }

    std::map<std::string, std::string> env() const
    {
        return {{"QKV_TRUSTED_DOMAIN", server_->authority()},
                {"QKV_CATALOGUE_URL", server_->url("/api/v1/tools/")},
                {"QKV_NOTIFICATION_URL", server_->url("")},
                {"QKV_SIGNON_URL", server_->url("")},
                {"QKV_ARTIFACT_HOST", "artifacts.localhost"},
                {"QKV_CA_BUNDLE", pki_.caCert.string()}};
    }

    struct Result
    {
        int code;
        std::string out, err;
    };
    Result run(const std::vector<std::string>& args, std::map<std::string, std::string> extra = {})
    {
        auto e = env();
        for (const auto& [k, v] : extra)
            e[k] = v;
        ServiceRun r(*home_, args, e);
        const int code = r.wait();
        return {code, r.out(), r.err()};
    }

    std::vector<json> toasts() const { return lines("toasts.jsonl"); }
    std::vector<json> lines(const std::string& file) const
    {
        std::vector<json> out;
        for (const auto& l : home_->recorded(file))
            out.push_back(json::parse(l));
        return out;
    }
    static json toast(const std::string& title, const std::string& message, json buttons = json::array())
    {
        return {{"appId", "Quendrix.Kelvory.Launcher.Service"},
                {"title", title},
                {"message", message},
                {"buttons", buttons}};
    }

    void serveCatalogue(const std::string& versions, const std::string& id = "com.qdx.a")
    {
        server_->answer("GET", "/api/v1/tools/", 200,
                        "[{\"featureId\":\"com.qdx.z\",\"name\":\"Z\",\"versions\":{}},{\"featureId\":\"" +
                            id + "\",\"name\":\"Radar Tool\",\"versions\":{" + versions + "}}]");
    }

    // A shell installer signed by the trusted key; it leaves a marker when it runs.
    std::string installer(int exitCode) const
    {
        return "#!/bin/sh\necho ran > \"" + (home_->root() / "installer-ran").string() + "\"\nexit " +
               std::to_string(exitCode) + "\n";
    }
    bool installerRan() const { return fs::exists(home_->root() / "installer-ran"); }

    static fs::path pkiDir_;
    static TestPki pki_;
    std::unique_ptr<FakeSuiteServer> server_;
    std::unique_ptr<TaskHome> home_;
    SigningKey signer_;
};

fs::path ServiceTasks::pkiDir_;
TestPki ServiceTasks::pki_;

TEST_F(ServiceTasks, PortAndVersionSwitchesShowTheirToastAndEnd)
{
    const std::string port = std::to_string(home_->heldPort());
    Result r = run({"-port"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, port + "\n")) << r.out;
    r = run({"-V", "-kelvory.service", "checkUpdate com.qdx.a"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(toasts(), (std::vector<json>{
                            toast("Port Number", "QKV Launcher Service is running in port number: " + port),
                            toast("Release Version", "QKV Launcher Service release version: 2.0.7")}));

    // With the stored port free no service runs: the toast says so.
    {
        TaskHome idle;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        writeText(idle.resources() / "launcher.conf",
                  json{{"launcherPort", std::to_string(ntohs(addr.sin_port))},
                       {"privacyPolicySentInterval", "24h"},
                       {"retrySentPrivacyPolicyDataInterval", "5m"},
                       {"allowedZipFileSize", "102400"}}
                      .dump(1));
        ServiceRun idleRun(idle, {"-port"}, env());
        EXPECT_EQ(idleRun.wait(), 0);
        EXPECT_TRUE(contains(idleRun.out(), "-1\n")) << idleRun.out();
        EXPECT_EQ(json::parse(idle.recorded("toasts.jsonl").at(0)),
                  toast("Port Number", "QKV Launcher Service isn't running."));
    }

    // These toasts are fatal: a desktop that refuses them ends the process with 1.
    writeText(home_->desktop() / "toast-fail", "");
    for (const char* sw : {"-port", "-version"})
    {
        r = run({sw});
        EXPECT_EQ(r.code, 1) << sw;
        EXPECT_TRUE(contains(r.err, "toast refused")) << r.err;
    }
}

TEST_F(ServiceTasks, KickoffLineOffersTheNewestWindowsDownloadAndShowsTheNotification)
{
    serveCatalogue(versionEntry("1.10", 110, server_->url("/dl/1.10.sh")) + "," +
                   versionEntry("1.9", 109, server_->url("/dl/1.9.sh")) + "," +
                   versionEntry("2.0", 200, server_->url("/dl/2.0.sh")) + "," +
                   versionEntry("3.0", 300, server_->url("/dl/3.0.sh"), "Linux"));
    server_->answer("GET", "/notification/com.qdx.a.feature.feature.jar/notification.json", 200,
                    "{\"available\":true,\"message\":\"Maintenance <tonight> & tomorrow\"}");
    home_->installTool("com.qdx.a", "1.5", 150, "/bin/true", "", "Radar GUI");

    Result r = run({"-featureid", "com.qdx.a", "-notification", "-kelvory.service", "checkUpdate com.qdx.a"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Update is available for feature ID: com.qdx.a")) << r.out;
    // The two checks run side by side: their toasts come in either order.
    auto shown = toasts();
    ASSERT_EQ(shown.size(), 2u);
    if (shown[0]["title"] == "Tool Notification")
        std::swap(shown[0], shown[1]);
    EXPECT_EQ(shown[0], toast("Radar GUI", "A newer version is available",
                              json::array({{{"label", "Download"}, {"argument", server_->url("/dl/2.0.sh")}},
                                           {{"label", "Not Now"}, {"argument", ""}}})));
    EXPECT_EQ(shown[1], toast("Tool Notification", "Maintenance <tonight> & tomorrow"));
    const auto asked = server_->requestsFor("/notification/com.qdx.a.feature.feature.jar/notification.json");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].userAgent.rfind("Quendrix Kelvory Launcher/2.0.7/", 0), 0u) << asked[0].userAgent;
    EXPECT_TRUE(contains(asked[0].userAgent, "/64 Bit/windows"));
    EXPECT_EQ(server_->requestsFor("/api/v1/tools/").size(), 1u);
}

TEST_F(ServiceTasks, UpdateCheckDecisions)
{
    struct Case
    {
        const char* name;
        long long installed; // 0: not installed
        bool verbose;
        std::string versions;
        std::string id;
        std::vector<json> toasts;
    };
    const std::string url = server_->url("/dl/2.0.sh");
    const json offer =
        json::array({{{"label", "Download"}, {"argument", url}}, {{"label", "Not Now"}, {"argument", ""}}});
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
        home_ = std::make_unique<TaskHome>();
        if (c.installed)
            home_->installTool("com.qdx.a", "x", c.installed, "/bin/true", "", "T");
        serveCatalogue(c.versions, c.id);
        std::vector<std::string> args = {"-kelvory.service", "checkUpdate com.qdx.a.feature.feature.jar:9"};
        if (c.verbose)
            args.push_back("-verbose");
        Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(ServiceTasks, BadUpdateSitesAndRepliesNeverCrashOrHang)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int status;       // catalogue answer; 0: the server is not asked
        std::string body; // the catalogue body
        int code;
        std::vector<json> toasts;
        std::string err; // part of standard error
    };
    const json untrusted = toast("ERROR", "Update unsuccessful. Untrusted updatesite URL");
    const json unreachable = toast("ERROR", "Update unsuccessful. Update Site URL is invalid or unreachable");
    const std::string portal =
        "<html><head><title>Hotel Wi-Fi</title></head><body>Accept the terms</body></html>";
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
        server_->answer("GET", "/api/v1/tools/", c.status ? c.status : 500, c.body);
        const auto before = server_->requestsFor("/api/v1/tools/").size();
        Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
        EXPECT_EQ(server_->requestsFor("/api/v1/tools/").size() - before, c.status ? 1u : 0u);
    }
    // A catalogue that cannot be reached at all ends a verbose check with 1.
    home_ = std::make_unique<TaskHome>();
    Result r = run({"-kelvory.service", "-verbose", "checkUpdate com.qdx.a"},
                   {{"QKV_CATALOGUE_URL", "https://" + server_->authority().substr(0, 10) + "1/api"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(toasts(), (std::vector<json>{unreachable}));
}

TEST_F(ServiceTasks, NotificationFailuresAreLoggedAndShowNothing)
{
    server_->answer("GET", "/notification/com.qdx.a.feature.feature.jar/notification.json", 404,
                    "<html>Not Found</html>", "text/html");
    server_->answer("GET", "/notification/com.qdx.b.feature.feature.jar/notification.json", 200,
                    "{\"available\":false,\"message\":\"hidden\"}");
    struct Case
    {
        std::vector<std::string> args;
        std::string logLine;
    };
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
        home_ = std::make_unique<TaskHome>();
        Result r = run(c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(contains(home_->log(), c.logLine)) << c.logLine << "\n" << home_->log();
        EXPECT_TRUE(toasts().empty());
    }
    const auto asked = server_->requestsFor("/notification/com.qdx.b.feature.feature.jar/notification.json");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].userAgent.rfind("Quendrix Kelvory Launcher/9.9.9/", 0), 0u) << asked[0].userAgent;
}

TEST_F(ServiceTasks, StartToolOpenHelpAndUnknownCommands)
{
    home_->installTool("com.qdx.a", "1.2", 1, "/opt/a/1.2/tool", "https://help.example/a12");
    home_->installTool("com.qdx.a", "3", 3, "/opt/a/3/tool", "https://help.example/a3");
    home_->installTool("com.qdx.a", "7", 7, "/bin/true", "https://help.example/a7");
    home_->installTool("com.qdx.p", "1", 1, "/opt/p/index.HTM", "");
    // Read as it stands, the record would start /bin/true.
    home_->installTool("com.qdx.n", "1", 1, std::string("/bin/true\0 -x", 13), "");
    fs::create_directories("/tmp");

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::vector<json> started, opened, toasts;
    };
    const json notFoundTool = toast("Not Found", "Feature ID or Version not found to open the tool");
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
        for (const char* f : {"started.jsonl", "opened.jsonl", "toasts.jsonl"})
            fs::remove(home_->desktop() / f);
        Result r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(lines("started.jsonl"), c.started);
        EXPECT_EQ(lines("opened.jsonl"), c.opened);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(ServiceTasks, DownloadFromTheArtifactHostRunsTheSignedInstaller)
{
    const std::string url =
        "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/tool-setup.sh";
    serveCatalogue(versionEntry("2.0", 200, url));
    struct Case
    {
        int installerExit;
        json toast;
    };
    const Case cases[] = {
        {0, json()},
        {2, toast("Cancelled", "Tool installation cancelled by user.")},
        {1, toast("Error", "Not able to launch the tool setup installation wizard.")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.installerExit);
        home_ = std::make_unique<TaskHome>();
        signer_.writePublicKey(home_->trustFolder(), "suite");
        const std::string body = installer(c.installerExit);
        FileOptions named;
        named.disposition = "attachment; filename=\"../../Radar Tool Setup.sh\"";
        server_->serveFile("/dl/tool-setup.sh", body, named);
        server_->answer("GET", "/dl/tool-setup.sh.sig", 200, signer_.sign(body), "application/octet-stream");
        Result r = run({"-kelvory.service", "downloadTool com.qdx.a"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(installerRan());
        std::vector<json> expected = {toast("Radar Tool", "Started downloading your tool"),
                                      toast("Radar Tool", "Finished downloading your tool")};
        if (!c.toast.is_null())
            expected.push_back(c.toast);
        EXPECT_EQ(toasts(), expected);
        // The file lies in the private download folder under the server's name, reduced to its last part.
        const fs::path file = home_->downloadFolder() / "Radar Tool Setup.sh";
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::status(home_->downloadFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(
            lines("started.jsonl"),
            (std::vector<json>{{{"program", file.string()}, {"arguments", json::array()}, {"wait", true}}}));
        EXPECT_TRUE(
            contains(r.out, "Download of Latest version started for feature ID using downloadURL: \n" + url));
    }
    // No sign-on for the artifact host.
    for (const auto& req : server_->requests())
        EXPECT_TRUE(req.authorization.empty() && req.path.find("/as/") != 0) << req.path;
}

TEST_F(ServiceTasks, TamperedUnsignedOrCutInstallersAreNeverRun)
{
    const std::string url = "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/setup.sh";
    serveCatalogue(versionEntry("2.0", 200, url));
    const json failed = toast("Error", "Not able to launch the tool setup installation wizard.");
    SigningKey stranger;
    enum Kind
    {
        Tampered,
        Unsigned,
        ForeignKey,
        Refused
    };
    struct Case
    {
        const char* name;
        Kind kind;
        std::string logPart;
    };
    const Case cases[] = {
        {"tampered", Tampered, "signature"},
        {"unsigned", Unsigned, "no signature"},
        {"foreign key", ForeignKey, "signature"},
        {"download refused with 401", Refused, "status 401"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        home_ = std::make_unique<TaskHome>();
        signer_.writePublicKey(home_->trustFolder(), "suite");
        const std::string good = installer(0);
        FileOptions options;
        options.requireBearer = c.kind == Refused;
        server_->serveFile("/dl/setup.sh", c.kind == Tampered ? good + "echo extra\n" : good, options);
        if (c.kind == Unsigned)
            server_->answer("GET", "/dl/setup.sh.sig", 404, "<html>no</html>", "text/html");
        else
            server_->answer("GET", "/dl/setup.sh.sig", 200,
                            (c.kind == ForeignKey ? stranger : signer_).sign(good),
                            "application/octet-stream");
        Result r = run({"-kelvory.service", "downloadTool com.qdx.a"});
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(installerRan());
        EXPECT_TRUE(lines("started.jsonl").empty());
        EXPECT_EQ(toasts().back(), failed);
        EXPECT_TRUE(contains(home_->log(), "Failed to launch the tool installation: ")) << home_->log();
        EXPECT_TRUE(contains(home_->log(), c.logPart)) << home_->log();
        EXPECT_FALSE(fs::exists(home_->downloadFolder() / "setup.sh"));
    }

    // A cut transfer is not run; its partial file stays, and the next download continues it
    // with a range request and runs the whole installer.
    home_ = std::make_unique<TaskHome>();
    signer_.writePublicKey(home_->trustFolder(), "suite");
    const std::string big = installer(0) + "# " + std::string(200000, 'x') + "\n";
    FileOptions cut;
    cut.cutAfter = 50000;
    server_->serveFile("/dl/setup.sh", big, cut);
    server_->answer("GET", "/dl/setup.sh.sig", 200, signer_.sign(big), "application/octet-stream");
    Result r = run({"-kelvory.service", "downloadTool com.qdx.a"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(installerRan());
    EXPECT_EQ(toasts(), (std::vector<json>{toast("Radar Tool", "Started downloading your tool"), failed}));
    const fs::path partial = home_->downloadFolder() / "setup.sh.part";
    ASSERT_TRUE(fs::exists(partial));
    const auto kept = fs::file_size(partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, 50000u);
    EXPECT_EQ(readText(partial), big.substr(0, kept));
    server_->serveFile("/dl/setup.sh", big);
    r = run({"-kelvory.service", "downloadTool com.qdx.a"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(installerRan()) << home_->log() << r.out;
    EXPECT_EQ(server_->requestsFor("/dl/setup.sh").back().range, "bytes=" + std::to_string(kept) + "-");
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(ServiceTasks, PartialDownloadsThatCannotBeContinuedStartAfresh)
{
    const std::string url = "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/setup.sh";
    serveCatalogue(versionEntry("2.0", 200, url));
    enum Kind
    {
        IgnoresRanges,
        OtherRange,
        LongerPartial,
        ForeignStart
    };
    struct Case
    {
        const char* name;
        Kind kind;
        bool runsAtOnce; // the same download starts again; else the next one does
    };
    const Case cases[] = {
        {"a server that ignores ranges", IgnoresRanges, true},
        {"another range than the one asked", OtherRange, true},
        {"a partial file longer than the server's", LongerPartial, false},
        {"a bad signature once continued", ForeignStart, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        home_ = std::make_unique<TaskHome>();
        signer_.writePublicKey(home_->trustFolder(), "suite");
        const std::string good = installer(0) + "# " + std::string(20000, 'x') + "\n";
        const std::string total = std::to_string(good.size());
        // Left by an earlier download, cut or killed.
        std::string partial = good.substr(0, 1000);
        if (c.kind == LongerPartial)
            partial = good + "more";
        if (c.kind == ForeignStart)
            partial.replace(0, 10, "#!/bin/ls\n");
        const fs::path partialFile = home_->downloadFolder() / "setup.sh.part";
        fs::create_directories(partialFile.parent_path());
        std::ofstream(partialFile, std::ios::binary) << partial;
        server_->serveFile("/dl/setup.sh", good);
        // Chunked, so that the server library applies no range of its own.
        auto whole = [good](int status, std::string range)
        {
            return [good, status, range](const httplib::Request&, httplib::Response& res)
            {
                res.status = status;
                if (!range.empty())
                    res.set_header("Content-Range", range);
                res.set_chunked_content_provider("application/octet-stream",
                                                 [good](size_t offset, httplib::DataSink& sink)
                                                 {
                                                     if (offset < good.size())
                                                         sink.write(good.data() + offset,
                                                                    good.size() - offset);
                                                     else
                                                         sink.done();
                                                     return true;
                                                 });
            };
        };
        if (c.kind == IgnoresRanges)
            server_->on("GET", "/dl/setup.sh", whole(200, ""));
        if (c.kind == OtherRange)
            server_->on("GET", "/dl/setup.sh",
                        whole(206, "bytes 0-" + std::to_string(good.size() - 1) + "/" + total));
        if (c.kind == LongerPartial)
            server_->on("GET", "/dl/setup.sh",
                        [total](const httplib::Request&, httplib::Response& res)
                        {
                            res.status = 416;
                            res.set_header("Content-Range", "bytes */" + total);
                        });
        server_->answer("GET", "/dl/setup.sh.sig", 200, signer_.sign(good), "application/octet-stream");
        const size_t before = server_->requestsFor("/dl/setup.sh").size();
        Result r = run({"-kelvory.service", "downloadTool com.qdx.a"});
        EXPECT_EQ(r.code, 0);
        const auto asked = server_->requestsFor("/dl/setup.sh");
        ASSERT_GT(asked.size(), before);
        EXPECT_EQ(asked[before].range, "bytes=" + std::to_string(partial.size()) + "-");
        EXPECT_FALSE(fs::exists(partialFile)) << home_->log();
        if (c.runsAtOnce)
        {
            EXPECT_TRUE(installerRan()) << home_->log() << r.out;
            ASSERT_EQ(asked.size(), before + 2);
            EXPECT_EQ(asked.back().range, "");
            continue;
        }
        EXPECT_FALSE(installerRan());
        EXPECT_TRUE(contains(home_->log(), "Failed to launch the tool installation: ")) << home_->log();
        server_->serveFile("/dl/setup.sh", good);
        r = run({"-kelvory.service", "downloadTool com.qdx.a"});
        EXPECT_TRUE(installerRan()) << home_->log() << r.out;
        EXPECT_EQ(server_->requestsFor("/dl/setup.sh").back().range, "");
    }
}

TEST_F(ServiceTasks, DownloadChoosesOrOpensTheVersion)
{
    const std::string url = "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/setup.sh";
    serveCatalogue(versionEntry("1.0", 100, url) + "," + versionEntry("2.0", 200, url));
    home_->installTool("com.qdx.a", "2.0", 200, "/bin/true");
    struct Case
    {
        const char* name;
        std::string packet;
        std::vector<json> toasts;
        std::string log, out;
        bool started;
    };
    const Case cases[] = {
        {"installed version",
         "downloadTool com.qdx.a:2.0",
         {toast("Radar Tool", "The tool is already downloaded. Opening the tool")},
         "",
         "com.qdx.a2.0\n",
         true},
        {"installed newest",
         "downloadTool com.qdx.a",
         {toast("Radar Tool", "The tool is already downloaded. Opening the tool")},
         "",
         "",
         true},
        {"unknown version",
         "downloadTool com.qdx.a:9.9",
         {},
         "Radar Tool: Version is not available",
         "",
         false},
        {"unknown tool",
         "downloadTool com.qdx.nothing",
         {toast("", "Download unsuccessful. Verify FeatureID or Version or Update Site URL")},
         "",
         "FeatureId or Version not found",
         false},
        {"untrusted catalogue",
         "downloadTool com.qdx.a https://evil.example/api",
         {},
         "",
         "Untrusted updatesite URL",
         false},
        {"invalid catalogue", "downloadTool com.qdx.a https://%zz", {}, "", "Invalid URL:https://%zz", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const char* f : {"started.jsonl", "toasts.jsonl"})
            fs::remove(home_->desktop() / f);
        Result r = run({"-kelvory.service", c.packet});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_TRUE(contains(home_->log(), c.log));
        EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        const auto started = lines("started.jsonl");
        EXPECT_EQ(!started.empty(), c.started);
        if (c.started)
        {
            EXPECT_EQ(started[0]["arguments"], json::array({" "}));
        }
    }
    // The explicit version downloads from the key's downloadUrl; untrusted hosts get nothing.
    serveCatalogue(versionEntry("1.0", 100, "https://elsewhere.example/dl/setup.sh"));
    Result r = run({"-kelvory.service", "downloadTool com.qdx.a:1.0"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "Download of 1.0 version started for feature ID using downloadURL: "
                                "https://elsewhere.example/dl/setup.sh?explicit"));
    EXPECT_TRUE(contains(home_->log(), "Error in downloading the toolRadar Tool"));
}

TEST_F(ServiceTasks, CaptivePortalCatalogueEndsADownloadWithOne)
{
    server_->answer("GET", "/api/v1/tools/", 200, "<html>Accept the terms</html>", "text/html");
    Result r = run({"-kelvory.service", "downloadTool com.qdx.a"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(toasts().empty());
    server_->answer("GET", "/api/v1/tools/", 502, "bad gateway");
    r = run({"-kelvory.service", "downloadTool com.qdx.a"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(toasts(),
              (std::vector<json>{
                  toast("ERROR", "Download unsuccessful. Update Site URL is invalid or unreachable"),
                  toast("", "Download unsuccessful. Verify FeatureID or Version or Update Site URL")}));
}

} // namespace

namespace
{

std::vector<json> consentRecords(const TaskHome& home)
{
    return json::parse(readText(home.privacyPolicyFile())).get<std::vector<json>>();
}

std::string envLine(const TaskHome& home)
{
    return readText(home.resources() / ".env");
}

std::string uuidOf(const std::string& line)
{
    // QDX_KELVORY_UUID="<uuid>"
    const auto a = line.find('"');
    const auto b = line.rfind('"');
    return a == std::string::npos || b <= a ? "" : line.substr(a + 1, b - a - 1);
}

TEST_F(ServiceTasks, ConsentRecordAndInstallationUuid)
{
    // A start without switches makes a UUID (no .env yet) and the first consent record.
    Result r = run({});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string first = uuidOf(envLine(*home_));
    EXPECT_TRUE(isCanonicalUuid(first)) << envLine(*home_);
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"" + first + "\"\n");
    auto records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], "Approved");
    EXPECT_EQ(records[0]["payload"], "Usage data collection flag is true for the kelvory version: 2.0.7");
    EXPECT_EQ(records[0]["date"].get<std::string>().size(), 23u);
    // Created with one blank per level.
    EXPECT_EQ(readText(home_->privacyPolicyFile()).rfind("[\n {\n  \"status\": \"Approved\",", 0), 0u);
    // Owner-only: nobody else can read or change the identifier or the consent history.
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(home_->resources() / ".env"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home_->privacyPolicyFile()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home_->privacyPolicyFile().parent_path()), fs::perms::owner_all);
    // The UUID is also stored for the user's later sessions.
    const fs::path userEnv = home_->home() / ".config/environment.d/60-quendrix-kelvory.conf";
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=" + first + "\n");

    // Later starts keep it.
    r = run({});
    EXPECT_EQ(uuidOf(envLine(*home_)), first);
    EXPECT_EQ(consentRecords(*home_).size(), 1u);

    // Withdrawn: a Declined record, the file rewritten compact, the UUID emptied everywhere.
    r = run({"-cleanuuid"});
    EXPECT_EQ(r.code, 0) << r.err;
    // A switch the program knows is no parse error of the command dispatcher.
    EXPECT_FALSE(contains(r.err, "flag provided but not defined")) << r.err;
    EXPECT_FALSE(contains(r.err, "Usage of")) << r.err;
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"\"\n");
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=\n");
    records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["status"], "Declined");
    EXPECT_EQ(records[1]["installerIdentifierId"], "");
    EXPECT_EQ(records[1]["payload"], "Usage data collection flag is false for the kelvory version: 2.0.7");
    EXPECT_EQ(readText(home_->privacyPolicyFile()).find('\n'), std::string::npos);
    // No new UUID appears until consent is given again.
    r = run({});
    EXPECT_TRUE(contains(r.out, "UUID value set: \n")) << r.out;
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"\"\n");

    // Given (and winning over a withdrawal on the same line): a fresh UUID each time.
    r = run({"-cleanuuid", "-CreateUUID"});
    const std::string second = uuidOf(envLine(*home_));
    r = run({"-createuuid"});
    const std::string third = uuidOf(envLine(*home_));
    EXPECT_TRUE(isCanonicalUuid(second));
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    records = consentRecords(*home_);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2]["status"], "Approved");
    EXPECT_EQ(records[2]["installerIdentifierId"], second);
    EXPECT_EQ(records[3]["installerIdentifierId"], third);
    EXPECT_EQ(readText(userEnv), "QDX_KELVORY_UUID=" + third + "\n");

    // A value from the process environment wins and is written back.
    const std::string given = "0f0e0d0c-0b0a-3908-8706-050403020100";
    r = run({}, {{"QDX_KELVORY_UUID", given}});
    EXPECT_EQ(envLine(*home_), "QDX_KELVORY_UUID=\"" + given + "\"\n");
}

TEST_F(ServiceTasks, ConsentRecordsOfInstancesStartedTogetherAreAllKept)
{
    // The first start makes the consent file; ten instances started at once
    // then each add their record.
    ASSERT_EQ(run({}).code, 0);
    constexpr int kRuns = 10;
    std::vector<std::unique_ptr<ServiceRun>> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(std::make_unique<ServiceRun>(*home_, std::vector<std::string>{"-createuuid"}, env()));
    for (auto& r : runs)
        EXPECT_EQ(r->wait(60), 0) << r->err();
    auto records = consentRecords(*home_);
    ASSERT_EQ(records.size(), static_cast<size_t>(kRuns + 1)) << readText(home_->privacyPolicyFile());
    std::set<std::string> uuids;
    for (size_t i = 1; i < records.size(); ++i)
        uuids.insert(records[i]["installerIdentifierId"].get<std::string>());
    EXPECT_EQ(uuids.size(), static_cast<size_t>(kRuns));
}

TEST_F(ServiceTasks, FoldersGetTheirOwnModesWhateverTheUmask)
{
    const std::string url = "https://artifacts.localhost:" + std::to_string(server_->port()) + "/dl/setup.sh";
    serveCatalogue(versionEntry("2.0", 200, url));
    const std::string body = installer(0);
    server_->serveFile("/dl/setup.sh", body);
    server_->answer("GET", "/dl/setup.sh.sig", 200, signer_.sign(body), "application/octet-stream");
    const mode_t old = ::umask(0);
    const Result consent = run({"-createuuid"});
    const Result download = run({"-kelvory.service", "downloadTool com.qdx.a"});
    ::umask(old);
    EXPECT_EQ(consent.code, 0) << consent.err;
    EXPECT_EQ(download.code, 0) << download.err;
    ASSERT_TRUE(installerRan()) << download.out;
    const auto mode = [](const fs::path& p)
    { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
    // The service's own folders: the user's alone.
    for (const fs::path& own : {home_->toolDetailsFolder(), home_->downloadFolder(),
                                home_->logFile().parent_path(), home_->privacyPolicyFile().parent_path()})
        EXPECT_EQ(mode(own), 0700u) << own;
    // Shared folders: nobody but the user writes them.
    for (const fs::path& shared : {home_->home() / ".config", home_->home() / ".config/environment.d"})
        EXPECT_EQ(mode(shared), 0755u) << shared;
}

} // namespace
