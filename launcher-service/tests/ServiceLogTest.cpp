#include "TempDir.h"

#include "launcher/WaitGroup.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/log/UrlRedaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace launcher
{
namespace
{

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// 2024-03-05T13:07:09Z
const std::chrono::system_clock::time_point kTime = std::chrono::system_clock::from_time_t(1709644029);

std::vector<std::string> lines(const fs::path& file)
{
    std::vector<std::string> out;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct LogFixture : ::testing::Test
{
    TempDir dir;
    WaitGroup wg;
    ServiceLog log{dir / "logs", "2.1.0", &wg};
    void SetUp() override
    {
        fs::create_directories(dir.path());
        log.setClock([] { return kTime; });
    }
};

TEST_F(LogFixture, LineHasFixedKeysInOrderAndEscapesHtml)
{
    log.addLogInfo("tag <b> & \"quote\"", LogInfo);
    auto all = lines(log.file());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0],
              "{\"launcher-service-version\":\"2.1.0\",\"level\":\"info\","
              "\"msg\":\"tag \\u003cb\\u003e \\u0026 \\\"quote\\\"\",\"time\":\"2024-03-05T13:07:09Z\"}");
    EXPECT_EQ(readFile(log.file()).back(), '\n');
}

TEST_F(LogFixture, LevelsMapToTextsAndDropBelowInfo)
{
    const std::vector<std::pair<int, const char*>> written = {
        {0, "info"}, {3, "warning"}, {4, "error"}, {7, "info"}, {-1, "info"}};
    for (const auto& [level, text] : written)
        log.addLogInfo(text, level);
    log.addLogInfo("debug", LogDebug);
    log.addLogInfo("trace", LogTrace);
    auto all = lines(log.file());
    ASSERT_EQ(all.size(), written.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(all[i])["level"], written[i].second) << all[i];
}

TEST_F(LogFixture, FatalLineIsWrittenBeforeTheProcessEnds)
{
    bool ended = false;
    log.setFatalHandler(
        [&]
        {
            ended = true;
            EXPECT_EQ(lines(log.file()).size(), 1u);
        });
    log.addLogInfo("Unable to get launcher service port number", LogFatal);
    EXPECT_TRUE(ended);
    EXPECT_EQ(nlohmann::json::parse(lines(log.file()).at(0))["level"], "fatal");
}

TEST(LogOpenFailure, CostsTheLineNotTheProcess)
{
    TempDir dir;
    writeFile(dir / "logs", "a file where the log folder should be");
    ServiceLog log(dir / "logs", "");
    int ended = 0;
    log.setFatalHandler([&] { ++ended; });
    ::testing::internal::CaptureStderr();
    log.addLogInfo("anything", LogInfo);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ended, 0);
    std::istringstream lines(err);
    std::string reason, line;
    ASSERT_TRUE(std::getline(lines, reason) && std::getline(lines, line)) << err;
    EXPECT_EQ(nlohmann::json::parse(reason)["level"], "error");
    EXPECT_NE(nlohmann::json::parse(reason)["msg"].get<std::string>().find("launcher-service.log"),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(line)["msg"], "anything");
}

TEST_F(LogFixture, RotatesAtTheLimitAndNotBelowIt)
{
    fs::create_directories(log.folder());
    const fs::path rotated = log.folder() / "launcher-service.log.20240305130709.log";

    writeFile(log.file(), std::string(ServiceLog::kMaxLogFileSize - 1, 'x'));
    log.addLogInfo("below", LogInfo);
    EXPECT_FALSE(fs::exists(rotated));

    writeFile(log.file(), std::string(ServiceLog::kMaxLogFileSize, 'x'));
    log.addLogInfo("at limit", LogInfo);
    wg.wait();
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_EQ(fs::file_size(rotated), static_cast<uintmax_t>(ServiceLog::kMaxLogFileSize));
    auto current = lines(log.file());
    ASSERT_EQ(current.size(), 1u);
    EXPECT_NE(current[0].find("at limit"), std::string::npos);
}

TEST_F(LogFixture, RotationNeverReplacesAnEarlierRotatedFile)
{
    fs::create_directories(log.folder());
    const fs::path rotated = log.folder() / "launcher-service.log.20240305130709.log";
    writeFile(rotated, "earlier");
    writeFile(log.file(), std::string(ServiceLog::kMaxLogFileSize, 'x'));
    log.addLogInfo("same second", LogInfo);
    wg.wait();
    EXPECT_EQ(readFile(rotated), "earlier");
    EXPECT_GT(fs::file_size(log.file()), static_cast<uintmax_t>(ServiceLog::kMaxLogFileSize));
}

