#pragma once

#include <functional>
#include <string>

namespace launcher
{

// The command-line side of the start sequence, called at its steps. An empty
// hook is skipped.
struct OneShotHooks
{
    // Step 1: settles the installation UUID; makes the resources folder when
    // missing and decides itself whether to run on a task (counted in the
    // wait group). Without it the start sequence only makes the folder.
    std::function<void()> uuidOperation;
    // Step 4: the consent record, synchronously.
    std::function<void()> privacyPolicyOperation;
    // Step 5: starts the version switch, the command dispatcher and the tool
    // notification, raising the wait group once for each.
    std::function<void()> startOneShotTasks;
    // Step 8: the -port switch; true when it was given (main then returns).
    std::function<bool(const std::string& port)> showLauncherPortNumber;
};

} // namespace launcher
