// qkv-kickoff: placed beside a tool and its tool-details.json, it starts the
// tool and then the launcher service with the tool's update check.
#include "kickoff_log.h"
#include "launch.h"
#include "tool_details.h"

#include <filesystem>
#include <system_error>

int main()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    kickoff::ToolDetails details;
    std::string error;
    if (ec || !kickoff::readToolDetails((folder / "tool-details.json").string(), details, error))
    {
        kickoff::addLogs("Error reading tool details from JSON file.");
        return 1;
    }
    const std::string invalid = kickoff::validateToolDetails(details);
    if (!invalid.empty())
    {
        kickoff::addLogs(
            "Details missing in tool-details.json. Kindly Update the required information and re-try.");
        kickoff::addLogs(invalid);
        return 1;
    }
    kickoff::startTool(details.EntryPoint, folder);
    kickoff::startLauncherService(details.FeatureID);
    return 0;
}
