#pragma once
// Due times of replayed frames. Each frame is due one interval after the
// previous frame's due time, not after the consumer came back, so the time
// spent on a frame does not add up into drift. A consumer that fell more
// than one interval behind (a stall, a long pause) starts afresh from now
// instead of catching up with a burst of frames.

#include <Radar/FMCW/StandardMode/RadarPlaybackClock.h>

class RadarPlaybackSchedule
{
public:
    using TimePoint = IRadarPlaybackClock::TimePoint;
    using Interval = std::chrono::milliseconds;

    // The due time of the next frame, asked at now.
    TimePoint next(TimePoint now, Interval interval);
    // The next frame is due one interval after it is asked for.
    void restart() { m_started = false; }

    // truncate(frame period in ms, single precision) / speed, the speed taken
    // as at least 1; a period that is not a positive number gives 0.
    static Interval interval(float framePeriodS, int speed);

private:
    TimePoint m_due{};
    bool m_started = false;
};
