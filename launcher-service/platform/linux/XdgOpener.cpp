/*
 * Opens a target with the desktop's own handler by starting xdg-open detached, after a check that
 * refuses targets the command line would misread.
 */
#include "launcher_platform/UrlOpener.h"

#include "launcher_platform/Programs.h"

namespace launcher::platform
{
namespace
{

class XdgOpener : public UrlOpener
{
public:
    bool open(const std::string& target, std::string* error) override { return openWithXdg(target, error); }
};

} // namespace

std::string openRefusal(const std::string& target)
{
    // A leading dash would be read by xdg-open as an option, and a NUL would cut the argument
    // short. The message shows the text before the NUL.
    if (target.empty() || target[0] == '-' || target.find('\0') != std::string::npos)
        return "refused to open \"" + target.substr(0, target.find('\0')) + "\"";
    return {};
}

bool openWithXdg(const std::string& target, std::string* error)
{
    if (const std::string refusal = openRefusal(target); !refusal.empty())
    {
        if (error)
            *error = refusal;
        return false;
    }
    // True means only that xdg-open was started; whether it could open the target is not known
    // here.
    return startDetached("xdg-open", {target}, {}, error);
}

std::unique_ptr<UrlOpener> makeXdgOpener()
{
    return std::make_unique<XdgOpener>();
}

} // namespace launcher::platform
