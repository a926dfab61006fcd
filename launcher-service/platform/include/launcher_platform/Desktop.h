#pragma once
// The desktop of this process, chosen once: everything the service shows or
// starts on the user's behalf.
#include "launcher_platform/Programs.h"
#include "launcher_platform/Toaster.h"
#include "launcher_platform/Tray.h"
#include "launcher_platform/UrlOpener.h"
#include "launcher_platform/UserEnvironment.h"

#include <filesystem>
#include <memory>
#include <string>

namespace launcher::platform
{

struct Desktop
{
    std::unique_ptr<Tray> tray;
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<Toaster> toaster;
    std::unique_ptr<UrlOpener> opener;
    std::unique_ptr<Programs> programs;
    std::unique_ptr<UserEnvironment> userEnvironment;
    // "qt", "headless" or "fake".
    std::string kind;
};

// QKV_PLATFORM=fake selects the recording doubles, which write to files in
// QKV_FAKE_DIR: tray.json, prompts.jsonl (answers from answers.txt),
// toasts.jsonl (a file "toast-fail" there makes toasts fail), opened.jsonl,
// started.jsonl. Installers are still run (and recorded), so that their exit
// codes are real. Otherwise a Qt tray and message box when a display is there
// (DISPLAY or WAYLAND_DISPLAY), else the headless tray, which has no visible
// parts; desktop notifications through the helper beside the program
// (programFolder), xdg-open and real process starts.
// The user environment is always the environment.d file under configHome.
Desktop makeDesktop(int& argc, char** argv, const std::filesystem::path& programFolder,
                    const std::filesystem::path& configHome);

} // namespace launcher::platform
