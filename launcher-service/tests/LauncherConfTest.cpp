/*
 * Checks what the service settles when it starts: the port it listens on, the configuration file
 * that remembers that port, the tooltip text and the table of file paths. The port tests bind real
 * loopback sockets, so their results depend on what else runs on the machine and are compared with
 * each other instead of with fixed numbers. The configuration tests write real files into a
 * temporary folder. The tooltip and path tests are plain text in, text out.
 */
#include "PortHolder.h"
#include "TempDir.h"

#include "launcher/startup/LauncherConf.h"
#include "launcher/startup/LauncherService.h"
#include "launcher/startup/ServicePaths.h"

#include "launcher_platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace launcher
{
namespace
{

namespace fs = std::filesystem;
using test::PortHolder;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(PortChoice, SkipsBusyPortsOfTheRange)
{
    int first = findAvailablePort();
    ASSERT_GE(first, kFirstServicePort);
    ASSERT_LE(first, kLastServicePort);
    // The holder has to live until the end of the test, because its destructor closes the socket
    // and so frees the port again.
    PortHolder holder(first);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(verifyPort(first));
    EXPECT_FALSE(verifyPort(std::to_string(first)));
    int next = findAvailablePort();
    EXPECT_GT(next, first);
}

TEST(PortChoice, TextsThatAreNoPortAreNeverFree)
{
    // 65536 is one more than a 16-bit port can hold. The last two show that the whole text must be
    // the number: 60000 with a character before or behind it is refused.
    for (const char* text : {"", "abc", "-1", "65536", "123456", "60000x", " 60000"})
        EXPECT_FALSE(verifyPort(std::string(text))) << text;
}

TEST(LauncherConfFile, IsCreatedWithTheFreePortAndDefaultsThenReadBack)
{
    TempDir dir;
    const fs::path file = dir / "launcher.conf";
    LauncherConf conf;
    ASSERT_TRUE(getLauncherConf(file, "60000", conf));
    // Compared byte by byte: numbers are stored as strings, the indentation is one space and no
    // newline ends the file.
    EXPECT_EQ(readFile(file),
              "{\n \"launcherPort\": \"60000\",\n \"privacyPolicySentInterval\": \"24h\",\n"
              " \"retrySentPrivacyPolicyDataInterval\": \"5m\",\n \"allowedZipFileSize\": \"102400\"\n}");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A later start with another free port keeps the stored one.
    LauncherConf again;
    ASSERT_TRUE(getLauncherConf(file, "60005", again));
    EXPECT_EQ(again.launcherPort, "60000");
    EXPECT_EQ(again.allowedZipFileSize, "102400");
}

TEST(LauncherConfFile, UnreadableOrInvalidContentIsAnError)
{
    TempDir dir;
    const fs::path file = dir / "launcher.conf";
    // In turn: no JSON at all, an object cut short, a number where a string is needed, and an
    // array in place of the object.
    for (const char* content : {"", "{", "{\"launcherPort\": 60000}", "[1]"})
    {
        writeFile(file, content);
        LauncherConf conf;
        std::string error;
        EXPECT_FALSE(getLauncherConf(file, "60000", conf, &error)) << content;
        EXPECT_FALSE(error.empty());
    }
    // The key matches in any letter case, an unknown key is ignored, and the keys left out are no
    // error.
    writeFile(file, "{\"LAUNCHERPORT\": \"60042\", \"other\": 1}");
    LauncherConf conf;
    ASSERT_TRUE(getLauncherConf(file, "60000", conf));
    EXPECT_EQ(conf.launcherPort, "60042");
    LauncherConf none;
    // The parent folder does not exist, so the file can be neither read nor created.
    EXPECT_FALSE(getLauncherConf(dir / "missing" / "launcher.conf", "60000", none));
}

TEST(TrayTooltip, ShortensLongInstallLocations)
{
    // A long location keeps its first three characters and its last component, with either kind of
    // separator. The second path has 27 characters and is shortened, while the one of 25 below is
    // shown whole.
    EXPECT_EQ(LauncherService::trayTooltip("C:\\Users\\someone\\AppData\\Local\\Suite"),
              "Launcher Service 2.0 (C:\\...Suite)");
    EXPECT_EQ(LauncherService::trayTooltip("/home/someone/apps/quendrix"),
              "Launcher Service 2.0 (/ho...quendrix)");
    const std::string twentyFive = "/opt/quendrix/launcher/2x";
    ASSERT_EQ(twentyFive.size(), 25u);
    EXPECT_EQ(LauncherService::trayTooltip(twentyFive), "Launcher Service 2.0 (" + twentyFive + ")");
    EXPECT_EQ(LauncherService::trayTooltip(""), "Launcher Service 2.0 ()");
}

class FixedFolders : public platform::KnownFolders
{
public:
    fs::path userDataHome() const override { return "/home/u/.local/share"; }
    fs::path userConfigHome() const override { return "/home/u/.config"; }
    fs::path sharedDataHome() const override { return "/usr/local/share"; }
};

TEST(ServicePathTable, FollowsTheInstallLocationOrTheProgramFolder)
{
    FixedFolders folders;
    // The trailing slash leaves no double slash in the results, and the program folder is ignored
    // while an install location is given.
    ServicePaths p = ServicePaths::compute(folders, "/opt/qkv/", "/usr/bin");
    EXPECT_EQ(p.resourceFolderPath, "/opt/qkv/resources");
    EXPECT_EQ(p.launcherServiceLogFile, "/opt/qkv/resources/logs/launcher-service.log");
    EXPECT_EQ(p.registeredToolInfoJSON, "/opt/qkv/resources/registeredToolInfo.json");
    EXPECT_EQ(p.toolRootWorkspaceFolder, "/opt/qkv/resources/tool_workspace");
    EXPECT_EQ(p.privacyPolicyJSONFile,
              "/home/u/.local/share/Quendrix_Technologies_AG/Launcher-Service/PrivacyPolicy.json");
    EXPECT_EQ(p.kelvoryRegistryPath, "/home/u/.local/share/Quendrix_Technologies_AG/Quendrix-Kelvory");
    EXPECT_EQ(p.kelvoryAllUsersRegistryPath, "/usr/local/share/Quendrix_Technologies_AG/Quendrix-Kelvory");
    EXPECT_EQ(ServicePaths::compute(folders, "", "/opt/bin").launcherPortConf,
              "/opt/bin/resources/launcher.conf");
    // The ".." cancels "b", and the single dot and the surplus slashes vanish.
    EXPECT_EQ(joinClean("/a/./b/", "../c//"), "/a/c");
}

} // namespace
} // namespace launcher
