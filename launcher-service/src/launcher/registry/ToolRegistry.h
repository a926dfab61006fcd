#pragma once

#include "launcher/registry/Records.h"
#include "launcher/registry/ToolWorkspace.h"
#include "launcher/startup/ServicePaths.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace launcher
{

// The registered tools with the ports of their servers, their state
// histories and the installed-tools list, behind one lock. Every HTTP
// handler holds lock() for its whole run; the members below marked "locked"
// must only be used while it is held.
class ToolRegistry
{
public:
    static constexpr const char* kServiceFeatureId = "com.qdx.kv.launcher.feature";

    explicit ToolRegistry(ServicePaths paths);

    std::mutex& lock() { return mutex_; }
    const ServicePaths& paths() const { return paths_; }
    const ToolWorkspace& workspace() const { return workspace_; }

    // locked: feature id -> port text, the service's own entry included.
    std::map<std::string, std::string>& portMap() { return portMap_; }
    // locked: registrations in order; nothing before anything was loaded or
    // registered.
    std::optional<std::vector<ToolRequestRegister>>& toolRequests() { return toolRequests_; }
    // locked: the installed list of the last rebuild.
    std::vector<LauncherInstalledTool>& allInstalledToolLists() { return allInstalledToolLists_; }

    // locked: rebuilds allInstalledToolLists.
    bool readInstalledToolFile(std::string* error);
    // locked: rebuilds the installed list and looks the id up in it.
    bool isToolInstalled(const std::string& featureId, bool& installed, std::string* error);
    // locked: the first registration of the id, or null.
    const ToolRequestRegister* findRegistered(const std::string& featureId) const;

    // Start-up loader: fills the port map and the registrations from
    // registeredToolInfo.json under the lock, then marks the registry loaded.
    void readToolRegisteredInfoToJSON();
    // Marks the registry loaded without reading (no loader runs).
    void markLoaded();
    // Blocks until the start-up loader has finished.
    void waitLoaded();

    // locked: writes the registrations to registeredToolInfo.json and logs
    // the outcome.
    bool writeToolRegisteredInfoToJSON(const std::vector<ToolRequestRegister>& list,
                                       std::string* error = nullptr);

private:
    ServicePaths paths_;
    ToolWorkspace workspace_;
    std::mutex mutex_;
    std::map<std::string, std::string> portMap_;
    std::optional<std::vector<ToolRequestRegister>> toolRequests_;
    std::vector<LauncherInstalledTool> allInstalledToolLists_;

    std::mutex loadedMutex_;
    std::condition_variable loadedCv_;
    bool loaded_ = false;
};

} // namespace launcher
