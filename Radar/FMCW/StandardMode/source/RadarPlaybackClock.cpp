/*
 * Sleeps on the condition in slices of at most kWaitSlice, testing done before the time on each
 * pass.
 */
#include <Radar/FMCW/StandardMode/RadarPlaybackClock.h>

#include <algorithm>

RadarSteadyClock::TimePoint RadarSteadyClock::now()
{
    return std::chrono::steady_clock::now();
}

bool RadarSteadyClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                 TimePoint time, const std::function<bool()>& done)
{
    while (!done())
    {
        const TimePoint current = now();
        if (current >= time)
            return false;
        // A deadline 50 ms away takes slices of about 20, 20 and 10 ms.
        condition.wait_until(lock, std::min(time, current + kWaitSlice));
    }
    return true;
}
