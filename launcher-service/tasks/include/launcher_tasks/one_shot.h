#pragma once
// The command-line side of the start sequence of qkv-launcher-service.
#include <string>

namespace launcher
{
struct ServiceContext;
}

namespace launcher_tasks
{

struct TaskContext;

// Start step 1: makes the resources folder when it is missing and settles the
// installation UUID at once; otherwise settles it on a task counted in rt.wg.
void uuidOperation(launcher::ServiceContext& rt);

// Start step 5: the version switch, the command dispatcher and the tool
// notification, each on a task of its own counted in rt.wg.
void startOneShotTasks(launcher::ServiceContext& rt);

// Start step 8: with -port, prints the port, shows its toast and returns true.
bool showLauncherPortNumber(launcher::ServiceContext& rt, const std::string& port);

// The task context of this process, made on first use from rt.
TaskContext& taskContext(launcher::ServiceContext& rt);

} // namespace launcher_tasks
