#include "RadarPlaybackClock.h"

#include <thread>

RadarSteadyClock::TimePoint RadarSteadyClock::now()
{
    return std::chrono::steady_clock::now();
}

void RadarSteadyClock::sleepUntil(TimePoint time)
{
    std::this_thread::sleep_until(time);
}
