#include "launcher/http/HostCheck.h"

#include "launcher/files/Json.h"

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

} // namespace launcher::http
