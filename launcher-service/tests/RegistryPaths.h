#pragma once

#include "launcher/startup/ServicePaths.h"

#include <filesystem>

namespace launcher::test
{

// The registry's and the tools' paths of a service whose files all lie under
// root, with the tools' workspace folder made.
inline ServicePaths registryPathsUnder(const std::filesystem::path& root)
{
    ServicePaths paths;
    paths.kelvoryRegistryPath = root / "user";
    paths.kelvoryAllUsersRegistryPath = root / "all";
    paths.resourceFolderPath = root / "resources";
    paths.toolRootWorkspaceFolder = root / "resources" / "tool_workspace";
    paths.registeredToolInfoJSON = root / "resources" / "registeredToolInfo.json";
    std::filesystem::create_directories(paths.toolRootWorkspaceFolder);
    return paths;
}

} // namespace launcher::test
