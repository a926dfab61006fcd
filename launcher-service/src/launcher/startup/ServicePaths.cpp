/*
 * Derives two groups of paths, one under the user and shared data homes and one under the
 * resources folder, building each level on the one above through joinClean. Paths are joined as
 * text, so links are not resolved.
 */
#include "launcher/startup/ServicePaths.h"

#include "launcher_platform/KnownFolders.h"

namespace launcher
{

namespace fs = std::filesystem;

fs::path joinClean(const fs::path& a, const fs::path& b)
{
    // "/opt/x" and "./logs//" give "/opt/x/logs/" here and "/opt/x/logs" after the loop, which
    // leaves a lone "/" as it is. An absolute b replaces a, as the path operator does.
    fs::path joined = (a / b).lexically_normal();
    std::string text = joined.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

ServicePaths ServicePaths::compute(const platform::KnownFolders& folders, const std::string& installLocation,
                                   const fs::path& programFolder)
{
    ServicePaths p;
    p.userAppDataLocalPath = folders.userDataHome();
    p.userLauncherServiceCentralPath =
        joinClean(joinClean(p.userAppDataLocalPath, "Quendrix_Technologies_AG"), "Launcher-Service");
    p.privacyPolicyJSONFile = joinClean(p.userLauncherServiceCentralPath, "PrivacyPolicy.json");
    p.kelvoryAllUsersRegistryPath =
        joinClean(joinClean(folders.sharedDataHome(), "Quendrix_Technologies_AG"), "Quendrix-Kelvory");
    p.kelvoryRegistryPath =
        joinClean(joinClean(p.userAppDataLocalPath, "Quendrix_Technologies_AG"), "Quendrix-Kelvory");
    // Without an install location the resources lie beside the program, not
    // in whatever folder the program was started from.
    fs::path base = installLocation.empty() ? programFolder : fs::path(installLocation);
    // With both folders empty the path stays relative and follows the current folder of the
    // process, as do the files derived from it below.
    p.resourceFolderPath = base.empty() ? fs::path("resources") : joinClean(base, "resources");
    p.registeredToolInfoJSON = joinClean(p.resourceFolderPath, "registeredToolInfo.json");
    p.launcherPortConf = joinClean(p.resourceFolderPath, "launcher.conf");
    p.toolRootWorkspaceFolder = joinClean(p.resourceFolderPath, "tool_workspace");
    p.launcherServiceLogFolder = joinClean(p.resourceFolderPath, "logs");
    p.launcherServiceLogFile = joinClean(p.launcherServiceLogFolder, "launcher-service.log");
    return p;
}

} // namespace launcher
