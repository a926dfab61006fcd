#pragma once
// The suite's servers (catalogue, notifications, sign-on, downloads) as one
// HTTPS server on loopback, with answers the test sets and a record of the
// requests it got.
#include "test_pki.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launcher_tasks::test_support
{

struct SeenRequest
{
    std::string method;
    std::string path; // without the query
    std::map<std::string, std::string> params;
    std::string authorization;
    std::string userAgent;
    std::string range;
    std::string body;
};

struct FileOptions
{
    bool requireBearer = false; // 401 without "Authorization: Bearer <token>"
    std::string bearer;         // the token expected
    std::size_t cutAfter = 0;   // end the connection after this many body bytes (0: never)
    std::string disposition;    // Content-Disposition value, empty for none
};

class FakeSuiteServer
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit FakeSuiteServer(const TestPki& pki);
    ~FakeSuiteServer();

    int port() const { return port_; }
    // "localhost:<port>": the trusted domain and the host of every URL.
    std::string authority() const { return "localhost:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return "https://" + authority() + path; }

    void on(const std::string& method, const std::string& path, Handler handler);
    void answer(const std::string& method, const std::string& path, int status, const std::string& body,
                const std::string& type = "application/json");
    // Serves content with byte ranges; changing it later takes effect at once.
    void serveFile(const std::string& path, const std::string& content, FileOptions options = {});

    std::vector<SeenRequest> requests() const;
    std::vector<SeenRequest> requestsFor(const std::string& path) const;

private:
    void dispatch(const httplib::Request& req, httplib::Response& res);

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::vector<SeenRequest> seen_;
};

} // namespace launcher_tasks::test_support
