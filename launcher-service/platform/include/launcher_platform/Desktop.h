#pragma once
// The desktop facilities the one-shot tasks use, chosen once per process.
#include "launcher_tasks/platform/toaster.h"
#include "launcher_tasks/platform/url_opener.h"
#include "launcher_tasks/platform/user_environment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher_tasks::platform
{

class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    virtual bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& workingFolder, std::string& error) = 0;
    virtual bool runAndWait(const std::string& program, int& exitCode, std::string& error) = 0;
};

struct TaskPlatform
{
    std::unique_ptr<Toaster> toaster;
    std::unique_ptr<UrlOpener> opener;
    std::unique_ptr<ProgramStarter> programs;
    std::unique_ptr<UserEnvironment> userEnvironment;
};

// QKV_PLATFORM=fake selects the recording doubles, which write to files in
// QKV_FAKE_DIR: toasts.jsonl (a file "toast-fail" there makes toasts fail),
// opened.jsonl, started.jsonl. Installers are still run (and recorded), so
// that their exit codes are real. Otherwise desktop notifications through the
// helper beside the program, xdg-open and real process starts.
// The user environment is always the environment.d file under configHome.
TaskPlatform makeTaskPlatform(const std::filesystem::path& configHome);

} // namespace launcher_tasks::platform
