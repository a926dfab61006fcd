#pragma once

#include "launcher/http/ApiHandlers.h"
#include "launcher/http/Cors.h"
#include "launcher/http/HttpTransport.h"
#include "launcher/http/Reply.h"

#include <memory>
#include <string>

namespace launcher
{
class ToolRegistry;
}

namespace launcher::http
{

// The local API on a loopback port: the HTTP transport, the check that a
// request names this service as its host, and the service's own
// cross-origin layer, routing, 404 and 405 rules in front of the handlers.
class ApiServer
{
public:
    struct Options
    {
        // Largest request body accepted.
        size_t maxBodyBytes = 1 << 20;
        // Requests handled at the same time.
        int threads = 16;
        // Time for a whole request (head and body), for a reply to be
        // taken up by the client, and for an idle connection.
        int readTimeoutSeconds = 5;
        int writeTimeoutSeconds = 5;
        int keepAliveSeconds = 5;
        size_t keepAliveMaxRequests = 10000;
    };

    ApiServer(ToolRegistry& registry, Cors cors, Options options);
    ApiServer(ToolRegistry& registry, Cors cors);
    ~ApiServer();

    // Everything after the transport: cross-origin rules, routing, handler.
    Reply dispatch(const Request& request);
    // A request as it came over the wire: the host check, then dispatch.
    Reply serve(const Request& request);

    // Binds the listener; false when the port cannot be opened.
    bool bind(const std::string& host, int port);
    // Serves until stop() or a listener failure; false on failure.
    bool listen();
    void stop();

private:
    Cors cors_;
    ApiHandlers handlers_;
    std::unique_ptr<HttpTransport> transport_;
};

} // namespace launcher::http
