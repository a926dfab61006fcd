#pragma once

#include <string>

namespace launcher::http
{

enum class RouteId
{
    Register,
    InstalledTools,
    Unregister,
    WorkspaceCreate,
    WorkspaceLocation,
    Port,
    SaveState,
    CurrentState,
    StateHistory,
    AllTools,
};

struct RouteMatch
{
    enum Kind
    {
        Found,
        WrongMethod,
        NotFound
    } kind = NotFound;
    RouteId route = RouteId::Register;
    // The {featureid} element, when the route has one (may be empty).
    std::string featureId;
};

// Tries the routes in order. A route matches when its method and every path
// element match; {featureid} stands for any one element. A path that some
// route has, but not with this method, is WrongMethod.
RouteMatch matchRoute(const std::string& method, const std::string& path);

} // namespace launcher::http
