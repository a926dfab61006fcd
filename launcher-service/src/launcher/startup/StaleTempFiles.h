#pragma once

#include "launcher/startup/ServicePaths.h"

#include <chrono>
#include <string>

namespace launcher
{

// Whether a name is one of the temporary names of an atomic file write
// ("<file>.<16 hex digits>.tmp").
bool isAtomicWriteTempName(const std::string& name);

// Removes the temporary files that a write cut short (a killed process)
// left in the folders the service writes: resources, each tool's workspace
// and the consent folder. Only files older than minAge go, so that a write
// of another instance that runs right now keeps its file.
void removeStaleTempFiles(const ServicePaths& paths, std::chrono::seconds minAge = std::chrono::seconds(60));

} // namespace launcher
