/*
 * Maps a method and a path to a route. matchRoute splits the path at its slashes and compares the
 * parts with a fixed table, with regard to case, taking whatever stands in the {featureid} place
 * as the id. A path that fits an entry under another method is told apart from one that fits none.
 */
#include "launcher/http/Router.h"

#include <array>
#include <string_view>
#include <vector>

namespace launcher::http
{

namespace
{

struct Route
{
    const char* method;
    std::vector<std::string_view> elements; // after "/kelvory-service/"
    RouteId id;
};

constexpr std::string_view kId = "{featureid}";

const std::vector<Route>& routes()
{
    // Built once, at the first call; the views point at string literals, which live as long as the
    // program.
    static const std::vector<Route> table = {
        {"PUT", {"register"}, RouteId::Register},
        {"GET", {"installedTools"}, RouteId::InstalledTools},
        {"DELETE", {"register", kId}, RouteId::Unregister},
        {"POST", {"workspace"}, RouteId::WorkspaceCreate},
        {"GET", {"workspace", kId}, RouteId::WorkspaceLocation},
        {"GET", {"port", kId}, RouteId::Port},
        {"POST", {"state", kId}, RouteId::SaveState},
        {"GET", {"state", kId, "current"}, RouteId::CurrentState},
        {"GET", {"state", kId, "history"}, RouteId::StateHistory},
        {"GET", {"register", "allTools"}, RouteId::AllTools},
    };
    return table;
}

// Splits "/a/b" into "", "a", "b".
std::vector<std::string_view> split(std::string_view path)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;)
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
        {
            out.push_back(path.substr(start));
            return out;
        }
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

RouteMatch matchRoute(const std::string& method, const std::string& path)
{
    RouteMatch result;
    std::vector<std::string_view> parts = split(path);
    // "/kelvory-service/port/f1" splits into "", "kelvory-service", "port" and "f1", so route
    // elements start at index 2.
    if (parts.size() < 3 || !parts[0].empty() || parts[1] != "kelvory-service")
        return result;
    for (const Route& route : routes())
    {
        if (route.elements.size() != parts.size() - 2)
            continue;
        std::string_view id;
        bool match = true;
        for (size_t i = 0; i < route.elements.size(); ++i)
        {
            std::string_view want = route.elements[i];
            std::string_view got = parts[i + 2];
            if (want == kId)
                id = got;
            else if (want != got)
            {
                match = false;
                break;
            }
        }
        if (!match)
            continue;
        if (method != route.method)
        {
            // The search goes on, as a later entry may fit: GET on register/allTools first meets
            // the DELETE entry with an id, then its own.
            result.kind = RouteMatch::WrongMethod;
            continue;
        }
        result.kind = RouteMatch::Found;
        result.route = route.id;
        // Copied, since id is a view into the caller's path.
        result.featureId = std::string(id);
        return result;
    }
    return result;
}

} // namespace launcher::http
