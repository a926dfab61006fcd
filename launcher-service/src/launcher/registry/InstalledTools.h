#pragma once

#include "launcher/registry/Records.h"

#include <string>
#include <vector>

namespace launcher
{

struct ServicePaths;

// Rebuilds the installed-tools list from installed_tool_lists.json in
// tool_workspace and the tool-details records: the file's entries first,
// then one {featureId, version} per record. Nothing is cached.
// Errors: the file's open, read or parse error, or "installed tools list is
// empty" when nothing was found.
bool readInstalledToolFile(const ServicePaths& paths, std::vector<LauncherInstalledTool>& list,
                           std::string* error = nullptr);

} // namespace launcher
