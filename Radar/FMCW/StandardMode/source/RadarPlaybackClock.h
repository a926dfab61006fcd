#pragma once
// The clock that paces a replay: the steady clock in use, a manual one in
// tests, so that pacing can be checked without measuring sleeps.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class IRadarPlaybackClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IRadarPlaybackClock() = default;
    virtual TimePoint now() = 0;
    // Waits on condition, whose mutex the caller holds in lock, until the
    // given time or until done holds; true when done ended the wait. done is
    // checked at each wake-up of the condition, so a stop that notifies it
    // ends the wait at once, whatever the time.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           TimePoint time, const std::function<bool()>& done) = 0;
};

class RadarSteadyClock : public IRadarPlaybackClock
{
public:
    // What no one notifies (a thread's interruption request) is seen within
    // this slice of a wait.
    static constexpr std::chrono::milliseconds kWaitSlice{20};

    TimePoint now() override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, TimePoint time,
                   const std::function<bool()>& done) override;
};
