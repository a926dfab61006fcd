#pragma once

#include "launcher/http/Reply.h"
#include "launcher/http/Router.h"

#include "launcher/registry/Records.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace launcher
{
class ToolRegistry;
}

namespace launcher::http
{

// The handlers of the local API. They hold the registry lock only while they
// look at or change the registrations, and a tool's own lock while they use
// its files, so requests of different tools run side by side.
class ApiHandlers
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit ApiHandlers(ToolRegistry& registry, Clock clock = {});

    Reply handle(RouteId route, const std::string& featureId, const Request& request);

private:
    // Fails without a reply when the operation name is empty (the reply is
    // then status 200 without a body).
    // With requestedVersion, the installed version of requestedId comes from
    // the same rebuild of the installed list.
    bool validateFeatureIDWithLauncherTools(const std::string& operation, const std::string& requestingId,
                                            const std::string& requestedId, Reply& reply,
                                            std::string* requestedVersion = nullptr);

    // Takes the registry lock for the look-up.
    bool isRegistered(const std::string& featureId, std::string* port = nullptr);

    Reply requestToolRegister(const Request& request);
    Reply requestInstalledTools();
    Reply requestToolUnregister(const std::string& featureId);
    Reply requestToolWorkspaceFolder(const Request& request);
    Reply requestToolWorkspaceFolderLocation(const std::string& featureId);
    Reply requestToolPort(const std::string& featureId);
    Reply requestToolSaveState(const std::string& featureId, const Request& request);
    Reply requestToolGetCurrentState(const std::string& featureId);
    Reply requestToolGetStateHistory(const std::string& featureId);
    Reply getAllTools();

    ToolRegistry& registry_;
    Clock clock_;
    // The last register/allTools reply and the registrations it lists: they
    // change seldom, and comparing them costs less than writing the reply.
    std::mutex allToolsMutex_;
    std::optional<std::vector<ToolRequestRegister>> allToolsOf_;
    std::string allToolsText_;
    bool allToolsMade_ = false;
};

// A port text as a tool may register it: decimal, an optional sign, value
// at least 0 and within 64 bits.
bool isValidPortText(const std::string& port);

} // namespace launcher::http
