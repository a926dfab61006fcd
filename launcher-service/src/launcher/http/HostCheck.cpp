#include "launcher/http/HostCheck.h"

#include "launcher/files/Json.h"
#include "launcher/http/Reply.h"

#include <string_view>

namespace launcher::http
{

bool isLoopbackHost(const std::string* host, int port)
{
    if (!host)
        return false;
    std::string_view name = *host;
    std::string_view portText;
    size_t colon = name.rfind(':');
    if (colon != std::string_view::npos && name.find(']', colon) == std::string_view::npos)
    {
        portText = name.substr(colon + 1);
        name = name.substr(0, colon);
        if (portText != std::to_string(port))
            return false;
    }
    return name == "127.0.0.1" || name == "[::1]" || json::equalsIgnoreCase(name, "localhost");
}

int hostRefusalOf(const Request& request, int port)
{
    // HTTP/1.1 asks for exactly one Host: with none or two, what the
    // request names is unclear, whichever one is good.
    const std::string* host = nullptr;
    size_t hosts = 0;
    for (const auto& [name, value] : request.headers)
        if (json::equalsIgnoreCase(name, "Host") && ++hosts == 1)
            host = &value;
    if (hosts != 1)
        return 400;
    return isLoopbackHost(host, port) ? 0 : 421;
}

} // namespace launcher::http
