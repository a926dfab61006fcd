// Sign-on before a download (fixed callback port 45210): the program opens the authorization page, the
// test plays the browser and calls the callback on port 45210.
#include "support/fake_suite_server.h"
#include "support/service_run.h"
#include "support/test_pki.h"

#include "launcher_tasks/pkce.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace launcher_tasks;
using namespace launcher_tasks::test_support;

namespace
{

// An empty part is found at position 0 and so counts as contained.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Works out the S256 challenge of PKCE: the SHA-256 of the verifier in URL-safe base64 without
// padding. The 32 bytes of the digest become 43 characters.
std::string challengeOf(const std::string& verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64UrlNoPadding(digest, sizeof digest);
}

// Plays every outside party of a sign-on: catalogue, authorization page, token endpoint and
// download server on one fake server, and the browser through openedAuthorizationUrl and callBack.
// A test starts the program, waits for the opened page, calls back with its state, and only then
// waits for the end of the process.
class SignOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pkiDir_ = fs::temp_directory_path() / ("ltasks-signon-" + std::to_string(::getpid()));
        pki_ = makeTestPki(pkiDir_);
        server_ = std::make_unique<FakeSuiteServer>(pki_);
        home_ = std::make_unique<TaskHome>();
        // The installer is signed with this key, so the public half must lie in the trust folder
        // of each home before a run.
        signer_.writePublicKey(home_->trustFolder(), "suite");
        // Set first, because the catalogue text below has the URL built into it.
        url_ = server_->url("/dl/setup.sh");
        server_->answer("GET", "/api/v1/tools/", 200,
                        "[{\"featureId\":\"com.qdx.a\",\"name\":\"Radar "
                        "Tool\",\"versions\":{\"2.0\":{\"version\":\"2.0\","
                        "\"versionNumeric\":200,\"DownloadURLs\":[{\"os\":\"windows\",\"url\":\"" +
                            url_ + "\"}]}}}]");
        server_->answer("GET", "/as/authorization.oauth2", 200, "<html>sign in</html>", "text/html");
        // Running the installer leaves a file behind, which is how installerRan can tell.
        installer_ = "#!/bin/sh\necho ran > \"" + (home_->root() / "installer-ran").string() + "\"\n";
        // The installer and its signature both ask for the token, so neither can be fetched before
        // the sign-on has succeeded.
        FileOptions guarded;
        guarded.requireBearer = true;
        guarded.bearer = "token-123";
        server_->serveFile("/dl/setup.sh", installer_, guarded);
        server_->serveFile("/dl/setup.sh.sig", signer_.sign(installer_), guarded);
        // The token endpoint checks the PKCE pair against the authorization request.
        server_->on("POST", "/as/token.oauth2",
                    [this](const httplib::Request& req, httplib::Response& res)
                    {
                        // The newest authorization request counts, as the server keeps those of
                        // earlier runs too. The check for an empty list comes first, so back() is
                        // never called on one.
                        const auto auth = server_->requestsFor("/as/authorization.oauth2");
                        const bool pairOk = !auth.empty() &&
                                            req.get_param_value("code_verifier").size() == 43 &&
                                            challengeOf(req.get_param_value("code_verifier")) ==
                                                auth.back().params.at("code_challenge");
                        // A token is given only if no other reply is set and the code, the grant
                        // type, the client and the PKCE pair are all right.
                        if (tokenReply_.empty() && pairOk && req.get_param_value("code") == "the-code" &&
                            req.get_param_value("grant_type") == "authorization_code" &&
                            req.get_param_value("client_id") == "kelvory")
                        {
                            res.set_content("{\"access_token\":\"token-123\",\"token_type\":\"Bearer\"}",
                                            "application/json");
                            return;
                        }
                        // A preset reply also goes out with status 400, whatever its body says.
                        res.status = 400;
                        res.set_content(tokenReply_.empty() ? "{\"error\":\"invalid_grant\"}" : tokenReply_,
                                        "application/json");
                    });
    }
    void TearDown() override { fs::remove_all(pkiDir_); }

    // Points the program at the fake server for every address it uses. The CA bundle makes it
    // accept the test certificate, and the trusted domain includes the port.
    std::map<std::string, std::string> env() const
    {
        return {{"QKV_TRUSTED_DOMAIN", server_->authority()},
                {"QKV_CATALOGUE_URL", server_->url("/api/v1/tools/")},
                {"QKV_NOTIFICATION_URL", server_->url("")},
                {"QKV_SIGNON_URL", server_->url("")},
                {"QKV_ARTIFACT_HOST", "artifacts.localhost"},
                {"QKV_CA_BUNDLE", pki_.caCert.string()}};
    }

    // Waits for the authorization page that the program opened in the "browser".
    std::string openedAuthorizationUrl()
    {
        // Tries 1000 times at 10 ms, so for about 10 seconds, and then returns an empty text,
        // which the callers check before going on.
        for (int i = 0; i < 1000; ++i)
        {
            for (const auto& line : home_->recorded("opened.jsonl"))
            {
                const std::string target = json::parse(line)["target"];
                if (contains(target, "/as/authorization.oauth2?"))
                    return target;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // Calls the callback as the browser would after the redirect.
    std::string callBack(const std::string& query)
    {
        // The timeouts keep a program that does not answer from hanging the test. In that case the
        // text "no answer" fails the comparison and shows up in its message.
        httplib::Client c("127.0.0.1", 45210);
        c.set_connection_timeout(5);
        c.set_read_timeout(10);
        auto res = c.Get(("/quendrix-kelvory/oidc/callback" + query).c_str());
        return res ? res->body : "no answer";
    }

    bool installerRan() const { return fs::exists(home_->root() / "installer-ran"); }

    fs::path pkiDir_;
    TestPki pki_;
    std::unique_ptr<FakeSuiteServer> server_;
    std::unique_ptr<TaskHome> home_;
    SigningKey signer_;
    // An empty tokenReply_ lets the token endpoint judge the request itself. Any other text is
    // sent as a refusal.
    std::string url_, installer_, tokenReply_;
};

// Takes everything after "&state=", which is 7 characters long, up to the end of the URL. This
// works only while state is the last parameter: from "...=S256&state=abc" it returns "abc".
std::string stateOf(const std::string& url)
{
    const auto at = url.find("&state=");
    return at == std::string::npos ? "" : url.substr(at + 7);
}

TEST_F(SignOn, CodeAndStateGiveATokenThatFetchesTheInstaller)
{
    // The program runs alongside the test from here on. It needs the callback below to finish, so
    // waiting for it earlier would block.
    ServiceRun run(*home_, {"-kelvory.service", "downloadTool com.qdx.a"}, env());
    const std::string auth = openedAuthorizationUrl();
    ASSERT_FALSE(auth.empty()) << run.out() << run.err();
    // Fixes everything up to the challenge, which is not known in advance. The redirect address is
    // percent-encoded because it is itself a parameter value.
    const std::string prefix =
        server_->url("/as/authorization.oauth2") +
        "?client_id=kelvory&redirect_uri=http%3A%2F%2Flocalhost%3A45210%2Fquendrix-kelvory%2Foidc%2Fcallback"
        "&response_type=code&scope=openid%20profile%20email&code_challenge=";
    EXPECT_EQ(auth.rfind(prefix, 0), 0u) << auth;
    EXPECT_TRUE(contains(auth, "&code_challenge_method=S256&state="));
    const std::string state = stateOf(auth);
    EXPECT_EQ(callBack("?code=the-code&state=" + state),
              "Success: Log in successfull. Download of your tool started. Close this tab and continue\n");
    // Waiting comes before the checks below, so that the download and the installer's run are over
    // by then.
    EXPECT_EQ(run.wait(), 0) << run.err();
    EXPECT_TRUE(installerRan());
    // The service asked the authorization URL once itself, and downloaded with ?noredirect and the token.
    EXPECT_EQ(server_->requestsFor("/as/authorization.oauth2").size(), 1u);
    const auto downloads = server_->requestsFor("/dl/setup.sh");
    ASSERT_FALSE(downloads.empty());
    // Only the last request has to carry the token; the test allows others before it.
    EXPECT_EQ(downloads.back().authorization, "Bearer token-123");
    EXPECT_TRUE(downloads.back().params.count("noredirect"));
    // Secrets never reach the log.
    const std::string log = home_->log();
    EXPECT_TRUE(contains(log, "Log in successfull."));
    // The code and the state are looked for only in the places where a value would stand, after an
    // equals sign or before a closing quote. The token must not appear anywhere, which the line
    // after the loop checks.
    for (const std::string& secret : {std::string("token-123"), std::string("the-code"), state})
        EXPECT_FALSE(contains(log, "=" + secret) || contains(log, " " + secret + "\"")) << secret;
    EXPECT_FALSE(contains(log, "token-123"));
}

// Each row spoils one step of the callback and checks the page shown to the browser, the log line,
// and that the installer was neither fetched nor run.
TEST_F(SignOn, BadCallbacksEndTheProcessWithoutRunningAnything)
{
    struct Case
    {
        const char* name;
        // A query that ends in "state=" gets the real state of the run added. The forged one is
        // sent as it stands.
        std::string query;
        std::string tokenReply;
        std::string answer, logLine;
    };
    // Apart from the forged row, the state is right, so it cannot be what causes the failure. A
    // missing and an empty code are treated alike, and the last two rows get as far as the token
    // request.
    const Case cases[] = {
        {"no code", "?state=", "", "Error: could not find 'code' URL parameter\n",
         "Url Param 'code' is missing"},
        {"empty code", "?code=&state=", "", "Error: could not find 'code' URL parameter\n",
         "Url Param 'code' is missing"},
        {"wrong state", "?code=the-code&state=forged", "", "Error: invalid 'state' URL parameter\n",
         "Url Param 'state' does not match the sign-on request"},
        {"token reply not JSON", "?code=the-code&state=", "<html>portal</html>",
         "Error: Failed to retrieve access token. Try again\n", "Unable to unmarshal token response"},
        {"token refused", "?code=the-code&state=", "{\"error\":\"invalid_grant\"}",
         "Error: Failed to retrieve access token. Try again\n", "Failed to retrieve access token"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        home_ = std::make_unique<TaskHome>();
        // The new home has an empty trust folder, so the key written in SetUp has to be written
        // again.
        signer_.writePublicKey(home_->trustFolder(), "suite");
        // Must be set before the run starts, as the token endpoint picks it up during the run.
        tokenReply_ = c.tokenReply;
        ServiceRun run(*home_, {"-kelvory.service", "downloadTool com.qdx.a"}, env());
        const std::string auth = openedAuthorizationUrl();
        ASSERT_FALSE(auth.empty()) << run.out() << run.err();
        std::string query = c.query;
        // The length test comes first because size() - 7 would wrap around for a shorter query.
        // "?code=&state=" ends in "&state=" and is completed here, while "?state=" starts with a
        // question mark and needs the branch below.
        if (query.size() >= 7 && query.compare(query.size() - 7, 7, "&state=") == 0)
            query += stateOf(auth);
        else if (query == "?state=")
            query += stateOf(auth);
        EXPECT_EQ(callBack(query), c.answer);
        // A failed sign-on still ends with 0, so the log and the page are what tell the failures
        // apart.
        EXPECT_EQ(run.wait(), 0);
        EXPECT_TRUE(contains(home_->log(), c.logLine)) << home_->log();
        EXPECT_FALSE(installerRan());
        // The server is shared by all rows, so this also covers every row before the current one.
        EXPECT_TRUE(server_->requestsFor("/dl/setup.sh").empty());
    }
}

// Holds the fixed callback port itself, so the program cannot open its listener and has to give up
// the download.
TEST_F(SignOn, BusyCallbackPortEndsTheDownload)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Connections from earlier tests may linger on the port for a while after closing. This option
    // lets the bind succeed despite them.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(45210);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Has to stop the test on failure, since without the port held the program would listen
    // normally and wait for a callback that never comes.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(fd, 1);
    ServiceRun run(*home_, {"-kelvory.service", "downloadTool com.qdx.a"}, env());
    // The run ends by itself without any callback being made.
    EXPECT_EQ(run.wait(), 0);
    ::close(fd);
    EXPECT_TRUE(contains(home_->log(), "Can't listen to port: :45210")) << home_->log();
    EXPECT_FALSE(installerRan());
}

} // namespace
