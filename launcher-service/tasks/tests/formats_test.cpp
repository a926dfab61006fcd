#include "launcher_tasks/catalogue.h"
#include "launcher_tasks/command_packet.h"
#include "launcher_tasks/dotenv.h"
#include "launcher_tasks/download.h"
#include "launcher_tasks/http_client.h"
#include "launcher_tasks/notification.h"
#include "launcher_tasks/url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace launcher_tasks;

TEST(DotEnv, ReadsTheUsualSyntax)
{
    EnvEntries e;
    std::string error;
    ASSERT_TRUE(parseDotEnv(
        "# comment\n\nA=1\nexport B = two words # note\nC=\"q \\\"x\\\"\\nline\"\nD='raw $x \\n'\n"
        "E=\nF=\"multi\nline\"\n",
        e, &error))
        << error;
    const EnvEntries expected = {{"A", "1"},          {"B", "two words"}, {"C", "q \"x\"\nline"},
                                 {"D", "raw $x \\n"}, {"E", ""},          {"F", "multi\nline"}};
    EXPECT_EQ(e, expected);
    for (const char* bad : {"novalue\n", "=x\n", "A=\"open\n", "A=\"x\" trailing\n"})
        EXPECT_FALSE(parseDotEnv(bad, e, &error)) << bad;
}

TEST(DotEnv, WritesOneQuotedLineAndLoadingKeepsSetVariables)
{
    const auto file = std::filesystem::temp_directory_path() / ("env-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(writeDotEnvFile(file, {{"QKV_T1", "a\"b\nc"}}, &error)) << error;
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "QKV_T1=\"a\\\"b\\nc\"\n");
    ASSERT_TRUE(writeDotEnvFile(file, {{"QKV_T1", ""}}, &error));
    std::ifstream in2(file);
    std::string text2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text2, "QKV_T1=\"\"\n");

    ASSERT_TRUE(writeDotEnvFile(file, {{"QKV_T2", "from-file"}, {"QKV_T3", "x\ny"}}, &error));
    ::setenv("QKV_T2", "from-process", 1);
    ::unsetenv("QKV_T3");
    ASSERT_TRUE(loadDotEnvFile(file, &error)) << error;
    EXPECT_STREQ(std::getenv("QKV_T2"), "from-process");
    EXPECT_STREQ(std::getenv("QKV_T3"), "x\ny");
    std::filesystem::remove(file);
    EXPECT_FALSE(loadDotEnvFile(file, &error));
}

