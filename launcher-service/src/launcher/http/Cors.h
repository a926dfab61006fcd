#pragma once

#include "launcher/http/Reply.h"

#include <optional>
#include <string>

namespace launcher::http
{

// Cross-origin rules in front of the routes. Only the configured origin is
// admitted ("*" admits every origin, empty admits none). Requests without an
// Origin header (tools, scripts) are not cross-origin.
class Cors
{
public:
    explicit Cors(std::string allowedOrigin) : allowed_(std::move(allowedOrigin)) {}

    // Reads ORIGIN_ALLOWED.
    static Cors fromEnvironment();

    // Handles the request when this layer answers it alone (preflights, and
    // OPTIONS that no route serves); otherwise returns nothing and fills
    // extraHeaders with what the routed reply must carry.
    std::optional<Reply> filter(const Request& request,
                                std::vector<std::pair<std::string, std::string>>& extraHeaders) const;

    // "content-type" -> "Content-Type".
    static std::string canonicalHeader(const std::string& name);

private:
    bool admits(const std::string& origin) const;

    std::string allowed_;
};

} // namespace launcher::http
