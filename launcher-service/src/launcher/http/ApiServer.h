#pragma once

#include "launcher/http/ApiHandlers.h"
#include "launcher/http/Cors.h"
#include "launcher/http/Reply.h"

#include <memory>
#include <string>

namespace httplib
{
class Server;
}

namespace launcher
{
class ToolRegistry;
}

namespace launcher::http
{

// The local API on a loopback port: HTTP transport by the library, and the
// service's own cross-origin layer, routing, 404 and 405 rules in front of
// the handlers.
class ApiServer
{
public:
    struct Options
    {
        // Largest request body accepted, after any decoding.
        size_t maxBodyBytes = 1 << 20;
        // Connections served at the same time.
        int threads = 64;
        // Idle and transfer time-outs of one connection.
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

    // Binds the listener; false when the port cannot be opened.
    bool bind(const std::string& host, int port);
    // Serves until stop() or a listener failure; false on failure.
    bool listen();
    void stop();

private:
    void install();

    Cors cors_;
    Options options_;
    ApiHandlers handlers_;
    std::unique_ptr<httplib::Server> server_;
    int listenSocket_ = -1;
};

} // namespace launcher::http
