#include "launcher/http/ApiServer.h"

#include <httplib.h>

namespace launcher::http
{

namespace
{

Request toRequest(const httplib::Request& req)
{
    Request r;
    r.method = req.method;
    r.path = req.path;
    r.headers.reserve(req.headers.size());
    for (const auto& [name, value] : req.headers)
        r.headers.emplace_back(name, value);
    return r;
}

void apply(const Reply& reply, httplib::Response& res)
{
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    if (!reply.body.empty() || !reply.contentType.empty())
        res.set_content(reply.body, reply.contentType.c_str());
}

// Every path, line breaks included, goes to the service's own router.
const char* const kAnyPath = R"([\s\S]*)";

bool hasContentEncoding(const httplib::Request& req)
{
    if (!req.has_header("Content-Encoding"))
        return false;
    std::string enc = req.get_header_value("Content-Encoding");
    return !enc.empty() && enc != "identity";
}

} // namespace

ApiServer::ApiServer(ToolRegistry& registry, Cors cors) : ApiServer(registry, std::move(cors), Options{}) {}

ApiServer::ApiServer(ToolRegistry& registry, Cors cors, Options options)
    : cors_(std::move(cors)), options_(options), handlers_(registry),
      server_(std::make_unique<httplib::Server>())
{
    install();
}

ApiServer::~ApiServer() = default;

Reply ApiServer::dispatch(const Request& request)
{
    std::vector<std::pair<std::string, std::string>> corsHeaders;
    if (auto answered = cors_.filter(request, corsHeaders))
        return *answered;
    Reply reply;
    RouteMatch match = matchRoute(request.method, request.path);
    switch (match.kind)
    {
    case RouteMatch::Found:
        reply = handlers_.handle(match.route, match.featureId, request);
        break;
    case RouteMatch::WrongMethod:
        reply = Reply::empty(405);
        break;
    case RouteMatch::NotFound:
        reply = Reply::text(404, "404 page not found\n");
        break;
    }
    for (auto& h : corsHeaders)
        reply.headers.push_back(std::move(h));
    return reply;
}

void ApiServer::install()
{
    httplib::Server& s = *server_;
    const int threads = options_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_read_timeout(options_.readTimeoutSeconds, 0);
    s.set_write_timeout(options_.writeTimeoutSeconds, 0);
    s.set_keep_alive_timeout(options_.keepAliveSeconds);
    s.set_keep_alive_max_count(options_.keepAliveMaxRequests);
    s.set_payload_max_length(options_.maxBodyBytes);
    s.set_tcp_nodelay(true);
    // Address reuse only: a second process must not be able to bind the
    // same port beside the running service.
    s.set_socket_options(
        [this](int sock)
        {
            listenSocket_ = sock;
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });

    auto withoutBody = [this](const httplib::Request& req, httplib::Response& res)
    { apply(dispatch(toRequest(req)), res); };
    auto withBody =
        [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader)
    {
        Request r = toRequest(req);
        // Compressed bodies could expand without bound; they are refused
        // before anything is read.
        if (hasContentEncoding(req))
        {
            apply(Reply::error(415, "UNKNOWN", "FAILED: Compressed request bodies are not accepted."), res);
            res.set_header("Connection", "close");
            return;
        }
        bool tooLarge = false;
        const size_t limit = options_.maxBodyBytes;
        bool read = reader(
            [&](const char* data, size_t length)
            {
                if (r.body.size() + length > limit)
                {
                    tooLarge = true;
                    return false;
                }
                r.body.append(data, length);
                return true;
            });
        if (!read || tooLarge)
        {
            // The library stops at bodies whose declared length is over the
            // limit before handing out any byte.
            tooLarge = tooLarge || req.get_header_value<uint64_t>("Content-Length") > limit;
            apply(tooLarge ? Reply::error(413, "UNKNOWN", "FAILED: Request body too large.")
                           : Reply::error(400, "UNKNOWN", "FAILED: Request body could not be read."),
                  res);
            res.set_header("Connection", "close");
            return;
        }
        apply(dispatch(r), res);
    };
    // Requests without a body are answered before the library's pattern
    // matching, which costs more than the whole route on the GET paths.
    s.set_pre_routing_handler(
        [withoutBody](const httplib::Request& req, httplib::Response& res)
        {
            if (req.method != "GET" && req.method != "HEAD" && req.method != "OPTIONS")
                return httplib::Server::HandlerResponse::Unhandled;
            withoutBody(req, res);
            return httplib::Server::HandlerResponse::Handled;
        });
    s.Get(kAnyPath, withoutBody);
    s.Options(kAnyPath, withoutBody);
    s.Post(kAnyPath, withBody);
    s.Put(kAnyPath, withBody);
    s.Patch(kAnyPath, withBody);
    s.Delete(kAnyPath, withBody);
    // Bodies over the limit that the library refuses by their length get
    // the same error record.
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res)
        {
            if (res.status == 413 && res.body.empty())
            {
                apply(Reply::error(413, "UNKNOWN", "FAILED: Request body too large."), res);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        }));
}

bool ApiServer::bind(const std::string& host, int port)
{
    if (!server_->bind_to_port(host, port))
        return false;
    // The library listens with a backlog of 5; bursts of tools connecting
    // at once overflow it and the kernel drops their handshakes. A second
    // listen() on the bound socket only raises the backlog.
    if (listenSocket_ >= 0)
        ::listen(listenSocket_, SOMAXCONN);
    return true;
}

bool ApiServer::listen()
{
    return server_->listen_after_bind();
}

void ApiServer::stop()
{
    server_->stop();
}

} // namespace launcher::http
