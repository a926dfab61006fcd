/*
 * Passes a target to xdg-open as its single argument in a detached process; the opener class
 * forwards to the same function, so both ways in share one check.
 */
#include "launcher_tasks/platform/url_opener.h"

#include "launcher_tasks/platform/process.h"

namespace launcher_tasks::platform
{
namespace
{

class XdgOpener : public UrlOpener
{
public:
    bool open(const std::string& target, std::string& error) override { return openWithXdg(target, error); }
};

} // namespace

bool openWithXdg(const std::string& target, std::string& error)
{
    // Refused before any process is started, with the target quoted in the error.
    if (target.empty() || target[0] == '-')
    {
        error = "refused to open \"" + target + "\"";
        return false;
    }
    return startDetached("xdg-open", {target}, {}, error);
}

std::unique_ptr<UrlOpener> makeXdgOpener()
{
    return std::make_unique<XdgOpener>();
}

} // namespace launcher_tasks::platform
