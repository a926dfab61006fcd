/*
 * Builds the list of installed tools anew on each call, from the JSON file first and the
 * tool-details records after it. An absent or empty file adds nothing, while one that cannot be
 * read or parsed ends the call before the records are looked at.
 */
#include "launcher/registry/InstalledTools.h"

#include "launcher/files/FileUtil.h"
#include "launcher/registry/ToolDetails.h"
#include "launcher/startup/ServicePaths.h"

#include <fcntl.h>
#include <unistd.h>

namespace launcher
{

bool readInstalledToolFile(const ServicePaths& paths, std::vector<LauncherInstalledTool>& list,
                           std::string* error)
{
    list.clear();
    const auto file = paths.toolRootWorkspaceFolder / "installed_tool_lists.json";
    // A missing file is no error; it is opened without asking first, as
    // this runs on every request that checks a tool.
    std::string content;
    std::string readError;
    if (!readWholeFile(file, content, &readError))
    {
        // Asked only after the read failed, to tell a missing file from an unreadable one.
        if (fileExists(file))
        {
            if (error)
                *error = readError;
            return false;
        }
    }
    else
    {
        if (!content.empty())
        {
            auto value = json::parseWhole(content, error);
            if (!value || !decodeArray(*value, list, error))
            {
                // Drops entries decoded before the error, so the caller gets no partial list.
                list.clear();
                return false;
            }
        }
    }
    std::vector<Tooldetails> details;
    // A failure here is not reported: the file's entries then stand alone.
    if (getListOfInstalledQKV2Tools(paths, details, nullptr))
    {
        list.reserve(list.size() + details.size());
        for (auto& d : details)
        {
            LauncherInstalledTool t;
            t.featureId = std::move(d.featureId);
            t.version = std::move(d.version);
            list.push_back(std::move(t));
        }
    }
    if (list.empty())
    {
        if (error)
            *error = "installed tools list is empty";
        return false;
    }
    return true;
}

} // namespace launcher
