#pragma once

#include <QColor>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ISeriesChartData;

// A line chart painted from an ISeriesChartData: axes with ticks and titles,
// one line (or filled polygon) per series, a legend, zoom within limits and
// value read-out. Used by the QML component SeriesChart.
class SeriesPlot : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QVariant chartData READ chartData WRITE setChartData NOTIFY chartDataChanged)
    Q_PROPERTY(QStringList seriesNames MEMBER m_names NOTIFY appearanceChanged)
    Q_PROPERTY(QString seriesPrefix MEMBER m_prefix NOTIFY appearanceChanged)
    Q_PROPERTY(QColor markerColor MEMBER m_markerColor NOTIFY appearanceChanged)
    Q_PROPERTY(QVariant colors MEMBER m_colors NOTIFY appearanceChanged)
    Q_PROPERTY(int lineWidth MEMBER m_lineWidth NOTIFY appearanceChanged)
    Q_PROPERTY(bool polygon MEMBER m_polygon NOTIFY appearanceChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY appearanceChanged)
    Q_PROPERTY(QString xTitle MEMBER m_xTitle NOTIFY appearanceChanged)
    Q_PROPERTY(QString yTitle MEMBER m_yTitle NOTIFY appearanceChanged)
    Q_PROPERTY(int titleFontSize MEMBER m_titleFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int axisTitleFontSize MEMBER m_axisTitleFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int axisTickFontSize MEMBER m_axisTickFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int legendFontSize MEMBER m_legendFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int xTicks MEMBER m_xTicks NOTIFY appearanceChanged)
    Q_PROPERTY(int yTicks MEMBER m_yTicks NOTIFY appearanceChanged)
    Q_PROPERTY(int xDecimals MEMBER m_xDecimals NOTIFY appearanceChanged)
    Q_PROPERTY(int yDecimals MEMBER m_yDecimals NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList yLabels MEMBER m_yLabels NOTIFY appearanceChanged)
    Q_PROPERTY(double xMin READ xMin WRITE setXMin NOTIFY rangeChanged)
    Q_PROPERTY(double xMax READ xMax WRITE setXMax NOTIFY rangeChanged)
    Q_PROPERTY(double yMin READ yMin WRITE setYMin NOTIFY rangeChanged)
    Q_PROPERTY(double yMax READ yMax WRITE setYMax NOTIFY rangeChanged)
    Q_PROPERTY(double xZoomLimit MEMBER m_xZoomLimit NOTIFY appearanceChanged)
    // Shown x = data x * xScale (ticks and read-out); ranges stay in data units.
    Q_PROPERTY(double xScale MEMBER m_xScale NOTIFY appearanceChanged)
    Q_PROPERTY(double yZoomLimit MEMBER m_yZoomLimit NOTIFY appearanceChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY dataRead)
    Q_PROPERTY(QRectF plotArea READ plotArea NOTIFY geometryUpdated)

public:
    explicit SeriesPlot(QQuickItem* parent = nullptr);

    QVariant chartData() const { return m_chartData; }
    void setChartData(const QVariant& data);
    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    void setXMin(double value);
    void setXMax(double value);
    void setYMin(double value);
    void setYMax(double value);
    int seriesCount() const { return int(m_series.size()); }
    QRectF plotArea() const;

    // Reads every series again through fresh iterators.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void zoomFull();
    // Zooms by factor (< 1 zooms in) around a point of the item; the view
    // never gets narrower than the zoom limits.
    Q_INVOKABLE void zoom(double factor, double atX, double atY);
    Q_INVOKABLE void pan(double dx, double dy);
    // "x, y" of the point under the item coordinate, empty outside the plot.
    Q_INVOKABLE QString valueAt(double itemX, double itemY) const;
    Q_INVOKABLE int pointCount(int series) const;
    // The labels of the y axis as drawn, from the bottom up.
    Q_INVOKABLE QStringList yTickLabels() const;

    void paint(QPainter* painter) override;

signals:
    void chartDataChanged();
    void appearanceChanged();
    void rangeChanged();
    void dataRead();
    void geometryUpdated();

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Tick
    {
        double value;
        QString label;
    };
    // yTicks numbers spread evenly over the view, or the yLabels inside it.
    QVector<Tick> yAxisTicks() const;
    QColor seriesColor(int series) const;
    QPointF toItem(const QPointF& value) const;
    QPointF toValue(const QPointF& item) const;

    QVariant m_chartData;
    QVector<QPolygonF> m_series;
    QStringList m_names;
    QString m_prefix;
    QColor m_markerColor = QColor(Qt::red);
    QVariant m_colors; // a list of colours or a QVector<QColor>
    int m_lineWidth = 1;
    bool m_polygon = false;
    QString m_title, m_xTitle, m_yTitle;
    int m_titleFontSize = 16, m_axisTitleFontSize = 16, m_axisTickFontSize = 14, m_legendFontSize = 14;
    int m_xTicks = 5, m_yTicks = 5, m_xDecimals = 0, m_yDecimals = 2;
    QVariantList m_yLabels; // {value, text} maps: named values instead of numbers
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1;
    double m_xZoomLimit = 0, m_yZoomLimit = 0;
    double m_xScale = 1;
    // The visible part of the full range.
    double m_viewX0 = 0, m_viewX1 = 1, m_viewY0 = 0, m_viewY1 = 1;
};
