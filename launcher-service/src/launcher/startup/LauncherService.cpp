/*
 * Takes the program from start to end, with the bind of the stored port deciding its role. The
 * instance that binds it goes through startService into the tray loop, whose start callback sets
 * up the tray and then serves HTTP; one that does not bind only waits for its counted tasks. The
 * bind comes before the tray loop because runHttpService only listens on the server_ made there. A
 * quit comes from the menu or from the signal thread, which finds the service through
 * g_signalTarget and treats it as running only while serving_ is set.
 */
#include "launcher/startup/LauncherService.h"

#include "launcher/files/FileUtil.h"
#include "launcher/http/ApiServer.h"
#include "launcher/log/ServiceLog.h"
#include "launcher/log/UrlRedaction.h"
#include "launcher/registry/ToolRegistry.h"
#include "launcher/startup/LauncherConf.h"
#include "launcher/startup/LauncherIcon.h"
#include "launcher/startup/ServiceExit.h"
#include "launcher/startup/StaleTempFiles.h"

#include "launcher_platform/Desktop.h"
#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/ProcessInfo.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <pthread.h>
#include <thread>

namespace launcher
{

namespace fs = std::filesystem;

namespace
{

const char* const kQuitTitle = "Quit Quendrix Launcher Service 2.0";
const char* const kBoxTitle = "Launcher Service 2.0";
const char* const kBoxText =
    "Some tools may not work properly if Quendrix Launcher Service 2.0 is not running. "
    "Quit Quendrix Launcher Service 2.0 anyhow?";

// Null until attachQuitSignals, as the signal thread can start before there is a service; a signal
// that arrives by then ends the process with 128 + signal.
std::atomic<LauncherService*> g_signalTarget{nullptr};

std::string joinArgs(const std::vector<std::string>& args)
{
    std::string out = "[";
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i)
            out += ' ';
        // A URL in an argument may carry a password.
        out += withoutUrlUserInfo(args[i]);
    }
    return out + "]";
}

std::string nowLocal()
{
    return localTimeMillis(std::chrono::system_clock::now());
}

} // namespace

LauncherService::LauncherService(ServiceContext& ctx, OneShotHooks hooks)
    : ctx_(ctx), hooks_(std::move(hooks))
{
}

LauncherService::~LauncherService() = default;

void LauncherService::watchQuitSignalsForProcess()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // sigwait needs the signals blocked in every thread: one with them open could take the default
    // action, and the process would end without the quit being logged.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(
        [set]
        {
            int sig = 0;
            while (sigwait(&set, &sig) != 0)
            {
            }
            if (LauncherService* service = g_signalTarget.load(); service && service->serving_)
            {
                service->onExitService();
                exitLauncherService();
            }
            // Reached only when no service is serving, since exitLauncherService does not return:
            // SIGINT (2) gives 130, SIGTERM (15) gives 143.
            endProcess(128 + sig);
        })
        .detach();
}

void LauncherService::attachQuitSignals()
{
    g_signalTarget.store(this);
}

std::string LauncherService::trayTooltip(const std::string& location)
{
    std::string shown = location;
    if (location.size() >= 26)
    {
        // Trailing separators go first, else the last element would be empty:
        // "/opt/tools/launcher-service/" has 28 bytes and is shown as "/op...launcher-service".
        std::string trimmed = location;
        while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
            trimmed.pop_back();
        size_t cut = trimmed.find_last_of("/\\");
        std::string last = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
        shown = location.substr(0, 3) + "..." + last;
    }
    return "Launcher Service 2.0 (" + shown + ")";
}

void LauncherService::onExitService()
{
    addLogInfo("Launcher-service quit from system tray at " + nowLocal(), LogInfo);
}

