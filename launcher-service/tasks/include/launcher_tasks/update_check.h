#pragma once
// The update check of a tool against the catalogue.
#include "launcher_tasks/task_context.h"

#include <string>
#include <vector>

namespace launcher_tasks
{

struct UpdateSiteChoice
{
    std::vector<std::string> featureIds;
    std::string updateSite;
    std::string error; // "error: invalid update site url" / "error: untrusted update site url"
};

// Picks the feature ids (tokens matching the pattern) and the update site
// (first token of at least five characters beginning with "https", else the
// catalogue setting). With an error no ids are returned.
UpdateSiteChoice getFeatureIDsAndUpdatesiteURL(const TaskContext& ctx,
                                               const std::vector<std::string>& tokens);

// The "checkUpdate" command with the tokens after the command word.
void runCheckUpdateCommand(TaskContext& ctx, const std::vector<ToolRecord>& details,
                           const std::vector<std::string>& tokens, bool verbose);

void checkUpdate(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
                 const std::string& catalogueUrl, bool verbose);

} // namespace launcher_tasks
