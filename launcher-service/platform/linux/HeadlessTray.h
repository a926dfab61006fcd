#pragma once

#include "launcher_platform/Tray.h"

#include <condition_variable>
#include <mutex>

namespace launcher::platform
{

// Tray loop without a desktop: nothing is shown, the ready callback runs at
// once and the loop waits until quit() is called.
class HeadlessTray : public Tray
{
public:
    void setIcon(const Icon&) override {}
    void setTooltip(const std::string&) override {}
    void addMenuItem(const std::string&, const std::string&, std::function<void()>) override {}
    void run(std::function<void()> onReady, std::function<void()> onExit) override;
    void quit() override;

private:
    std::mutex mutex_;
    std::condition_variable quit_;
    bool quitRequested_ = false;
};

// Without a desktop there is nobody to ask; the answer is No, so the service
// never ends without a confirmed request (SIGTERM is the headless quit).
class HeadlessMessageBox : public MessageBox
{
public:
    bool askYesNo(const std::string&, const std::string&) override { return false; }
};

} // namespace launcher::platform
