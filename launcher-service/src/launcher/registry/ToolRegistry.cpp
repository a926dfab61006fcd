/*
 * Keeps the tool registrations and server ports in memory, loads them from one JSON file at
 * start-up and writes them back to it on request. The loader reads and decodes the file without
 * the lock, swaps the result in under mutex_ and then opens a gate that waitLoaded() blocks on.
 * Installed tools are not cached: they are read from disk again for each question. A separate
 * small mutex guards the table of per-tool locks.
 */
#include "launcher/registry/ToolRegistry.h"

#include "launcher/files/FileUtil.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/InstalledTools.h"

namespace launcher
{

// workspace_ is built from paths_, not from the parameter, which has been moved from by then; this
// relies on paths_ being declared first.
ToolRegistry::ToolRegistry(ServicePaths paths)
    : paths_(std::move(paths)), workspace_(paths_.toolRootWorkspaceFolder)
{
}

bool ToolRegistry::readInstalledToolFile(std::vector<LauncherInstalledTool>& list, std::string* error) const
{
    // The qualification picks the free function; the bare name would find this member.
    return launcher::readInstalledToolFile(paths_, list, error);
}

// A false return means that the list could not be read; a tool that is not installed gives true
// with installed false.
bool ToolRegistry::isToolInstalled(const std::string& featureId, bool& installed, std::string* error,
                                   std::string* version) const
{
    installed = false;
    std::vector<LauncherInstalledTool> list;
    if (!readInstalledToolFile(list, error))
        return false;
    for (const auto& t : list)
        if (t.featureId == featureId)
        {
            installed = true;
            if (version)
                *version = t.version;
            break;
        }
    return true;
}

// The pointer leads into the vector, so it ends with the lock or the next change of the list.
const ToolRequestRegister* ToolRegistry::findRegistered(const std::string& featureId) const
{
    if (!toolRequests_)
        return nullptr;
    for (const auto& r : *toolRequests_)
        if (r.requestingToolFeatureID == featureId)
            return &r;
    return nullptr;
}

// The lock is returned unlocked. It lives behind a pointer, so the reference stays good while
// other tools are added to the map.
std::mutex& ToolRegistry::toolLock(const std::string& featureId)
{
    std::lock_guard<std::mutex> lock(toolLocksMutex_);
    auto& slot = toolLocks_[featureId];
    if (!slot)
        slot = std::make_unique<std::mutex>();
    return *slot;
}

void ToolRegistry::markLoaded()
{
    {
        // Set under the mutex, so that a waiter between its check and its sleep cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(loadedMutex_);
        loaded_ = true;
    }
    loadedCv_.notify_all();
}

void ToolRegistry::waitLoaded()
{
    std::unique_lock<std::mutex> lock(loadedMutex_);
    loadedCv_.wait(lock, [this] { return loaded_; });
}

void ToolRegistry::readToolRegisteredInfoToJSON()
{
    const auto& file = paths_.registeredToolInfoJSON;
    if (fileExists(file))
    {
        std::string content;
        std::vector<ToolRequestRegister> list;
        std::optional<json::Json> value;
        bool ok = readWholeFile(file, content, nullptr) && (value = json::parseWhole(content)) &&
                  decodeArray(*value, list, nullptr);
        if (!ok)
        {
            addLogInfo("Error to get information of registered tools", LogError);
        }
        else
        {
            {
                // Ports are merged into the map: entries for ids not in the file stay.
                std::lock_guard<std::mutex> lock(mutex_);
                for (const auto& r : list)
                    portMap_[r.requestingToolFeatureID] = r.port;
                if (value->is_null())
                    toolRequests_.reset();
                else
                    toolRequests_ = std::move(list);
            }
            addLogInfo("Updated all tools registered information in launcher-service successfully.", LogInfo);
        }
    }
    // Reached after a missing or unreadable file too, or waitLoaded() would block for good.
    markLoaded();
}

bool ToolRegistry::writeToolRegisteredInfoToJSON(const std::vector<ToolRequestRegister>& list,
                                                 std::string* error)
{
    // Starts as an array, so that an empty list is written as [] and not as null, which the loader
    // takes for no registrations at all.
    json::Json array = json::Json::array();
    for (const auto& r : list)
        array.push_back(toJson(r));
    const std::string path = paths_.registeredToolInfoJSON.string();
    std::string err;
    if (!writeFileAtomic(paths_.registeredToolInfoJSON, json::dumpSafe(array), &err))
    {
        addLogInfo("Failed to write to " + path + " file for all registered tools' information.", LogInfo);
        if (error)
            *error = err;
        return false;
    }
    addLogInfo("Write to " + path + " file for all registered tools' information successfully.", LogInfo);
    return true;
}

} // namespace launcher
