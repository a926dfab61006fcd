// qkv-launcher-service: the per-user tool launcher service.
#include "launcher/cli/Flags.h"
#include "launcher/http/HttpTransport.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/registry/ToolRegistry.h"
#include "launcher/startup/LauncherService.h"
#include "launcher/startup/OneShotHooks.h"
#include "launcher/startup/OpenFileLimit.h"
#include "launcher/startup/ServiceContext.h"
#include "launcher/startup/ServiceExit.h"

#include "launcher_platform/Desktop.h"
#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/KnownFolders.h"
#include "launcher_platform/ProcessInfo.h"

#include "launcher_tasks/consent.h"
#include "launcher_tasks/one_shot.h"

#include <cstdio>
#include <malloc.h>
#include <memory>

int main(int argc, char** argv)
{
    using namespace launcher;

    // Before any thread exists, so that every thread inherits the mask.
    LauncherService::watchQuitSignalsForProcess();
    // Few allocation arenas: the request threads would otherwise each keep
    // the memory of the largest state history they ever handled. One more
    // per event loop, which answers cheap requests itself and would wait on
    // a shared arena's lock for most of its allocations.
    ::mallopt(M_ARENA_MAX, 2 + http::HttpTransport::loopCountFor(0));
    raiseOpenFileLimit();

    static ServiceContext ctx;
    ctx.flags = parseFlags(argc, argv);
    ctx.settings = Settings::fromEnvironment();

    static std::unique_ptr<platform::KnownFolders> folders = platform::makeXdgKnownFolders();
    static std::unique_ptr<platform::InstallRecords> records = platform::makeFileInstallRecords(*folders);
    static std::unique_ptr<platform::ProcessInfo> process = platform::makeLinuxProcessInfo();
    ctx.knownFolders = folders.get();
    ctx.installRecords = records.get();
    ctx.processInfo = process.get();

    std::string error;
    if (auto version = records->value(ctx.settings.serviceInstallerId, "DisplayVersion", &error))
        ctx.launcherService2Version = *version;
    else
        std::printf("Error get to Launcher Service windows registry entry: %s\n", error.c_str());

    std::string installLocation =
        records->value(ctx.settings.serviceInstallerId, "InstallLocation").value_or("");
    std::string exeError;
    std::filesystem::path exe = process->executablePath(&exeError);
    ctx.paths = ServicePaths::compute(*folders, installLocation, exe.parent_path());

    static platform::Desktop desktop =
        platform::makeDesktop(argc, argv, exe.parent_path(), folders->userConfigHome());
    ctx.desktop = &desktop;

    static ServiceLog log(ctx.paths.launcherServiceLogFolder, ctx.launcherService2Version, &ctx.wg);
    ctx.log = &log;
    setServiceLog(&log);

    static ToolRegistry registry(ctx.paths);
    ctx.registry = &registry;

    // The one-shot command-line work of the start sequence.
    OneShotHooks hooks;
    hooks.uuidOperation = [] { launcher_tasks::uuidOperation(ctx); };
    hooks.privacyPolicyOperation = []
    { launcher_tasks::privacyPolicyOperation(launcher_tasks::taskContext(ctx)); };
    hooks.startOneShotTasks = [] { launcher_tasks::startOneShotTasks(ctx); };
    hooks.showLauncherPortNumber = [](const std::string& port)
    { return launcher_tasks::showLauncherPortNumber(ctx, port); };

    static LauncherService service(ctx, hooks);
    service.attachQuitSignals();
    endProcess(service.run());
}
