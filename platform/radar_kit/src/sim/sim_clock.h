// Simulated time shared by every board: real time times a scale factor, or
// a clock that only moves when a test advances it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qdx::sim
{

class SimClock
{
public:
    static SimClock& instance();

    // Simulated seconds since start.
    double now() const;

    void setScale(double factor);
    void setManual(bool manual);
    void advance(double seconds);
    bool manual() const;

    // Blocks until the simulated time reaches deadline; in manual mode at
    // most realBound of real time. Returns true when the deadline was reached.
    bool sleepUntil(double deadline, std::chrono::nanoseconds realBound);

private:
    SimClock();
    double nowLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable advanced_;
    std::chrono::steady_clock::time_point realBase_;
    double simBase_ = 0.0;
    double scale_ = 1.0;
    bool manual_ = false;
};

} // namespace qdx::sim
