#pragma once
// Desktop toasts: an application id, a title, a message and optional buttons
// whose argument is opened with the system's handler when pressed.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher::platform
{

struct ToastButton
{
    std::string label;
    std::string argument; // activation type "protocol": opened when pressed; empty opens nothing
};

struct Toast
{
    std::string appId;
    std::string title;
    std::string message;
    std::vector<ToastButton> buttons;
};

class Toaster
{
public:
    virtual ~Toaster() = default;
    // Shows the toast; false with the error when the desktop did not take it.
    virtual bool show(const Toast& toast, std::string* error) = 0;
};

// Freedesktop notifications over the session D-Bus. The toast is handed to the
// helper program, which shows it and, when it has buttons, stays behind to act
// on a press after the caller has ended.
std::unique_ptr<Toaster> makeDesktopToaster(std::filesystem::path helperProgram);

} // namespace launcher::platform
