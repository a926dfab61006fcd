/*
 * Blocks the thread that calls run() until quit() sets a flag from another thread, then runs the
 * exit callback on the blocked thread.
 */
#include "HeadlessTray.h"

#include <thread>

namespace launcher::platform
{

void HeadlessTray::run(std::function<void()> onReady, std::function<void()> onExit)
{
    if (onReady)
        std::thread(std::move(onReady)).detach();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The flag is tested before sleeping, so a quit() that came earlier still ends the loop,
        // and a spurious wakeup does not.
        quit_.wait(lock, [this] { return quitRequested_; });
    }
    if (onExit)
        onExit();
}

void HeadlessTray::quit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitRequested_ = true;
    }
    quit_.notify_all();
}

} // namespace launcher::platform
