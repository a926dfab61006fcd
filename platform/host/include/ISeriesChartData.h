#pragma once
// Data behind one line chart of the host's SeriesChart. Modules implement it
// and hand it to QML as an ISeriesChartData* (a registered metatype).

#include <QMetaType>
#include <QPointF>

class ISeriesChartData
{
public:
    // A snapshot over the points of one series: it shares ownership of the
    // data it walks, so replacing or clearing the chart data does not
    // invalidate an iterator already handed out.
    class Iterator
    {
    public:
        virtual ~Iterator() = default;
        virtual bool hasNext() = 0;
        virtual QPointF next() = 0;
    };

    virtual ~ISeriesChartData() = default;
    virtual bool isValid() = 0;
    virtual int seriesCount() = 0;
    // New iterator owned by the caller; null when the series does not exist
    // or no data is present.
    virtual Iterator* iterator(int series) = 0;
    virtual void clear() = 0;
};

Q_DECLARE_METATYPE(ISeriesChartData*)
