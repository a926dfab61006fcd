/*
 * Starts the service's background jobs and answers the -port query. The jobs share the one
 * TaskContext that taskContext hands out and run through startTask on detached threads counted in
 * rt.wg, so rt must outlive them. startOneShotTasks launches its three jobs with no order among
 * them.
 */
#include "launcher_tasks/one_shot.h"

#include "launcher_tasks/consent.h"
#include "launcher_tasks/dispatcher.h"
#include "launcher_tasks/notification.h"
#include "launcher_tasks/task_context.h"

#include "launcher/files/FileUtil.h"
#include "launcher/startup/ServiceContext.h"

#include <cstdio>
#include <thread>

namespace launcher_tasks
{
namespace
{

// Runs body on a task of its own, counted in the wait group.
template <class Body> void startTask(launcher::ServiceContext& rt, Body body)
{
    // Counted before the thread exists: adding inside it would let a waiter see zero and move on
    // before the job began.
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
    // Built once, on the first call. Settings must be loaded by then, since later changes to the
    // CA bundle or timeout, or a different rt, have no effect here.
    static HttpClient http(
        [&rt]
        {
            HttpLimits limits;
            limits.caBundle = rt.settings.caBundle;
            limits.requestTimeout = rt.settings.requestTimeout;
            return limits;
        }());
    static TaskContext ctx{rt, &http};
    return ctx;
}

void uuidOperation(launcher::ServiceContext& rt)
{
    TaskContext& ctx = taskContext(rt);
    std::error_code ec;
    // With the error_code overload a failed check yields false instead of throwing, so it takes
    // the same path as a missing folder, where the UUID call finishes before this returns.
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
                            "QKV Launcher Service release version: " + ctx.service.launcherService2Version,
                            true);
                  ctx.exitLauncherService();
              });
    // Copied into the job's lambda below, because this frame may be gone when the job reads it.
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
    // Piped stdout is normally block-buffered; flushing lets a reader get the port before the
    // toast is requested.
    std::fflush(stdout);
    if (port != "-1")
        showToast(ctx, "Port Number", "QKV Launcher Service is running in port number: " + port, true);
    else
        showToast(ctx, "Port Number", "QKV Launcher Service isn't running.", true);
    return true;
}

} // namespace launcher_tasks
