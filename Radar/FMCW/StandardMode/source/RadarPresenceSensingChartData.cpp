#include <Radar/FMCW/StandardMode/RadarPresenceSensingChartData.h>

#include <QMutexLocker>

#include <utility>

namespace
{
// Walks a copy of the ring taken in time order, so the worker may go on
// writing while the chart draws.
class PresenceSensingIterator : public ISeriesChartData::Iterator
{
public:
    explicit PresenceSensingIterator(std::vector<QPointF> points) : m_points(std::move(points)) {}

    bool hasNext() override { return m_index < m_points.size(); }
    QPointF next() override { return m_points[m_index++]; }

private:
    std::vector<QPointF> m_points;
    size_t m_index = 0;
};
} // namespace

RadarPresenceSensingChartData::RadarPresenceSensingChartData(QObject* parent) : QObject(parent) {}

void RadarPresenceSensingChartData::reset(size_t capacity)
{
    // Built outside the lock: the GUI thread may be copying the old ring.
    std::vector<QPointF> ring(capacity, QPointF(0.0, 0.0));
    QMutexLocker lock(&m_mutex);
    m_ring.swap(ring);
    m_write = 0;
    m_wrapped = false;
}

void RadarPresenceSensingChartData::store(const QPointF& point)
{
    m_ring[m_write] = point;
    if (++m_write == m_ring.size())
    {
        m_write = 0;
        m_wrapped = true;
    }
}

void RadarPresenceSensingChartData::add(const QPointF& point)
{
    {
        QMutexLocker lock(&m_mutex);
        // Without a ring there is nowhere to store; only the last point is kept.
        if (!m_ring.empty())
        {
            if (m_write == 0 && !m_wrapped)
                store(QPointF(0.0, point.y()));
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        if (!m_ring.empty())
            store(point);
        m_lastPoint = point;
    }
}

QPointF RadarPresenceSensingChartData::lastPoint() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastPoint;
}

void RadarPresenceSensingChartData::setLastPoint(const QPointF& point)
{
    QMutexLocker lock(&m_mutex);
    // QPointF compares fuzzily.
    if (m_lastPoint == point)
        return;
    m_lastPoint = point;
}

ISeriesChartData::Iterator* RadarPresenceSensingChartData::iterator(int)
{
    std::vector<QPointF> points;
    {
        QMutexLocker lock(&m_mutex);
        if (m_ring.empty() || (m_write == 0 && !m_wrapped))
            return nullptr;
        const auto writePos = m_ring.begin() + static_cast<std::ptrdiff_t>(m_write);
        if (m_wrapped)
        {
            points.reserve(m_ring.size());
            points.insert(points.end(), writePos, m_ring.end());
        }
        else
        {
            points.reserve(m_write);
        }
        points.insert(points.end(), m_ring.begin(), writePos);
    }
    return new PresenceSensingIterator(std::move(points));
}

void RadarPresenceSensingChartData::clear()
{
    // Guarded as well: a chart refresh may still be iterating when the
    // acquisition stops.
    std::vector<QPointF> released;
    QMutexLocker lock(&m_mutex);
    m_ring.swap(released);
    m_write = 0;
    m_wrapped = false;
    m_lastPoint = QPointF(0.0, 0.0);
}
