#pragma once

#include <functional>
#include <memory>
#include <string>

namespace launcher::platform
{

// A tray icon with one menu item. run() is the tray loop: it shows the icon,
// calls onReady once on a thread of its own, and returns when quit() is
// called or the desktop ends the loop; then onExit is called.
class Tray
{
public:
    virtual ~Tray() = default;

    struct Icon
    {
        // A multi-image .ico file.
        std::string icoBytes;
    };

    virtual void setIcon(const Icon& icon) = 0;
    virtual void setTooltip(const std::string& tooltip) = 0;
    // Adds the menu item; clicks call onClick (never on the tray loop's own
    // stack, so the handler may block, for example on a question).
    virtual void addMenuItem(const std::string& title, const std::string& tooltip,
                             std::function<void()> onClick) = 0;

    virtual void run(std::function<void()> onReady, std::function<void()> onExit) = 0;
    // Asks the tray loop to end; safe from any thread.
    virtual void quit() = 0;
};

// Yes/no question with a title and a text; blocks until answered.
class MessageBox
{
public:
    virtual ~MessageBox() = default;
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
};

// Number of images in an .ico file, 0 when it is not one.
int icoImageCount(const std::string& icoBytes);

} // namespace launcher::platform
