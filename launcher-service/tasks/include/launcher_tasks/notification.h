#pragma once
// A tool's notification message and the suite version sent with it.
#include "launcher_tasks/task_context.h"

#include <string>

namespace launcher_tasks {

bool verifyLauncher2Installation(TaskContext& ctx);
std::string getKelvoryVersion(TaskContext& ctx);

// Start-up task: fetches and shows the notification of the tool named by -featureid.
void toolNotificationCall(TaskContext& ctx);

}  // namespace launcher_tasks
