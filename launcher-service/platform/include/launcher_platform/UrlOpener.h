#pragma once
// Opens a URL or a file with the user's default handler.
#include <memory>
#include <string>

namespace launcher::platform
{

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Starts the handler without waiting; false only when it cannot be started.
    virtual bool open(const std::string& target, std::string* error) = 0;
};

// Why a target cannot be opened as it is, or empty: one beginning with "-"
// the handler would read as an option, and one holding a NUL would be cut
// short there.
std::string openRefusal(const std::string& target);

// xdg-open, for the targets openRefusal lets through.
std::unique_ptr<UrlOpener> makeXdgOpener();

bool openWithXdg(const std::string& target, std::string* error);

} // namespace launcher::platform
