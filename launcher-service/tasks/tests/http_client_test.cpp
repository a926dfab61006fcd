#include "launcher_tasks/http_client.h"
#include "support/fake_suite_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace launcher_tasks;

namespace
{

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HttpsClient : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir_ = fs::temp_directory_path() / ("https-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        pki_ = test_support::makeTestPki(dir_ / "pki");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override
    {
        server_ = std::make_unique<test_support::FakeSuiteServer>(pki_);
        downloads_ = dir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(downloads_);
        HttpLimits limits;
        limits.caBundle = pki_.caCert.string();
        limits.maxReplyBytes = 1024;
        limits.requestTimeout = std::chrono::seconds(10);
        client_ = std::make_unique<HttpClient>(limits);
    }

    static fs::path dir_;
    static test_support::TestPki pki_;
    std::unique_ptr<test_support::FakeSuiteServer> server_;
    std::unique_ptr<HttpClient> client_;
    fs::path downloads_;
};

fs::path HttpsClient::dir_;
test_support::TestPki HttpsClient::pki_;

TEST_F(HttpsClient, GetsRepliesAndCapsHugeOnes)
{
    server_->answer("GET", "/small", 200, "[1,2]");
    server_->answer("GET", "/huge", 200, std::string(4096, 'x'));
    server_->answer("GET", "/missing", 404, "<html>no</html>", "text/html");
    HttpResponse reply;
    std::string error;
    ASSERT_TRUE(client_->get(server_->url("/small"), {"User-Agent: probe/1"}, reply, &error)) << error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "[1,2]");
    EXPECT_EQ(server_->requestsFor("/small").at(0).userAgent, "probe/1");

    EXPECT_FALSE(client_->get(server_->url("/huge"), {}, reply, &error));
    EXPECT_NE(error.find("larger"), std::string::npos);

    ASSERT_TRUE(client_->get(server_->url("/missing"), {}, reply, &error));
    EXPECT_EQ(reply.status, 404);

    // A server whose certificate no trusted CA signed is refused.
    HttpClient strict(HttpLimits{});
    EXPECT_FALSE(strict.get(server_->url("/small"), {}, reply, &error));
}

TEST_F(HttpsClient, ADownloadLargerThanTheLimitIsCutOff)
{
    HttpLimits limits = client_->limits();
    limits.maxDownloadBytes = 10000;
    const HttpClient capped(limits);
    server_->serveFile("/tools/big.bin", std::string(50000, 'b'));
    const DownloadResult r = capped.download(server_->url("/tools/big.bin"), {}, downloads_, {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
    EXPECT_LE(fs::file_size(r.file), 10000u);
    EXPECT_FALSE(fs::exists(downloads_ / "big.bin"));
}

TEST_F(HttpsClient, ResumesADownloadAfterACut)
{
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>('a' + i % 26);
    test_support::FileOptions cut;
    cut.cutAfter = 7000;
    server_->serveFile("/tools/setup.bin", content, cut);

    std::int64_t lastReceived = 0, lastExpected = 0;
    auto progress = [&](std::int64_t got, std::int64_t all)
    {
        lastReceived = got;
        lastExpected = all;
    };
    DownloadResult first = client_->download(server_->url("/tools/setup.bin"), {}, downloads_, progress);
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.file, downloads_ / "setup.bin.part");
    const auto partial = fs::file_size(first.file);
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, content.size());

    server_->serveFile("/tools/setup.bin", content);
    DownloadResult second = client_->download(server_->url("/tools/setup.bin"), {}, downloads_, progress);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.status, 206);
    EXPECT_EQ(second.file, downloads_ / "setup.bin");
    EXPECT_TRUE(readFile(second.file) == content);
    EXPECT_EQ(server_->requestsFor("/tools/setup.bin").back().range,
              "bytes=" + std::to_string(partial) + "-");
    // Progress counts the resumed bytes as well.
    EXPECT_EQ(lastExpected, static_cast<std::int64_t>(content.size()));
    EXPECT_LE(lastReceived, lastExpected);
    EXPECT_FALSE(fs::exists(downloads_ / "setup.bin.part"));
}

TEST_F(HttpsClient, ErrorRepliesAreNotStoredAndServerNamesStayInTheFolder)
{
    test_support::FileOptions guarded;
    guarded.requireBearer = true;
    guarded.bearer = "tok";
    guarded.disposition = "attachment; filename=\"../../escape.sh\"";
    server_->serveFile("/dl/x.bin", "payload", guarded);

    DownloadResult refused = client_->download(server_->url("/dl/x.bin"), {}, downloads_, {});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(fs::exists(downloads_ / "x.bin.part"));

    DownloadResult ok =
        client_->download(server_->url("/dl/x.bin"), {"Authorization: Bearer tok"}, downloads_, {});
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.file, downloads_ / "escape.sh");
    EXPECT_EQ(readFile(ok.file), "payload");
    EXPECT_FALSE(fs::exists(downloads_.parent_path().parent_path() / "escape.sh"));
}

} // namespace
