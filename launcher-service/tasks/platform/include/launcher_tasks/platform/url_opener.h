#pragma once
// Opens a URL or a file with the user's default handler.
#include <memory>
#include <string>

namespace launcher_tasks::platform
{

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Starts the handler without waiting; false only when it cannot be started.
    virtual bool open(const std::string& target, std::string& error) = 0;
};

// xdg-open. A target beginning with "-" is refused, since the handler would
// read it as an option.
std::unique_ptr<UrlOpener> makeXdgOpener();

bool openWithXdg(const std::string& target, std::string& error);

} // namespace launcher_tasks::platform
