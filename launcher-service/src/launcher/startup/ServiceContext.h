#pragma once

#include "launcher/WaitGroup.h"
#include "launcher/cli/Flags.h"
#include "launcher/startup/ServicePaths.h"
#include "launcher/startup/Settings.h"

#include <string>

namespace launcher
{

class ServiceLog;
class ToolRegistry;

namespace platform
{
class KnownFolders;
class InstallRecords;
class ProcessInfo;
struct Desktop;
} // namespace platform

// Process-wide state of one run of the program, made by main before any
// task starts and alive until the process ends.
struct ServiceContext
{
    Flags flags;
    Settings settings;
    ServicePaths paths;
    // Counts start-up tasks and log clean-ups; main waits on it.
    WaitGroup wg;
    // "DisplayVersion" of the service's install record, empty when unreadable.
    std::string launcherService2Version;
    // The port chosen at start, handed to the HTTP service.
    std::string launcherPort;

    ServiceLog* log = nullptr;
    ToolRegistry* registry = nullptr;
    platform::KnownFolders* knownFolders = nullptr;
    platform::InstallRecords* installRecords = nullptr;
    platform::ProcessInfo* processInfo = nullptr;
    // Tray, questions, toasts, opener, program starts, user environment.
    platform::Desktop* desktop = nullptr;
};

} // namespace launcher