TEST(TrustRule, HttpsAndTheDomainAsWritten)
{
    const std::string domain = "quendrix.com";
    struct Case
    {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://quendrix.com/api", true},
        {"https://kelvory.quendrix.com/api/v1/tools/", true},
        {"https://a.b.quendrix.com", true},
        {"http://quendrix.com/api", false},
        {"https://evilquendrix.com/api", false}, // ends with the text but no dot before it
        {"https://quendrix.com:443/api", false}, // the port is part of the host as written
        {"https://quendrix.com.evil.example/", false},
        {"https://evil.example/?quendrix.com", false},
        {"https://user@evil.example/quendrix.com", false},
        {"https://quendrix.com@evil.example/", false},
        {"https://evil.example\\@quendrix.com/", false}, // a browser opens evil.example
        {"https://evil.example\\.quendrix.com/", false},
        {"https://quendrix.com\\x", false},
        {"https://user@quendrix.com/", false},
        {"https://quen drix.com/", false},
        {"https://quendrix.com/%zz", false},
        {"quendrix.com", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrustedUrl(c.url, domain), c.trusted) << c.url;
    EXPECT_TRUE(isTrustedUrl("https://localhost:4443/x", "localhost:4443"));
    EXPECT_EQ(urlForLog("https://user:secret@quendrix.com/a?b"), "https://quendrix.com/a?b");
    EXPECT_EQ(urlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST(Catalogue, WalksWindowsCandidatesInTextOrder)
{
    auto version = [](const char* v, int n, const char* os, const char* url)
    {
        return std::string("\"") + v + "\":{\"version\":\"" + v +
               "\",\"versionNumeric\":" + std::to_string(n) + ",\"downloadUrl\":\"https://quendrix.com/d/" +
               v + "\",\"DownloadURLs\":[{\"os\":\"" + os + "\",\"url\":\"" + url + "\"}]}";
    };
    std::vector<Stagedetails> catalogue;
    std::string error;
    const std::string body = "[{\"featureId\":\"com.qdx.other\",\"name\":\"Other\"},"
                             "{\"featureId\":\"com.qdx.a\",\"name\":\"Tool A\",\"versions\":{" +
                             version("1.9", 109, "Windows", "https://quendrix.com/w/1.9") + "," +
                             version("2.0", 200, "windows", "https://quendrix.com/w/2.0") + "," +
                             version("1.10", 110, "WINDOWS", "https://quendrix.com/w/1.10") + "," +
                             version("3.0", 300, "linux", "https://quendrix.com/l/3.0") + "}}]";
    ASSERT_TRUE(parseCatalogue(body, catalogue, &error)) << error;
    const Stagedetails* a = findCatalogueEntry(catalogue, "com.qdx.a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Tool A");
    EXPECT_EQ(candidateKeys(*a), (std::vector<std::string>{"1.10", "1.9", "2.0"}));
    const LatestDownload latest = pickLatestDownload(*a);
    EXPECT_EQ(latest.highestNumber, 200);
    EXPECT_EQ(latest.latestVersion, "2.0");
    EXPECT_EQ(latest.downloadUrl, "https://quendrix.com/w/2.0");

    // Only Linux downloads: no candidate at all.
    ASSERT_TRUE(parseCatalogue("[{\"featureId\":\"x\",\"versions\":{" + version("1", 1, "Linux", "u") + "}}]",
                               catalogue, &error));
    EXPECT_TRUE(pickLatestDownload(catalogue[0]).latestVersion.empty());
    EXPECT_EQ(findCatalogueEntry(catalogue, "com.qdx.a"), nullptr);
}

TEST(Catalogue, RefusesWhatIsNotAList)
{
    std::vector<Stagedetails> catalogue;
    std::string error;
    const char* bad[] = {
        "<html><body>Please sign in to the hotel Wi-Fi</body></html>",
        "{\"featureId\":\"a\"}",
        "[{\"featureId\":7}]",
        "[{\"featureId\":\"a\",\"versions\":{\"1\":{\"versionNumeric\":\"100\"}}}]",
        "[{\"featureId\":\"a\",\"versions\":{\"1\":{\"versionNumeric\":1.5}}}]",
        "[{\"featureId\":\"a\",\"versions\":{\"1\":{\"DownloadURLs\":{}}}}]",
        "",
    };
    for (const char* body : bad)
    {
        EXPECT_FALSE(parseCatalogue(body, catalogue, &error)) << body;
        EXPECT_FALSE(error.empty());
    }
    // Keys match without regard to case.
    ASSERT_TRUE(parseCatalogue("[{\"FEATUREID\":\"a\",\"Name\":\"N\"}]", catalogue, &error));
    EXPECT_EQ(catalogue.at(0).featureId, "a");
}

TEST(CommandPacket, TokensToolTokensAndArgumentText)
{
    EXPECT_EQ(splitPacket("checkUpdate  a"), (std::vector<std::string>{"checkUpdate", "", "a"}));
    EXPECT_EQ(splitPacket(""), (std::vector<std::string>{""}));

    struct Case
    {
        const char* token;
        const char* id;
        const char* version;
    };
    const Case tokens[] = {
        {"com.qdx.a", "com.qdx.a", ""},
        {"com.qdx.a:1.2", "com.qdx.a", "1.2"},
        {"com.qdx.a.feature.feature.jar:2.0", "com.qdx.a", "2.0"},
        {"com.qdx.a:2.0:extra", "com.qdx.a", "2.0"},
        {"com.qdx.a.feature.feature.jar", "com.qdx.a", ""},
    };
    for (const Case& c : tokens)
    {
        const ToolToken t = parseToolToken(c.token);
        EXPECT_EQ(t.featureId, c.id) << c.token;
        EXPECT_EQ(t.version, c.version) << c.token;
    }
    EXPECT_EQ(startToolArgumentText(splitPacket("doStartTool com.qdx.a:1.2 -f in.txt")), "  -f in.txt");
    EXPECT_EQ(startToolArgumentText(splitPacket("doStartTool com.qdx.a")), " ");
    // Text that contains the tool token or the command word stays whole.
    EXPECT_EQ(startToolArgumentText(splitPacket("doStartTool a a.txt doStartTool")), "  a.txt doStartTool");
}

TEST(DownloadNames, ServerNamesAreReducedToASafeLastComponent)
{
    struct Case
    {
        const char* given;
        const char* safe;
    };
    const Case cases[] = {
        {"setup.exe", "setup.exe"},
        {"../../.profile", ".profile"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\x.exe", "x.exe"},
        {"..", ""},
        {"dir/", ""},
        {"a\nb", ""},
        {"", ""},
        {"trail. ", "trail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.given), c.safe) << c.given;
    EXPECT_EQ(contentDispositionFileName("attachment; filename=\"Tool Setup.exe\""), "Tool Setup.exe");
    EXPECT_EQ(contentDispositionFileName("attachment; filename=a.exe; filename*=UTF-8''b%20c.exe"),
              "b c.exe");
    EXPECT_EQ(contentDispositionFileName("inline"), "");

    EXPECT_EQ(withNoRedirect("https://h/x.exe"), "https://h/x.exe?noredirect");
    EXPECT_EQ(withNoRedirect("https://h/x.exe?a=1"), "https://h/x.exe?a=1&noredirect");
    EXPECT_EQ(signatureUrl("https://h/x.exe?noredirect"), "https://h/x.exe.sig?noredirect");
    EXPECT_EQ(signatureUrl("https://h/x.exe"), "https://h/x.exe.sig");
}

TEST(NotificationReply, ARefusedReplyLeavesNothingSetEvenWhenItsFirstFieldRead)
{
    struct Case
    {
        const char* text;
        bool accepted;
        bool available;
        const char* message;
    };
    const Case cases[] = {
        {R"({"available": true, "message": "New version"})", true, true, "New version"},
        {R"({"Available": false, "MESSAGE": ""})", true, false, ""},
        {R"({"available": true, "message": 1})", false, false, ""},
        {R"({"available": true})", true, true, ""},
        {R"({"available": "yes", "message": "m"})", false, false, ""},
        {R"([true, "m"])", false, false, ""},
        {"not json", false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        bool available = !c.available;
        std::string message = "stale";
        EXPECT_EQ(launcher_tasks::parseNotificationReply(c.text, available, message), c.accepted);
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(message, c.message);
    }
}
