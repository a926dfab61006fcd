// What a start leaves behind: the files and their modes, the start line of
// the log, leftovers of a killed run, and two first starts at the same time.
#include "ServiceProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace launcher::test
{
namespace
{

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBase = "/kelvory-service/";
const fs::path kConsentFolder = "home/.local/share/Quendrix_Technologies_AG/Launcher-Service";

// Sets the modification time of a file an hour back.
void makeOld(const fs::path& file)
{
    struct utimbuf times
    {
        std::time(nullptr) - 3600, std::time(nullptr) - 3600
    };
    ASSERT_EQ(::utime(file.c_str(), &times), 0) << file;
}

TEST(ServiceStart, EveryWrittenFileAndFolderIsTheUsersAlone)
{
    ::umask(022);
    ServiceHome home;
    home.installTool("com.qdx.a");
    {
        ServiceProcess service(home, {{"-createuuid"}, true, {}, ""});
        ASSERT_TRUE(service.waitServing(30)) << service.err();
        auto c = service.client();
        ASSERT_EQ(
            statusOf(c->Put(
                kBase + "register",
                R"({"request":"registerToolPort","requestingToolFeatureID":"com.qdx.a","port":"61001"})",
                "application/json")),
            200);
        ASSERT_EQ(statusOf(c->Post(kBase + "state/com.qdx.a",
                                   R"({"request":"s","currentState":{"state":"a","payload":"p"}})",
                                   "application/json")),
                  200);
        ASSERT_EQ(
            statusOf(c->Post(kBase + "workspace", R"({"request":"ws","requestingToolFeatureId":"com.qdx.a"})",
                             "application/json")),
            200);
        service.signal(SIGTERM);
        ASSERT_EQ(service.wait(30), 0);
    }
    const std::map<std::string, unsigned> expected = {
        {"install", 0700},
        {"install/resources", 0700},
        {"install/resources/.env", 0600},
        {"install/resources/launcher.conf", 0600},
        {"install/resources/registeredToolInfo.json", 0600},
        {"install/resources/logs", 0700},
        {"install/resources/logs/launcher-service.log", 0600},
        {"install/resources/tool_workspace", 0700},
        {"install/resources/tool_workspace/com.qdx.a", 0700},
        {"install/resources/tool_workspace/com.qdx.a/state.json", 0600},
        {kConsentFolder.string(), 0700},
        {(kConsentFolder / "PrivacyPolicy.json").string(), 0600},
        {"home/.config", 0755},
        {"home/.config/environment.d", 0755},
        {"home/.config/environment.d/60-quendrix-kelvory.conf", 0600},
    };
    // What the test itself made or the desktop double writes.
    auto isFixture = [](const std::string& rel)
    {
        for (const char* prefix :
             {"out", "err", "desktop", "home/.local/share/Quendrix_Technologies_AG/install-records",
              "home/.local/share/Quendrix_Technologies_AG/Quendrix-Kelvory"})
            if (rel.rfind(prefix, 0) == 0)
                return true;
        return rel == "home" || rel == "home/.local" || rel == "home/.local/share" ||
               rel == "home/.local/share/Quendrix_Technologies_AG";
    };
    std::map<std::string, unsigned> found;
    for (auto it = fs::recursive_directory_iterator(home.root()); it != fs::recursive_directory_iterator();
         ++it)
    {
        const std::string rel = fs::relative(it->path(), home.root()).string();
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
        if (!isFixture(rel))
            found[rel] = st.st_mode & 07777;
    }
    EXPECT_EQ(found, expected);
}

TEST(ServiceStart, StartLineKeepsNoPasswordOfAUrl)
{
    ServiceHome home;
    // The second URL is malformed: its password runs on past a "/".
    ServiceProcess service(
        home,
        {{"https://name:s3cret@127.0.0.1:1/catalogue", "https://user:Sec/ret@127.0.0.1:2/"}, true, {}, ""});
    ASSERT_TRUE(service.waitServing(30)) << service.err();
    const std::string log = readText(home.logFile());
    EXPECT_NE(log.find("Started with [" LAUNCHER_SERVICE_BINARY
                       " https://127.0.0.1:1/catalogue https://127.0.0.1:2/]"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("ret@"), std::string::npos);
}

TEST(ServiceStart, TemporaryFilesOfAKilledRunGoAtTheNextStart)
{
    ServiceHome home;
    home.installTool("com.qdx.a");
    const fs::path resources = home.resources();
    const fs::path tool = resources / "tool_workspace" / "com.qdx.a";
    const fs::path consent = home.root() / kConsentFolder;
    const std::vector<fs::path> stale = {
        resources / ".registeredToolInfo.json.launcher-save-0123456789abcdef",
        tool / ".state.json.launcher-save-00000000deadbeef",
        consent / ".PrivacyPolicy.json.launcher-save-0a0b0c0d0e0f0102",
        // The earlier form, in the service's own folders and for its own
        // file in a tool's exchange folder.
        resources / "launcher.conf.fedcba9876543210.tmp",
        tool / "state.json.00000000deadbeef.tmp",
        consent / "PrivacyPolicy.json.0a0b0c0d0e0f0102.tmp",
    };
    const std::vector<fs::path> kept = {
        // Just written: could be another instance's write in progress.
        resources / ".env.1111111111111111.tmp",
        // Held by a write in progress.
        resources / ".launcher.conf.launcher-save-2222222222222222",
        // Not names of the service's writes.
        resources / "notes.tmp",
        tool / "state.json.0123456789ABCDEF.tmp",
        tool / "export.tmp",
        tool / "keep.json",
        // A tool's own file in its exchange folder, of the earlier form.
        tool / "export.csv.0123456789abcdef.tmp",
    };
    for (const auto& file : stale)
    {
        writeText(file, "{\"torn");
        makeOld(file);
    }
    for (const auto& file : kept)
    {
        writeText(file, "x");
        if (file.filename() != ".env.1111111111111111.tmp")
            makeOld(file);
    }
    const int held = ::open(kept[1].c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ServiceProcess service(home);
    ASSERT_TRUE(service.waitServing(30)) << service.err();
    ::close(held);
    for (const auto& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

TEST(ServiceStart, OfTwoFirstStartsAtOnceTheLoserActsAsASecondInstance)
{
    // The race is won at random, so it is run several times.
    for (int trial = 0; trial < 8; ++trial)
    {
        SCOPED_TRACE(trial);
        ServiceHome home;
        const fs::path desktops[2] = {home.root() / "desktop-a", home.root() / "desktop-b"};
        ServiceProcess a(home, {{}, true, {}, desktops[0].string()});
        ServiceProcess b(home, {{}, true, {}, desktops[1].string()});
        ServiceProcess* both[2] = {&a, &b};
        // One of them ends by itself; which one is the loser.
        int loser = -1;
        for (int round = 0; round < 3000 && loser < 0; ++round)
        {
            for (int i = 0; i < 2 && loser < 0; ++i)
                if (!both[i]->running())
                    loser = i;
            if (loser < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(loser, 0) << "neither start ended";
        ServiceProcess& lost = *both[loser];
        ServiceProcess& won = *both[1 - loser];
        EXPECT_EQ(lost.wait(), 0) << lost.err();
        ASSERT_TRUE(won.waitServing(30)) << won.err();
        EXPECT_EQ(lost.out(), "Launcher service running with Port: " + std::to_string(won.port()) + "\n");
        EXPECT_EQ(lost.err(), "");
        EXPECT_FALSE(fs::exists(desktops[loser] / "tray.json"));
        EXPECT_TRUE(won.running());
        EXPECT_EQ(readText(home.logFile()).find("Launcher Service stopped"), std::string::npos);
    }
}

} // namespace
} // namespace launcher::test
