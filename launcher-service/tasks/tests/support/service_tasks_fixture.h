/*
 * Gives each test its own HTTPS server, temporary home and signing key, and helpers to run the
 * service and read what it left behind. A test usually sets replies on server_, calls run, then
 * checks the exit code, the recorded desktop lines and the requests seen. The certificates are
 * made once per suite and shared, as they hold for the loopback names whatever the port. The
 * addresses in env come from the running server, so SetUp must have created it first.
 */
#pragma once
// The fixture of the black-box runs of qkv-launcher-service's one-shot tasks:
// the real program as a second instance, the recording desktop, the suite's
// servers over HTTPS on loopback with a CA made for the run.
#include "support/fake_suite_server.h"
#include "support/service_run.h"
#include "support/test_pki.h"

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

namespace launcher_tasks::test_support
{

namespace fs = std::filesystem;
using nlohmann::json;

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Builds one member of a catalogue's "versions" object without outer braces, so several can be
// joined with commas. The two URLs differ only in the "?explicit" at the end of the first, which
// lets a test tell which one was requested. Nothing is escaped, so the arguments must be plain
// text without quotes or backslashes.
inline std::string versionEntry(const std::string& key, int numeric, const std::string& windowsUrl,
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
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        pkiDir_ = fs::temp_directory_path() / ("ltasks-pki-" + std::to_string(::getpid()));
        pki_ = makeTestPki(pkiDir_);
    }
    static void TearDownTestSuite() { fs::remove_all(pkiDir_); }

    void SetUp() override
    {
        server_ = std::make_unique<FakeSuiteServer>(pki_);
        home_ = std::make_unique<TaskHome>();
        // The key must be in the trust folder before the first run. signer_ is a member, so each
        // test has a new key, and signatures made in another test do not match it.
        signer_.writePublicKey(home_->trustFolder(), "suite");
    }

    // Points the service's addresses at the local server and its CA bundle at the test CA, without
    // which the server's certificate would not verify.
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
        // Values in extra win over those of env(), so a test can break or redirect a single
        // setting.
        auto e = env();
        for (const auto& [k, v] : extra)
            e[k] = v;
        ServiceRun r(*home_, args, e);
        // Waiting first makes sure the output files are complete. The default limit applies, so a
        // run that hangs is killed after 20 seconds.
        const int code = r.wait();
        return {code, r.out(), r.err()};
    }

    std::vector<json> toasts() const { return lines("toasts.jsonl"); }
    // Parses each recorded line by itself. A file that was never written gives an empty list,
    // while a line that is not JSON throws and fails the test.
    std::vector<json> lines(const std::string& file) const
    {
        std::vector<json> out;
        for (const auto& l : home_->recorded(file))
            out.push_back(json::parse(l));
        return out;
    }
    // Builds the whole record expected for a toast, so a test can compare it with an entry of
    // toasts() in one step.
    static json toast(const std::string& title, const std::string& message, json buttons = json::array())
    {
        return {{"appId", "Quendrix.Kelvory.Launcher.Service"},
                {"title", title},
                {"message", message},
                {"buttons", buttons}};
    }

    // Lists a tool without versions before the one under test, so the service has to find its
    // entry by id and cannot just take the first. The versions argument is one or more results of
    // versionEntry, joined with commas. A later call replaces the catalogue.
    void serveCatalogue(const std::string& versions, const std::string& id = "com.qdx.a")
    {
        server_->answer("GET", "/api/v1/tools/", 200,
                        "[{\"featureId\":\"com.qdx.z\",\"name\":\"Z\",\"versions\":{}},{\"featureId\":\"" +
                            id + "\",\"name\":\"Radar Tool\",\"versions\":{" + versions + "}}]");
    }

    // A shell installer signed by the trusted key; it leaves a marker when it runs.
    std::string installer(int exitCode) const
    {
        // The marker is written before the exit, so installerRan() is true for a failing installer
        // too. It lies in the test's home and disappears with it.
        return "#!/bin/sh\necho ran > \"" + (home_->root() / "installer-ran").string() + "\"\nexit " +
               std::to_string(exitCode) + "\n";
    }
    bool installerRan() const { return fs::exists(home_->root() / "installer-ran"); }

    // Inline lets the header define these statics itself, with one instance even if several
    // sources include it.
    inline static fs::path pkiDir_;
    inline static TestPki pki_;
    std::unique_ptr<FakeSuiteServer> server_;
    std::unique_ptr<TaskHome> home_;
    SigningKey signer_;
};

} // namespace launcher_tasks::test_support
