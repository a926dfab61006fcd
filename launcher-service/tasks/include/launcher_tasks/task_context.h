#pragma once
// Everything the one-shot tasks need from the rest of the service, gathered
// once so that each task is a plain function of it.
#include "launcher_tasks/http_client.h"

#include "launcher/registry/ToolDetails.h"
#include "launcher/startup/ServiceContext.h"
#include "launcher_platform/Desktop.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher_tasks
{

namespace platform = launcher::platform;

// One tool-details record as installers leave it.
using ToolRecord = launcher::Tooldetails;

// What a task works with: the service's context and the tasks' HTTP client.
// The members below only pass on to the service's parts.
struct TaskContext
{
    launcher::ServiceContext& service;
    HttpClient* http = nullptr;

    void log(const std::string& message, int level) const;
    // The tool-details records of both folders, in scan order.
    bool loadToolDetails(std::vector<ToolRecord>& out, std::string* error) const;
    std::optional<std::string> installValue(const std::string& installerId, const std::string& name,
                                            std::string* error) const;
    bool installRecordExists(const std::string& installerId) const;
    std::string userName() const; // empty when unknown
    // Both end the process and do not return.
    [[noreturn]] void exitLauncherService() const; // exit code 0
    [[noreturn]] void endProcess(int code) const;

    bool hasArgument(const std::string& lowerText) const; // an argument after the program name, lower-cased
    std::size_t argumentCount() const;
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
