/*
 * Gives task code one place to reach the launcher's services and to report to the user. The
 * methods forward to the objects in `service`; installRecords and processInfo may be null, and
 * callers then get an empty or false answer. Command line checks read service.flags.args and leave
 * out its first element. showToast goes through the desktop toaster and can end the process
 * through the same context when the message was fatal.
 */
#include "launcher_tasks/task_context.h"

#include "launcher/log/ServiceLog.h"
#include "launcher/startup/ServiceExit.h"
#include "launcher_platform/InstallRecords.h"
#include "launcher_platform/ProcessInfo.h"

#include <cctype>
#include <cstdio>

namespace launcher_tasks
{

std::string lowerAscii(std::string text)
{
    // tolower is undefined for negative values, so bytes above 0x7f are cast to unsigned char
    // first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimSpace(const std::string& text)
{
    const char* ws = " \t\n\r\v\f";
    const auto b = text.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    // For " a b " b is 1 and the last non-blank is 3, so 3 characters are kept: "a b".
    return text.substr(b, text.find_last_not_of(ws) - b + 1);
}

void TaskContext::log(const std::string& message, int level) const
{
    launcher::addLogInfo(message, level);
}

bool TaskContext::loadToolDetails(std::vector<ToolRecord>& out, std::string* error) const
{
    return launcher::getListOfInstalledQKV2Tools(service.paths, out, error);
}

std::optional<std::string> TaskContext::installValue(const std::string& installerId, const std::string& name,
                                                     std::string* error) const
{
    return service.installRecords ? service.installRecords->value(installerId, name, error) : std::nullopt;
}

bool TaskContext::installRecordExists(const std::string& installerId) const
{
    return service.installRecords && service.installRecords->exists(installerId);
}

std::string TaskContext::userName() const
{
    return service.processInfo ? service.processInfo->userName() : std::string();
}

void TaskContext::exitLauncherService() const
{
    launcher::exitLauncherService();
}

void TaskContext::endProcess(int code) const
{
    launcher::endProcess(code);
}

// Only the argument side is lowered, so lowerText must already be lower case or nothing matches.
bool TaskContext::hasArgument(const std::string& lowerText) const
{
    const std::vector<std::string>& args = service.flags.args;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (lowerAscii(args[i]) == lowerText)
            return true;
    return false;
}

std::size_t TaskContext::argumentCount() const
{
    const std::vector<std::string>& args = service.flags.args;
    return args.empty() ? 0 : args.size() - 1;
}

bool showToast(TaskContext& ctx, const std::string& title, const std::string& message, bool fatal,
               const std::vector<platform::ToastButton>& buttons)
{
    std::string error;
    if (ctx.service.desktop->toaster->show({kToastAppId, title, message, buttons}, &error))
        return true;
    // fatal matters only when the toast could not be shown: the error then goes to stderr and the
    // process ends with code 1.
    if (fatal)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        ctx.endProcess(1);
    }
    return false;
}

} // namespace launcher_tasks