TEST_F(LogFixture, RotationRemovesTheOldestRotatedFileWhenMoreThanFiveEntries)
{
    fs::create_directories(log.folder());
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(10);
    for (int i = 0; i < 5; ++i)
    {
        fs::path f = log.folder() / ("launcher-service.log.2024010100000" + std::to_string(i) + ".log");
        writeFile(f, "old");
        fs::last_write_time(f, base + std::chrono::minutes(i));
    }
    writeFile(log.file(), std::string(ServiceLog::kMaxLogFileSize, 'x'));
    log.setClock([] { return std::chrono::system_clock::now(); });
    log.addLogInfo("rotate", LogInfo);
    wg.wait();

    EXPECT_FALSE(fs::exists(log.folder() / "launcher-service.log.20240101000000.log"));
    EXPECT_TRUE(fs::exists(log.folder() / "launcher-service.log.20240101000001.log"));
    size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(log.folder()))
        ++count;
    EXPECT_EQ(count, 6u); // current file, the new rotated one and four old ones
}

TEST(LogCleanUp, CountsEveryEntryButDeletesOnlyRegularFiles)
{
    TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::create_directories(dir / "a-folder");
    fs::last_write_time(dir / "a-folder", old - std::chrono::hours(5));
    writeFile(dir / "target", "t");
    fs::create_symlink(dir / "target", dir / "b-link");
    fs::last_write_time(dir / "target", old);
    for (int i = 0; i < 3; ++i)
    {
        writeFile(dir / ("f" + std::to_string(i)), "x");
        fs::last_write_time(dir / ("f" + std::to_string(i)), old + std::chrono::minutes(1));
    }
    // Six entries: the folder and the link are counted; "target" is the
    // oldest regular file, the folder is older but never deleted.
    ServiceLog::cleanUpOldLogFiles(dir.path(), now);
    EXPECT_TRUE(fs::exists(dir / "a-folder"));
    EXPECT_FALSE(fs::exists(dir / "target"));
    EXPECT_TRUE(fs::is_symlink(dir / "b-link"));

    // Five entries now: nothing more goes.
    ServiceLog::cleanUpOldLogFiles(dir.path(), now);
    EXPECT_TRUE(fs::exists(dir / "f0"));
}

TEST(LogRedaction, UrlsLoseTheirUserInformation)
{
    const std::pair<const char*, const char*> cases[] = {
        {"-kelvory.service", "-kelvory.service"},
        {"https://user:secret@host.test/a?b", "https://host.test/a?b"},
        {"checkUpdate https://u:p@a.test https://b.test/x@y",
         "checkUpdate https://a.test https://b.test/x@y"},
        {"x=https://name@host.test:8443", "x=https://host.test:8443"},
        {"https://a@b:c@host.test/", "https://host.test/"},
        {"https://host.test/?mail=a@b", "https://host.test/?mail=a@b"},
        {"mail a@b.test and ftp://k@f.test", "mail a@b.test and ftp://f.test"},
        {"https://@host.test", "https://host.test"},
        {"https://user:Sec/ret@h/", "https://h/"},
        {"https://user:Se?c#ret@h/ next", "https://h/ next"},
        {"https://host.test:8443/x@y", "https://host.test:8443/x@y"},
        {"://@", "://"},
        // Read as lenient parsers read them: blanks in the password, any
        // slashes after the scheme, a password without a host.
        {"https://user:Sec ret7@h.example/", "https://h.example/"},
        {"checkUpdate https:/\\user:Secret8@h.example/ x", "checkUpdate https:/\\h.example/ x"},
        {"https:\\\\u:p@h.example", "https:\\\\h.example"},
        {"https://user:Sec", "https://"},
        {"C:\\tools\\a.json", "C:\\tools\\a.json"},
        // No slash after a special scheme, and a reference without scheme.
        {"https:user:pw@h/", "https:h/"},
        {"checkUpdate HTTP:u:Secret9@h.example/x", "checkUpdate HTTP:h.example/x"},
        {"//user:pw@h/", "//h/"},
        {"x=//u:p@h.example/a?b=c@d", "x=//h.example/a?b=c@d"},
        {"\\\\u:p@h.example\\x", "\\\\h.example\\x"},
        {"mailto:a@b.test", "mailto:a@b.test"},
        {"/usr//lib/a@b", "/usr//lib/a@b"},
        {"\\\\server\\share\\file", "\\\\server\\share\\file"},
        {"https:8443", "https:8443"},
    };
    for (const auto& [text, logged] : cases)
    {
        EXPECT_EQ(withoutUrlUserInfo(text), logged) << text;
    }
}

TEST(LogTimes, FormatsOfTheServiceTimes)
{
    setenv("TZ", "UTC", 1);
    tzset();
    auto t = kTime + std::chrono::milliseconds(42);
    EXPECT_EQ(utcTimeMillis(t), "2024-03-05 13:07:09.042");
    EXPECT_EQ(localTimeMillis(t), "2024-03-05 13:07:09.042");
    EXPECT_EQ(utcRfc3339Seconds(t), "2024-03-05T13:07:09Z");
    EXPECT_EQ(localRfc3339Nano(t), "2024-03-05T13:07:09.042Z");
    EXPECT_EQ(localRfc3339Nano(kTime), "2024-03-05T13:07:09Z");
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(localRfc3339Nano(t + std::chrono::nanoseconds(153)), "2024-03-05T14:07:09.042000153+01:00");
    unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace launcher
