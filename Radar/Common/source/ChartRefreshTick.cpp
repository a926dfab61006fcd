#include <Radar/Common/ChartRefreshTick.h>

#include <Core/CoreUserSettings.h>

#include <algorithm>
#include <climits>

namespace
{
constexpr qint64 kDefaultIntervalMs = 100;
} // namespace

ChartRefreshTick::ChartRefreshTick(CoreUserSettings* settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, &ChartRefreshTick::onTimeout);
    // A new interval takes effect at once, not after the old one ran out.
    if (m_settings)
        QObject::connect(m_settings, &CoreUserSettings::minimumRefreshIntervalChanged, this,
                         [this]
                         {
                             if (m_timer.isActive())
                                 m_timer.start(intervalMs());
                         });
}

void ChartRefreshTick::start()
{
    m_newFrame = false;
    m_timer.start(intervalMs());
}

void ChartRefreshTick::stop()
{
    m_timer.stop();
}

int ChartRefreshTick::intervalMs() const
{
    const qint64 interval =
        m_settings ? static_cast<qint64>(m_settings->minimumRefreshInterval()) : kDefaultIntervalMs;
    // No interval: the charts follow the frames, at most one a millisecond.
    return static_cast<int>(std::clamp<qint64>(interval, 1, INT_MAX));
}

void ChartRefreshTick::onTimeout()
{
    if (m_newFrame.exchange(false, std::memory_order_acquire))
        emit refresh();
}
