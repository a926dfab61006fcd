#pragma once
// Starting installed tools and opening their help pages.
#include "launcher_tasks/task_context.h"

#include <string>
#include <vector>

namespace launcher_tasks
{

// Opens a target with the system's default handler; shows the browser toast
// when the handler cannot be started.
bool openbrowser(TaskContext& ctx, const std::string& target);

void openTool(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
              const std::string& version, const std::string& argumentText);

void openHelp(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
              const std::string& version);

} // namespace launcher_tasks
