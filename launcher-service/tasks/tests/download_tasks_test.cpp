// Black-box runs of the download task: signed installers from the artifact
// host, refused and cut downloads, the version chosen.
#include "support/service_tasks_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace launcher_tasks;
using namespace launcher_tasks::test_support;

namespace
{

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
