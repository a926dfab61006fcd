#pragma once

#include "launcher/startup/ServicePaths.h"

#include <chrono>
#include <string>

namespace launcher
{

// Whether a name is one of the temporary names that atomic file writes of
// earlier versions used ("<file>.<16 hex digits>.tmp").
bool isAtomicWriteTempName(const std::string& name);

// Removes the temporary files that a write cut short (a killed process)
// left in the folders the service writes: resources, each tool's workspace
// and the consent folder. Those of the current form go when no write holds
// them; those of the earlier form only when older than minAge, so that a
// write of another instance that runs right now keeps its file, and in a
// tool's exchange folder only those of the service's state file.
void removeStaleTempFiles(const ServicePaths& paths, std::chrono::seconds minAge = std::chrono::seconds(60));

} // namespace launcher
