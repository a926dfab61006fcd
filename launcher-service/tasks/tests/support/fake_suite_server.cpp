/*
 * Runs an HTTPS server on a free loopback port in a thread of its own and answers from a table of
 * handlers that the test fills in. GET and POST requests go through dispatch, which records the
 * request, looks for a handler under its method and path, and calls it or replies 404. The table
 * and the record are shared by the test's thread and the server's threads, so one mutex guards
 * both. Handlers can be set or replaced while the server runs.
 */
#include "fake_suite_server.h"

#include <chrono>
#include <stdexcept>

namespace launcher_tasks::test_support
{

FakeSuiteServer::FakeSuiteServer(const TestPki& pki) : server_(pki.serverCert.c_str(), pki.serverKey.c_str())
{
    if (!server_.is_valid())
        throw std::runtime_error("test HTTPS server cannot load its certificate");
    // The same lambda serves both methods with a pattern that matches all paths, so the library
    // does no routing and dispatch sees requests for unknown paths too.
    auto d = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server_.Get(".*", d);
    server_.Post(".*", d);
    // Binding comes before the thread starts, so port_ holds its final value before the server's
    // thread exists and needs no lock.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits until the server listens, so a test can connect as soon as the constructor returns and
    // the destructor's stop meets a running server.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSuiteServer::~FakeSuiteServer()
{
    // stop makes listen_after_bind return, which lets the thread end. Joining first would wait
    // forever.
    server_.stop();
    thread_.join();
}

void FakeSuiteServer::on(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is the method, a space and the path, such as "GET /api/v1/tools/". A second call
    // with the same key replaces the handler.
    routes_[method + " " + path] = std::move(handler);
}

void FakeSuiteServer::answer(const std::string& method, const std::string& path, int status,
                             const std::string& body, const std::string& type)
{
    // The handler outlives this call, so it captures copies of the arguments.
    on(method, path,
       [status, body, type](const httplib::Request&, httplib::Response& res)
       {
           res.status = status;
           res.set_content(body, type.c_str());
       });
}

void FakeSuiteServer::serveFile(const std::string& path, const std::string& content, FileOptions options)
{
    on("GET", path,
       [content, options](const httplib::Request& req, httplib::Response& res)
       {
           // The whole header value is compared, so a missing header, another scheme and a wrong
           // token all end in the 401.
           if (options.requireBearer && req.get_header_value("Authorization") != "Bearer " + options.bearer)
           {
               res.status = 401;
               res.set_content("<html>sign in first</html>", "text/html");
               return;
           }
           if (!options.disposition.empty())
               res.set_header("Content-Disposition", options.disposition);
           // The library answers byte ranges itself from this provider of the whole content.
           const std::string& body = content;
           const std::size_t cut = options.cutAfter;
           res.set_content_provider(body.size(), "application/octet-stream",
                                    [body, cut](size_t offset, size_t length, httplib::DataSink& sink)
                                    {
                                        // The cut is counted from the start of the content, not of
                                        // the range asked for. With 10 bytes and a cut of 4, the
                                        // first call at offset 0 sends 4 bytes and the next, at
                                        // offset 4, returns false. A range that starts at 4 or
                                        // later gets no body at all.
                                        if (cut && offset >= cut)
                                            return false; // drop the connection mid-body
                                        size_t n = length;
                                        if (cut && offset + n > cut)
                                            n = cut - offset;
                                        sink.write(body.data() + offset, n);
                                        return true;
                                    });
       });
}

std::vector<SeenRequest> FakeSuiteServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can walk it while the server goes on recording.
    return seen_;
}

std::vector<SeenRequest> FakeSuiteServer::requestsFor(const std::string& path) const
{
    std::vector<SeenRequest> out;
    // requests() takes the lock itself. Holding the mutex here as well would deadlock, as it is
    // not recursive.
    for (const auto& r : requests())
        if (r.path == path)
            out.push_back(r);
    return out;
}

void FakeSuiteServer::dispatch(const httplib::Request& req, httplib::Response& res)
{
    // The handler is copied out under the lock and called after its release. A handler may
    // therefore call on() or requests() itself, and a slow reply does not hold up other requests.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SeenRequest seen{req.method,
                         req.path,
                         {},
                         req.get_header_value("Authorization"),
                         req.get_header_value("User-Agent"),
                         req.get_header_value("Range"),
                         req.body};
        // emplace does not overwrite, so of a parameter sent twice only the first one met is kept.
        for (const auto& [k, v] : req.params)
            seen.params.emplace(k, v);
        seen_.push_back(std::move(seen));
        const auto it = routes_.find(req.method + " " + req.path);
        if (it != routes_.end())
            handler = it->second;
    }
    if (handler)
    {
        handler(req, res);
        return;
    }
    res.status = 404;
    res.set_content("<html>not found</html>", "text/html");
}

} // namespace launcher_tasks::test_support
