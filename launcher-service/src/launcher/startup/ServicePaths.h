#pragma once

#include <filesystem>
#include <string>

namespace launcher
{

namespace platform
{
class KnownFolders;
}

// Every path of the service, computed once at start.
struct ServicePaths
{
    std::filesystem::path userAppDataLocalPath;
    std::filesystem::path userLauncherServiceCentralPath;
    std::filesystem::path privacyPolicyJSONFile;
    std::filesystem::path kelvoryAllUsersRegistryPath;
    std::filesystem::path kelvoryRegistryPath;
    std::filesystem::path resourceFolderPath;
    std::filesystem::path registeredToolInfoJSON;
    std::filesystem::path launcherPortConf;
    std::filesystem::path toolRootWorkspaceFolder;
    std::filesystem::path launcherServiceLogFolder;
    std::filesystem::path launcherServiceLogFile;

    // installLocation: "InstallLocation" of the service's install record,
    // empty when missing; programFolder: the folder of the running program,
    // under which "resources" lies when there is no install location.
    static ServicePaths compute(const platform::KnownFolders& folders, const std::string& installLocation,
                                const std::filesystem::path& programFolder);
};

// Joins and cleans a path: "." and ".." elements and doubled separators are
// resolved lexically and a trailing separator is dropped.
std::filesystem::path joinClean(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace launcher
