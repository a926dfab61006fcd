#include "launcher_tasks/task_context.h"

#include <cctype>
#include <cstdio>

namespace launcher_tasks
{

std::string lowerAscii(std::string text)
{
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
    return text.substr(b, text.find_last_not_of(ws) - b + 1);
}

bool TaskContext::hasArgument(const std::string& lowerText) const
{
    for (std::size_t i = 1; i < args.size(); ++i)
        if (lowerAscii(args[i]) == lowerText)
            return true;
    return false;
}

bool showToast(TaskContext& ctx, const std::string& title, const std::string& message, bool fatal,
               const std::vector<platform::ToastButton>& buttons)
{
    std::string error;
    if (ctx.desktop->toaster->show({kToastAppId, title, message, buttons}, error))
        return true;
    if (fatal)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        ctx.endProcess(1);
    }
    return false;
}

} // namespace launcher_tasks
