#pragma once

#include "launcher/registry/Records.h"
#include "launcher/registry/ToolWorkspace.h"
#include "launcher/startup/ServicePaths.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace launcher
{

// The registered tools with the ports of their servers and their state
// histories. The registrations are behind lock(), held only while they are
// looked at or changed; the members below marked "locked" must only be used
// while it is held. Each tool's files are behind that tool's own lock, so
// one tool's slow history does not hold up another tool. The installed list
// is rebuilt from disk by each caller and needs no lock.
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
    // The installed list, rebuilt from disk.
    bool readInstalledToolFile(std::vector<LauncherInstalledTool>& list, std::string* error) const;
    // Rebuilds the installed list and looks the id up in it; version, when
    // given, gets the installed tool's version text.
    bool isToolInstalled(const std::string& featureId, bool& installed, std::string* error,
                         std::string* version = nullptr) const;

    // The lock of one tool's workspace and state file.
    std::mutex& toolLock(const std::string& featureId);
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
    std::mutex toolLocksMutex_;
    std::map<std::string, std::unique_ptr<std::mutex>> toolLocks_;

    std::mutex loadedMutex_;
    std::condition_variable loadedCv_;
    bool loaded_ = false;
};

} // namespace launcher
