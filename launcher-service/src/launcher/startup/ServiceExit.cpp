#include "launcher/startup/ServiceExit.h"

#include "launcher_platform/Tray.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace launcher
{

namespace
{
std::atomic<platform::Tray*> g_tray{nullptr};
std::once_flag g_quitOnce;
std::function<void(int)> g_exitHandler;
} // namespace

void setExitTray(platform::Tray* tray)
{
    g_tray.store(tray);
}

void setExitHandler(std::function<void(int)> handler)
{
    g_exitHandler = std::move(handler);
}

void endProcess(int code)
{
    if (g_exitHandler)
        g_exitHandler(code);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void exitLauncherService()
{
    std::call_once(g_quitOnce,
                   []
                   {
                       if (platform::Tray* tray = g_tray.load())
                           tray->quit();
                   });
    endProcess(0);
}

} // namespace launcher
