#pragma once
// The command dispatcher: runs the command packet of -kelvory.service.
#include "launcher_tasks/task_context.h"

#include <string>

namespace launcher_tasks
{

// What the dispatcher's switch parser found on the command line.
struct DispatcherSwitches
{
    std::string packet;
    bool verbose = false;
    std::string parseError; // printed with the usage text when not empty
    std::string usage;
};

void kelvoryService(TaskContext& ctx, const DispatcherSwitches& switches);

// Runs one packet with the loaded tool-details records.
void runPacket(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& packet,
               bool verbose);

} // namespace launcher_tasks
