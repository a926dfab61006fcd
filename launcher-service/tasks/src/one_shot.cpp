#include "launcher_tasks/one_shot.h"

#include "launcher_tasks/consent.h"
#include "launcher_tasks/dispatcher.h"
#include "launcher_tasks/notification.h"
#include "launcher_tasks/task_context.h"

#include "launcher/files/FileUtil.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/startup/ServiceContext.h"
#include "launcher/startup/ServiceExit.h"
#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/KnownFolders.h"
#include "launcher_platform/ProcessInfo.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace launcher_tasks
{
namespace
{

struct ProcessTasks
{
    TaskContext ctx;
    std::unique_ptr<HttpClient> http;
};

ProcessTasks& processTasks(launcher::ServiceContext& rt)
{
    static std::once_flag once;
    static ProcessTasks tasks;
    std::call_once(
        once,
        [&rt]
        {
            TaskContext& c = tasks.ctx;
            c.args = rt.flags.args;
            c.settings = TaskSettings::fromEnvironment();
            c.resourceFolderPath = rt.paths.resourceFolderPath;
            c.userLauncherServiceCentralPath = rt.paths.userLauncherServiceCentralPath;
            c.privacyPolicyJSONFile = rt.paths.privacyPolicyJSONFile;
            c.kelvoryRegistryPath = rt.paths.kelvoryRegistryPath;
            c.launcherService2Version = rt.launcherService2Version;
            c.serviceInstallerId = rt.settings.serviceInstallerId;
            c.launcher2InstallerId = rt.settings.launcher2InstallerId;
            c.log = [](const std::string& message, int level) { launcher::addLogInfo(message, level); };
            const launcher::ServicePaths paths = rt.paths;
            c.loadToolDetails = [paths](std::vector<ToolRecord>& out, std::string& error)
            { return launcher::getListOfInstalledQKV2Tools(paths, out, &error); };
            launcher::platform::InstallRecords* records = rt.installRecords;
            c.installValue = [records](const std::string& id, const std::string& name, std::string* error)
            { return records ? records->value(id, name, error) : std::nullopt; };
            c.installRecordExists = [records](const std::string& id)
            { return records && records->exists(id); };
            launcher::platform::ProcessInfo* info = rt.processInfo;
            c.userName = [info] { return info ? info->userName() : std::string(); };
            c.exitLauncherService = [] { launcher::exitLauncherService(); };
            c.endProcess = [](int code) { launcher::endProcess(code); };
            HttpLimits limits;
            limits.caBundle = c.settings.caBundle;
            limits.requestTimeout = c.settings.requestTimeout;
            tasks.http = std::make_unique<HttpClient>(limits);
            c.desktop = rt.desktop;
            c.http = tasks.http.get();
        });
    return tasks;
}

// Runs body on a task of its own, counted in the wait group.
template <class Body> void startTask(launcher::ServiceContext& rt, Body body)
{
    rt.wg.add(1);
    std::thread(
        [&rt, body]
        {
            body();
            rt.wg.done();
        })
        .detach();
}

} // namespace

TaskContext& taskContext(launcher::ServiceContext& rt)
{
    return processTasks(rt).ctx;
}

void uuidOperation(launcher::ServiceContext& rt)
{
    TaskContext& ctx = taskContext(rt);
    std::error_code ec;
    if (!std::filesystem::exists(rt.paths.resourceFolderPath, ec))
    {
        launcher::makeFolders(rt.paths.resourceFolderPath);
        setUUIDInEnviron(ctx);
        return;
    }
    startTask(rt, [&ctx] { setUUIDInEnviron(ctx); });
}

void startOneShotTasks(launcher::ServiceContext& rt)
{
    TaskContext& ctx = taskContext(rt);
    startTask(rt,
              [&ctx]
              {
                  // showProductReleaseVersion
                  if (!ctx.hasArgument("-v") && !ctx.hasArgument("-version"))
                      return;
                  showToast(ctx, "Release Version",
                            "QKV Launcher Service release version: " + ctx.launcherService2Version, true);
                  ctx.exitLauncherService();
              });
    DispatcherSwitches switches;
    switches.packet = rt.flags.dispatcher.packet;
    switches.verbose = rt.flags.dispatcher.verbose;
    if (!rt.flags.dispatcher.stoppedAtOwnSwitch)
        switches.parseError = rt.flags.dispatcher.error;
    switches.usage = rt.flags.dispatcher.usage;
    startTask(rt, [&ctx, switches] { kelvoryService(ctx, switches); });
    startTask(rt, [&ctx] { toolNotificationCall(ctx); });
}

bool showLauncherPortNumber(launcher::ServiceContext& rt, const std::string& port)
{
    TaskContext& ctx = taskContext(rt);
    if (!ctx.hasArgument("-port"))
        return false;
    std::printf("%s\n", port.c_str());
    std::fflush(stdout);
    if (port != "-1")
        showToast(ctx, "Port Number", "QKV Launcher Service is running in port number: " + port, true);
    else
        showToast(ctx, "Port Number", "QKV Launcher Service isn't running.", true);
    return true;
}

} // namespace launcher_tasks
