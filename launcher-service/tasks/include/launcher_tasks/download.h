#pragma once
// Downloading, verifying and running a tool's installer.
#include "launcher_tasks/task_context.h"

#include <string>
#include <vector>

namespace launcher_tasks
{

// The "downloadTool" command: choose the version, open it when it is already
// installed, otherwise download and install it.
void downloadTool(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
                  const std::string& version, const std::string& catalogueUrl);

void downloadToolURL(TaskContext& ctx, const std::string& title, const std::string& downloadUrl);

// The URL of the detached signature that belongs to a download URL.
std::string signatureUrl(const std::string& downloadUrl);

// "?noredirect" appended as a query parameter.
std::string withNoRedirect(const std::string& url);

} // namespace launcher_tasks
