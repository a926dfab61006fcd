/*
 * Computes simulated time from a pair of bases: simBase_ was the time at realBase_, and real
 * seconds since then count scale_ times, or not at all in manual mode. setScale() and setManual()
 * first fold the elapsed time into new bases, so the clock does not jump on a switch. Changes wake
 * the sleepers, which then work out their wait again.
 */
#include "sim_clock.h"

#include <algorithm>

namespace qdx::sim
{

SimClock& SimClock::instance()
{
    static SimClock clock;
    return clock;
}

SimClock::SimClock() : realBase_(std::chrono::steady_clock::now()) {}

double SimClock::nowLocked() const
{
    if (manual_)
    {
        return simBase_;
    }
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - realBase_;
    return simBase_ + real.count() * scale_;
}

double SimClock::now() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nowLocked();
}

// At scale 1 for 10 s and then 4, the reading 2 s later is 10 + 2 * 4 = 18. The negated test also
// rejects NaN, and sleepUntil() divides by the scale.
void SimClock::setScale(double factor)
{
    if (!(factor > 0.0))
    {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    simBase_ = nowLocked();
    realBase_ = std::chrono::steady_clock::now();
    scale_ = factor;
    manual_ = false;
    advanced_.notify_all();
}

void SimClock::setManual(bool manual)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Read while manual_ still has its old value, or the switch would drop or add time.
    simBase_ = nowLocked();
    realBase_ = std::chrono::steady_clock::now();
    manual_ = manual;
    advanced_.notify_all();
}

void SimClock::advance(double seconds)
{
    if (!(seconds > 0.0))
    {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (manual_)
    {
        simBase_ += seconds;
    }
    else
    {
        simBase_ = nowLocked() + seconds;
        realBase_ = std::chrono::steady_clock::now();
    }
    advanced_.notify_all();
}

bool SimClock::manual() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return manual_;
}

bool SimClock::sleepUntil(double deadline, std::chrono::nanoseconds realBound)
{
    const auto realEnd = std::chrono::steady_clock::now() + realBound;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;)
    {
        const double now = nowLocked();
        if (now >= deadline)
        {
            return true;
        }
        const auto realNow = std::chrono::steady_clock::now();
        if (manual_ && realNow >= realEnd)
        {
            return false;
        }
        auto wait = manual_ ? realEnd - realNow
                            : std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>((deadline - now) / scale_));
        // The lower limit keeps a remainder that rounds to zero ticks from making the loop spin.
        advanced_.wait_for(lock, std::max(wait, std::chrono::steady_clock::duration(1000)));
    }
}

} // namespace qdx::sim
