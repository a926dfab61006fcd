/*
 * Starts an installed tool or opens its help, given a feature ID and a version. Both entry points
 * walk the records once: exact matches are handled at once, and with an empty version the records
 * of that feature are also collected so that the newest can be chosen afterwards. The lists hold
 * pointers into `details`, which must stay unchanged during the call. Web pages go to the browser,
 * other paths are started as detached programs, and failures are shown as toasts that do not end
 * the process.
 */
#include "launcher_tasks/tool_launch.h"

#include <cstdio>

namespace launcher_tasks
{
namespace
{

bool isPage(const std::string& path)
{
    // Lowering the path first lets "Guide.HTM" count as a page too.
    const std::string lower = lowerAscii(path);
    auto endsWith = [&](const std::string& s)
    { return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0; };
    return endsWith("html") || endsWith("htm");
}

// Starts the record's entry point; false when it could not be started.
bool startRecord(TaskContext& ctx, const ToolRecord& record, const std::string& argumentText)
{
    // A page has no command line, so argumentText is dropped on this path.
    if (isPage(record.path))
        return openbrowser(ctx, record.path);
    std::string error;
    // argumentText is handed over as one element and is not split at blanks here.
    return ctx.service.desktop->programs->startDetached(record.path, {argumentText}, {}, &error);
}

// The collected record with the highest versionNumeric; of equal ones the first.
const ToolRecord* newest(const std::vector<const ToolRecord*>& collected)
{
    const ToolRecord* best = nullptr;
    // The strict comparison keeps the earlier record on a tie: for 200, 210, 210 the second one is
    // returned. An empty list gives null, which callers use to skip the newest-version step.
    for (const ToolRecord* r : collected)
        if (!best || r->versionNumeric > best->versionNumeric)
            best = r;
    return best;
}

} // namespace

bool openbrowser(TaskContext& ctx, const std::string& target)
{
    std::string error;
    if (ctx.service.desktop->opener->open(target, &error))
        return true;
    showToast(ctx, "Error", "Not able to open in Windows default brawser.", false);
    std::printf("Error while trying to open default browser : %s\n", error.c_str());
    return false;
}

void openTool(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
              const std::string& version, const std::string& argumentText)
{
    bool found = false;
    std::vector<const ToolRecord*> collected;
    std::vector<const ToolRecord*> started;
    for (const ToolRecord& record : details)
    {
        // The loop does not stop at a match, so several records with the same ID and version are
        // each started.
        if (record.featureId == featureId && record.version == version)
        {
            found = true;
            started.push_back(&record);
            // openbrowser has already shown a toast when a page fails to open, so a second one is
            // held back for pages.
            if (!startRecord(ctx, record, argumentText) && !isPage(record.path))
                showToast(ctx, "Error", "Failed to open the Tool: " + record.title, false);
        }
        if (version.empty() && record.featureId == featureId)
            collected.push_back(&record);
    }
    if (const ToolRecord* best = newest(collected))
    {
        found = true;
        // A record with an empty version may already have been started above.
        bool already = false;
        // Both lists point into the same vector, so equal pointers mean the same record, not
        // merely an equal version.
        for (const ToolRecord* s : started)
            already = already || s == best;
        // `already` is tested first because startRecord has the side effect of launching the tool.
        if (!already && !startRecord(ctx, *best, argumentText) && !isPage(best->path))
            showToast(ctx, "Error", "Failed to open the tool: " + best->title, false);
    }
    if (!found)
    {
        std::printf("FeatureId or Version not found\n");
        showToast(ctx, "Not Found", "Feature ID or Version not found to open the tool", false);
    }
}

void openHelp(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& featureId,
              const std::string& version)
{
    auto openRecordHelp = [&](const ToolRecord& record)
    {
        // A record without help still counts as found, so the user gets this message and not the
        // general one about an unknown ID or version.
        if (record.help.empty())
        {
            std::printf("FeatureId or Version does not have any help documentation\n");
            showToast(ctx, "Not Found", "Help document not found of this tool: " + record.title, false);
            return;
        }
        openbrowser(ctx, record.help);
    };
    bool found = false;
    std::vector<const ToolRecord*> collected;
    std::vector<const ToolRecord*> opened;
    for (const ToolRecord& record : details)
    {
        if (record.featureId == featureId && record.version == version)
        {
            found = true;
            opened.push_back(&record);
            openRecordHelp(record);
        }
        if (version.empty() && record.featureId == featureId)
            collected.push_back(&record);
    }
    if (const ToolRecord* best = newest(collected))
    {
        found = true;
        bool already = false;
        for (const ToolRecord* o : opened)
            already = already || o == best;
        if (!already)
            openRecordHelp(*best);
    }
    if (!found)
    {
        std::printf("FeatureId or Version not found\n");
        showToast(ctx, "Not Found", "Feature ID or Version not found to open Help document", false);
    }
}

} // namespace launcher_tasks
