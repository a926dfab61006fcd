#pragma once
// The clock that paces a replay: the steady clock in use, a manual one in
// tests, so that pacing can be checked without measuring sleeps.

#include <chrono>

class IRadarPlaybackClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IRadarPlaybackClock() = default;
    virtual TimePoint now() = 0;
    // Returns at the given time at the earliest (at once when it has passed).
    virtual void sleepUntil(TimePoint time) = 0;
};

class RadarSteadyClock : public IRadarPlaybackClock
{
public:
    TimePoint now() override;
    void sleepUntil(TimePoint time) override;
};
