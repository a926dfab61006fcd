/*
 * Turns a command packet from the command line into a call of the matching tool operation.
 * kelvoryService loads the tool records, settles which packet and verbosity apply, and hands them
 * to runPacket, which splits the packet and branches on its first word. Settings are shared
 * through the context, so a packet can change what later code in the same process reads.
 */
#include "launcher_tasks/dispatcher.h"

#include "launcher_tasks/command_packet.h"
#include "launcher_tasks/download.h"
#include "launcher_tasks/tool_launch.h"
#include "launcher_tasks/update_check.h"
#include "launcher_tasks/url.h"

#include <cstdio>

namespace launcher_tasks
{

void runPacket(TaskContext& ctx, const std::vector<ToolRecord>& details, const std::string& packet,
               bool verbose)
{
    const std::vector<std::string> tokens = splitPacket(packet);
    // splitPacket returns at least one token, which makes tokens[0] and the range from begin() + 1
    // valid even for an empty packet.
    const std::string command = trimSpace(tokens[0]);
    const std::string toolToken = tokens.size() > 1 ? trimSpace(tokens[1]) : "";
    if (command == "checkUpdate")
    {
        runCheckUpdateCommand(ctx, details, std::vector<std::string>(tokens.begin() + 1, tokens.end()),
                              verbose);
    }
    else if (command == "doStartTool")
    {
        if (toolToken.empty())
            return;
        const ToolToken tool = parseToolToken(toolToken);
        openTool(ctx, details, tool.featureId, tool.version, startToolArgumentText(tokens));
    }
    else if (command == "downloadTool")
    {
        if (toolToken.empty())
            return;
        // An optional third token replaces the catalogue URL in the shared settings, not just for
        // this call. It has to be stored before the checks below, which test the URL that is then
        // used.
        if (tokens.size() > 2)
            ctx.service.settings.catalogueUrl = trimSpace(tokens[2]);
        const std::string& site = ctx.service.settings.catalogueUrl;
        if (!parseUrl(site))
        {
            std::printf("Invalid URL:%s\n", site.c_str());
            return;
        }
        if (!isTrustedUrl(site, ctx.service.settings.trustedDomain))
        {
            std::printf("Untrusted updatesite URL\n");
            return;
        }
        const ToolToken tool = parseToolToken(toolToken);
        downloadTool(ctx, details, tool.featureId, tool.version, site);
    }
    else if (command == "openHelp")
    {
        if (toolToken.empty())
            return;
        const ToolToken tool = parseToolToken(toolToken);
        openHelp(ctx, details, tool.featureId, tool.version);
    }
    else
    {
        std::printf("Default\n");
        showToast(ctx, "Invalid Argument", "Invalid command line argument passed.", false);
    }
}

void kelvoryService(TaskContext& ctx, const DispatcherSwitches& switches)
{
    std::vector<ToolRecord> details;
    std::string error;
    if (!ctx.loadToolDetails(details, &error))
    {
        std::printf("%s\n", error.c_str());
        // A failed load may leave some records behind. They are dropped and the command still
        // runs, with no tool counted as installed.
        details.clear();
    }
    if (!switches.parseError.empty())
        std::fprintf(stderr, "%s\n%s", switches.parseError.c_str(), switches.usage.c_str());

    std::string packet = switches.packet;
    bool verbose = switches.verbose;
    const std::string lowered = lowerAscii(packet);
    // The packet itself can turn out to be a switch name. With these two and further arguments
    // there is nothing to dispatch.
    if ((lowered == "-kelvory.service" || lowered == "-notification") && ctx.argumentCount() > 2)
        return;
    if (lowered == "-verbose" && ctx.argumentCount() > 2)
    {
        packet = ctx.service.flags.args[3];
        verbose = true;
    }
    if (packet.empty())
        return;
    // The packet runs once for each "-kelvory.service" argument, compared without regard to case,
    // and not at all without one.
    for (std::size_t i = 1; i < ctx.service.flags.args.size(); ++i)
        if (lowerAscii(ctx.service.flags.args[i]) == "-kelvory.service")
            runPacket(ctx, details, packet, verbose);
}

} // namespace launcher_tasks
