#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace launcher::platform
{

// Runs menu-item clicks one after the other on a thread of its own, so that a
// click handler may block (for example on a question) without stalling the
// tray loop. Clicks that arrive while one is handled are counted, not lost.
class ClickWorker
{
public:
    explicit ClickWorker(std::function<void()> handler) : handler_(std::move(handler))
    {
        thread_ = std::thread([this] { loop(); });
    }

    ~ClickWorker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void click()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++pending_;
        }
        wake_.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;)
        {
            wake_.wait(lock, [this] { return stop_ || pending_ > 0; });
            if (stop_)
                return;
            --pending_;
            lock.unlock();
            handler_();
            lock.lock();
        }
    }

    std::function<void()> handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int pending_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace launcher::platform
