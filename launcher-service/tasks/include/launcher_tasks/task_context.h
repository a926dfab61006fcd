#pragma once
// Everything the one-shot tasks need from the rest of the service, gathered
// once so that each task is a plain function of it.
#include "launcher_tasks/http_client.h"
#include "launcher_tasks/task_settings.h"

#include "launcher/registry/ToolDetails.h"
#include "launcher_platform/Desktop.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher_tasks
{

namespace platform = launcher::platform;

// One tool-details record as installers leave it.
using ToolRecord = launcher::Tooldetails;

struct TaskContext
{
    std::vector<std::string> args; // program path first
    TaskSettings settings;

    std::filesystem::path resourceFolderPath;
    std::filesystem::path userLauncherServiceCentralPath;
    std::filesystem::path privacyPolicyJSONFile;
    std::filesystem::path kelvoryRegistryPath;
    std::string launcherService2Version;
    std::string serviceInstallerId;
    std::string launcher2InstallerId;

    std::function<void(const std::string& message, int level)> log;
    // The tool-details records of both folders, in scan order.
    std::function<bool(std::vector<ToolRecord>& out, std::string& error)> loadToolDetails;
    std::function<std::optional<std::string>(const std::string& installerId, const std::string& name,
                                             std::string* error)>
        installValue;
    std::function<bool(const std::string& installerId)> installRecordExists;
    std::function<std::string()> userName; // empty when unknown
    // Both end the process and do not return in the service.
    std::function<void()> exitLauncherService; // exit code 0
    std::function<void(int code)> endProcess;

    platform::Desktop* desktop = nullptr;
    HttpClient* http = nullptr;

    bool hasArgument(const std::string& lowerText) const; // an argument after the program name, lower-cased
    std::size_t argumentCount() const { return args.empty() ? 0 : args.size() - 1; }
};

enum Level : int
{
    Info = 0,
    Warning = 3,
    Error = 4,
    Fatal = 5
};

constexpr const char* kToastAppId = "Quendrix.Kelvory.Launcher.Service";

// Shows a toast of the service. A failed fatal toast prints the error to
// standard error and ends the process with exit code 1; false is returned
// only for a failed toast that is not fatal.
bool showToast(TaskContext& ctx, const std::string& title, const std::string& message, bool fatal,
               const std::vector<platform::ToastButton>& buttons = {});

std::string lowerAscii(std::string text);
std::string trimSpace(const std::string& text);

} // namespace launcher_tasks
