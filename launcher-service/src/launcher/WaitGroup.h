/*
 * Lets one thread block until the tasks others announced have ended: add() raises a count, done()
 * lowers it, and wait() sleeps until it is zero.
 */
#pragma once

#include <condition_variable>
#include <mutex>

namespace launcher
{

// Counts running start-up and clean-up tasks; main waits for all of them.
class WaitGroup
{
public:
    void add(int n = 1)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ += n;
    }

    void done()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--count_ <= 0)
        {
            // Clamped so that a surplus done() can't leave -1, which the == 0 test in wait() would
            // never accept.
            count_ = 0;
            zero_.notify_all();
        }
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        zero_.wait(lock, [this] { return count_ == 0; });
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable zero_;
    int count_ = 0;
};

} // namespace launcher