int LauncherService::run()
{
    const ServicePaths& paths = ctx_.paths;

    // 1. Installation UUID.
    if (hooks_.uuidOperation)
    {
        hooks_.uuidOperation();
    }
    else if (std::error_code ec; !fs::exists(paths.resourceFolderPath, ec))
    {
        // launcher.conf is created in this folder in step 7, so the folder has to be there by
        // then.
        makeFolders(paths.resourceFolderPath);
    }

    // 2.
    addLogInfo("Started with " + joinArgs(ctx_.flags.args), LogInfo);

    // 3. Work in the program's own folder.
    std::string error;
    // Neither an unknown program path nor a failed change of folder stops the start; both are
    // logged and the old working folder stays.
    fs::path exe = ctx_.processInfo->executablePath(&error);
    if (exe.empty())
    {
        addLogInfo(error, LogError);
    }
    else
    {
        fs::path folder = exe.parent_path();
        addLogInfo("Using working directory " + folder.string(), LogInfo);
        if (!ctx_.processInfo->changeCurrentFolder(folder, &error))
            addLogInfo(error, LogError);
    }

    // 4. Consent record.
    if (hooks_.privacyPolicyOperation)
        hooks_.privacyPolicyOperation();

    // 5. Start-up tasks.
    ctx_.wg.add(1);
    // The wait group is raised before the thread starts: raised inside it, the wait in step 9
    // could find zero and return with the load still running.
    std::thread(
        [this]
        {
            ctx_.registry->readToolRegisteredInfoToJSON();
            ctx_.wg.done();
        })
        .detach();
    if (hooks_.startOneShotTasks)
        hooks_.startOneShotTasks();

    // 6. Port choice.
    int freePort = findAvailablePort();
    // Without a free port the stored configuration is not read at all; the start waits for its
    // tasks and still ends with 0.
    if (freePort < 0)
    {
        std::printf("No valid port found.\n");
        addLogInfo("No valid port found.", LogError);
    }
    else
    {
        // 7.
        LauncherConf conf;
        std::string confError;
        std::string free = std::to_string(freePort);
        if (!getLauncherConf(paths.launcherPortConf, free, conf, &confError) || conf.launcherPort == "-1")
        {
            std::printf("Unable to get launcher service port number\n");
            addLogInfo("Unable to get launcher service port number", LogFatal);
            return 1;
        }
        // 8.
        auto portSwitch = [&](const std::string& p)
        { return hooks_.showLauncherPortNumber && hooks_.showLauncherPortNumber(p); };
        const std::string& stored = conf.launcherPort;
        // The listener is bound here, before anything shows this instance
        // as the serving one: of two first starts that chose the same port,
        // the one that loses the bind carries on as a second instance.
        if (verifyPort(stored) && bindHttpService(stored))
        {
            // The bind has just succeeded, so no other instance was serving and the switch is
            // given "-1"; the other branch hands it the stored port.
            if (portSwitch("-1"))
                return 0;
            addLogInfo("Launcher-service started at " + nowLocal(), LogInfo);
            // "started" means that the stored port is also the first free one. With 60005 stored
            // and 60000 free, the line says "running" although this instance has only now begun to
            // serve.
            std::printf("Launcher service %s with Port: %s\n", stored == free ? "started" : "running",
                        stored.c_str());
            std::fflush(stdout);
            startService(stored);
        }
        else
        {
            addLogInfo("Launcher-service started at " + nowLocal(), LogInfo);
            if (portSwitch(stored))
                return 0;
            std::printf("Launcher service running with Port: %s\n", stored.c_str());
            std::fflush(stdout);
        }
    }

    // 9.
    ctx_.wg.wait();
    return 0;
}

void LauncherService::startService(const std::string& port)
{
    makeFolder(ctx_.paths.toolRootWorkspaceFolder);
    // Reached only with the port bound, so a second instance does not clear temporary files while
    // the first one serves.
    removeStaleTempFiles(ctx_.paths);
    // Set before the tray loop, because runHttpService enters this port in the registry's port
    // map.
    ctx_.launcherPort = port;
    platform::Tray& tray = *ctx_.desktop->tray;
    // Set before serving_, so that a signal which finds the service serving also finds a tray to
    // close.
    setExitTray(&tray);
    serving_ = true;
    tray.run([this] { startLauncherService(); }, [this] { onExitService(); });
    serving_ = false;
}

void LauncherService::startLauncherService()
{
    platform::Tray& tray = *ctx_.desktop->tray;
    tray.setIcon({launcherIconBytes()});
    // Stays empty without install records or without the value; the tooltip then ends in "()".
    std::string location;
    if (ctx_.installRecords)
        location =
            ctx_.installRecords->value(ctx_.settings.serviceInstallerId, "InstallLocation").value_or("");
    tray.setTooltip(trayTooltip(location));
    tray.addMenuItem(kQuitTitle, kQuitTitle, [this] { quitClicked(); });
    runHttpService();
}

void LauncherService::quitClicked()
{
    if (ctx_.desktop->messageBox->askYesNo(kBoxTitle, kBoxText))
    {
        // Logged first, since the next call does not return.
        onExitService();
        exitLauncherService();
    }
}

bool LauncherService::bindHttpService(const std::string& port)
{
    server_ = std::make_unique<http::ApiServer>(*ctx_.registry, http::Cors::fromEnvironment());
    // The caller has passed the text through verifyPort, so atoi sees one to five digits.
    if (!server_->bind("127.0.0.1", std::atoi(port.c_str())))
    {
        // Dropped so that server_ is set only while its port is bound.
        server_.reset();
        return false;
    }
    return true;
}

void LauncherService::runHttpService()
{
    ToolRegistry& registry = *ctx_.registry;
    // Registrations from the file come first, so none that arrives early is
    // lost, and the service's own entry wins over the file.
    registry.waitLoaded();
    {
        // The block releases the lock before listen; held longer, it would keep others out of the
        // registry while the service runs.
        std::lock_guard<std::mutex> lock(registry.lock());
        registry.portMap()[ToolRegistry::kServiceFeatureId] = ctx_.launcherPort;
    }
    if (!server_->listen())
    {
        addLogInfo("Launcher Service stopped", LogError);
        std::fprintf(stderr, "Launcher Service stopped\n");
        // Ends the process from inside the tray callback, so run neither returns nor waits for its
        // tasks.
        endProcess(1);
    }
}

} // namespace launcher
