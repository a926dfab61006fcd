#pragma once
// Presence state over time for the presence-sensing line chart: a fixed-size
// ring of (time, presence) points written by the acquisition worker and read
// by the GUI thread through snapshot iterators.

#include <ISeriesChartData.h>

#include <QMutex>
#include <QObject>
#include <QPointF>

#include <cstddef>
#include <vector>

class RadarPresenceSensingChartData : public QObject, public ISeriesChartData
{
    Q_OBJECT
    Q_PROPERTY(QPointF lastPoint READ lastPoint WRITE setLastPoint)

public:
    explicit RadarPresenceSensingChartData(QObject* parent = nullptr);

    // Replaces the ring by capacity points (0, 0) and starts it empty.
    void reset(size_t capacity);
    // Appends a point; the first point after a reset is preceded by (0, y)
    // so that the line starts at time 0.
    void add(const QPointF& point);

    QPointF lastPoint() const;
    void setLastPoint(const QPointF& point);

    bool isValid() override { return true; }
    int seriesCount() override { return 1; }
    Iterator* iterator(int series) override;
    void clear() override;

private:
    // Caller holds m_mutex.
    void store(const QPointF& point);

    mutable QMutex m_mutex;
    std::vector<QPointF> m_ring;
    size_t m_write = 0;
    bool m_wrapped = false;
    QPointF m_lastPoint;
};
