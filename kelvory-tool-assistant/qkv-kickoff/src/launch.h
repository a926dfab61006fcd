#pragma once
// Starting the tool and the launcher service without waiting for them.
#include <filesystem>
#include <string>
#include <vector>

namespace kickoff
{

// Starts the program detached (own session, standard streams on /dev/null);
// refuses a program, argument or folder that holds a NUL.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingFolder);

// The program of that name in the absolute folders of PATH; empty, relative
// and "." entries are skipped, so a program in the current folder is not used.
std::filesystem::path findInPath(const std::string& name, const std::string& pathVariable);

// Starts the tool: a path ending in ".html" is opened with xdg-open, anything
// else runs without arguments in its own folder. A relative path is taken
// relative to the folder of tool-details.json.
bool startTool(const std::string& entryPoint, const std::filesystem::path& detailsFolder);

// Starts qkv-launcher-service with the update and notification check of the tool.
bool startLauncherService(const std::string& featureId);

} // namespace kickoff
