#pragma once
// A tool's notification message and the suite version sent with it.
#include "launcher_tasks/task_context.h"

#include <string>

namespace launcher_tasks
{

bool verifyLauncher2Installation(TaskContext& ctx);
std::string getKelvoryVersion(TaskContext& ctx);

// Start-up task: fetches and shows the notification of the tool named by -featureid.
void toolNotificationCall(TaskContext& ctx);

// The notification file of a tool: {"available": <bool>, "message": <text>};
// false when it is anything else.
bool parseNotificationReply(const std::string& text, bool& available, std::string& message);

} // namespace launcher_tasks
