/*
 * Answers the local API's requests on top of an HttpTransport, which calls back into this code
 * twice for a request. placementOf tells it whether to answer on its loop or hand the work to a
 * worker, and serve produces the reply. serve checks the host first, then dispatch applies the
 * cross-origin rules, matches the route and runs the handler. Both callbacks read the port from
 * the transport.
 */
#include "launcher/http/ApiServer.h"

#include "launcher/http/HostCheck.h"

#include "launcher/files/Json.h"
#include "launcher/log/ServiceLog.h"

#include <cstdio>

namespace launcher::http
{

namespace
{

// Requests that read no tool's files and take no lock for long are answered
// on the transport's loop. Those that use one tool's files wait on that
// tool's lock: they queue per tool, so that one tool's long history cannot
// occupy every worker.
HttpTransport::Placement placementOf(const Request& request, int port)
{
    HttpTransport::Placement inlined{true, {}};
    // A refused host gets a short fixed error from serve and reaches no handler, so it needs no
    // worker.
    if (hostRefusalOf(request, port) != 0)
        return inlined;
    RouteMatch match = matchRoute(request.method, request.path);
    if (match.kind != RouteMatch::Found)
        return inlined;
    switch (match.route)
    {
    case RouteId::AllTools:
    case RouteId::Port:
    case RouteId::InstalledTools:
    case RouteId::WorkspaceLocation:
        return inlined;
    case RouteId::Unregister:
    case RouteId::SaveState:
    case RouteId::CurrentState:
    case RouteId::StateHistory:
        // The feature id becomes the key of the queue. Moving it out of match is harmless, since
        // dispatch matches the route again for itself.
        return {false, std::move(match.featureId)};
    case RouteId::Register:
    case RouteId::WorkspaceCreate:
        break;
    }
    return {};
}

HttpTransport::Options transportOptions(const ApiServer::Options& o, HttpTransport::Place place)
{
    HttpTransport::Options t;
    t.limits.maxBodyBytes = o.maxBodyBytes;
    t.workers = o.threads;
    t.requestSeconds = o.readTimeoutSeconds;
    t.writeSeconds = o.writeTimeoutSeconds;
    t.keepAliveSeconds = o.keepAliveSeconds;
    t.keepAliveMaxRequests = o.keepAliveMaxRequests;
    t.place = std::move(place);
    // In the log and on standard error, as the listener's failure is: a
    // service that refuses every client must say why.
    t.ownerUnknown = [](const std::string& why)
    {
        const std::string line =
            "Clients are refused: the owner of a client's connection cannot be found (" + why + ")";
        addLogInfo(line, LogError);
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    return t;
}

} // namespace

ApiServer::ApiServer(ToolRegistry& registry, Cors cors) : ApiServer(registry, std::move(cors), Options{}) {}

// Both lambdas use transport_, which is still null while the HttpTransport is being constructed.
// They may run only once the member is set, and they ask for the port at each call rather than
// keeping a copy.
ApiServer::ApiServer(ToolRegistry& registry, Cors cors, Options options)
    : cors_(std::move(cors)), handlers_(registry),
      transport_(std::make_unique<HttpTransport>(
          [this](const Request& r) { return serve(r); },
          transportOptions(options, [this](const Request& r) { return placementOf(r, transport_->port()); })))
{
}

ApiServer::~ApiServer() = default;

Reply ApiServer::serve(const Request& request)
{
    // Zero means the host is accepted. The check comes before dispatch, so a refused host gets
    // neither cross-origin headers nor a route.
    switch (hostRefusalOf(request, transport_->port()))
    {
    case 0:
        return dispatch(request);
    case 400:
        return Reply::error(400, "UNKNOWN", "FAILED: Bad Request.");
    default:
        return Reply::error(421, "UNKNOWN", "FAILED: Unknown host.");
    }
}

Reply ApiServer::dispatch(const Request& request)
{
    std::vector<std::pair<std::string, std::string>> corsHeaders;
    // A reply from the filter is final: a preflight or a refused cross-origin request never
    // reaches a handler.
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
    // Added after the switch so that 404 and 405 replies carry them too; without them a browser
    // would hide the status from the admitted page.
    for (auto& h : corsHeaders)
        reply.headers.push_back(std::move(h));
    return reply;
}

bool ApiServer::bind(const std::string& host, int port)
{
    return transport_->bind(host, port);
}

bool ApiServer::listen()
{
    return transport_->listen();
}

void ApiServer::stop()
{
    transport_->stop();
}

} // namespace launcher::http
