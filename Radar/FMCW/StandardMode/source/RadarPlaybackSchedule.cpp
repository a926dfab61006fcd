/*
 * Turns a frame period and speed into an interval, and sums intervals into due times kept in m_due
 * between calls.
 */
#include <Radar/FMCW/StandardMode/RadarPlaybackSchedule.h>

#include <algorithm>
#include <cmath>

RadarPlaybackSchedule::TimePoint RadarPlaybackSchedule::next(TimePoint now, Interval interval)
{
    if (!m_started)
    {
        m_due = now + interval;
        m_started = true;
        return m_due;
    }
    m_due += interval;
    // With interval 40 and a new due time of 140, now = 180 still keeps 140; now = 181 moves it to
    // 181.
    if (m_due + interval < now)
        m_due = now;
    return m_due;
}

RadarPlaybackSchedule::Interval RadarPlaybackSchedule::interval(float framePeriodS, int speed)
{
    const float ms = framePeriodS * 1000.0f;
    // Also refuses NaN; a day bounds what a corrupt settings file can ask.
    if (!(ms >= 1.0f))
        return Interval(0);
    const long long whole = static_cast<long long>(std::min(ms, 86400000.0f));
    return Interval(whole / std::max(1, speed));
}
