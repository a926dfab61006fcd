/*
 * Copies the points of a chart data source into one polygon per series and paints them with grid,
 * titles and legend. Only refresh reads the source; painting and pointCount work on the copy, so
 * new source data shows after another refresh. A view rectangle in data units selects what is
 * visible: toItem and toValue map between it and item pixels, zoom and pan move it, and setting a
 * range limit resets it to the full range. Changes only schedule a repaint through update; paint
 * runs later and alters no member.
 */
#include "SeriesPlot.h"

#include "ISeriesChartData.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace
{

// Pixels kept free around the plot area for the tick labels, titles and the turned y title. A 400
// by 300 item leaves an area of 318 by 218.
constexpr double kLeft = 70, kRight = 12, kTop = 34, kBottom = 48;

} // namespace

SeriesPlot::SeriesPlot(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The MEMBER properties have no setter that could call update, so their shared notify signal
    // triggers the repaint.
    connect(this, &SeriesPlot::appearanceChanged, this, [this] { update(); });
}

void SeriesPlot::setChartData(const QVariant& data)
{
    m_chartData = data;
    emit chartDataChanged();
    refresh();
}

void SeriesPlot::setXMin(double value)
{
    m_xMin = value;
    // zoomFull emits rangeChanged, which is also the notify signal of xMin, so no separate emit is
    // needed. It drops the current zoom and pan as well, even if the value is the same as before.
    zoomFull();
}

void SeriesPlot::setXMax(double value)
{
    m_xMax = value;
    zoomFull();
}

void SeriesPlot::setYMin(double value)
{
    m_yMin = value;
    zoomFull();
}

void SeriesPlot::setYMax(double value)
{
    m_yMax = value;
    zoomFull();
}

QRectF SeriesPlot::plotArea() const
{
    // Clamped at zero so that an item smaller than its margins gives an empty area, which paint
    // and pan test for, instead of a negative size.
    return QRectF(kLeft, kTop, qMax(0.0, width() - kLeft - kRight), qMax(0.0, height() - kTop - kBottom));
}

void SeriesPlot::refresh()
{
    // Cleared before the source is examined, so missing or invalid data gives an empty chart
    // rather than the old lines.
    m_series.clear();
    auto* data = m_chartData.value<ISeriesChartData*>();
    if (data && data->isValid())
    {
        const int count = data->seriesCount();
        // Sized up front so that a series without an iterator still holds its index, with no
        // points; names and colours are looked up by that index.
        m_series.resize(qMax(0, count));
        for (int s = 0; s < count; ++s)
        {
            std::unique_ptr<ISeriesChartData::Iterator> it(data->iterator(s));
            if (!it)
                continue;
            QPolygonF& points = m_series[s];
            while (it->hasNext())
                points.append(it->next());
        }
    }
    emit dataRead();
    update();
}

void SeriesPlot::zoomFull()
{
    m_viewX0 = m_xMin;
    m_viewX1 = m_xMax;
    m_viewY0 = m_yMin;
    m_viewY1 = m_yMax;
    emit rangeChanged();
    update();
}

void SeriesPlot::zoom(double factor, double atX, double atY)
{
    if (factor <= 0)
        return;
    // Taken before the view changes, because this value must stay under the cursor.
    const QPointF at = toValue(QPointF(atX, atY));
    // The x limit is a ratio: a range of 0 to 100 with limit 10 allows a view no narrower than 10,
    // and 0 sets no limit. The qMin below keeps the lower bound from passing the upper one when
    // the limit is under 1.
    const double minWidth = m_xZoomLimit > 0 ? (m_xMax - m_xMin) / m_xZoomLimit : 0;
    const double width =
        qBound(qMin(minWidth, m_xMax - m_xMin), (m_viewX1 - m_viewX0) * factor, m_xMax - m_xMin);
    // Unlike the x limit, the y limit is a height in data units, not a ratio.
    const double height = qMax((m_viewY1 - m_viewY0) * factor, m_yZoomLimit);
    // Shares of the view left of and below the cursor, kept the same in the new view. With a view
    // of 0 to 100, the cursor at 25 and factor 0.5, fx is 0.25 and width 50, so the view becomes
    // 12.5 to 62.5 and 25 is still a quarter of the way in.
    const double fx = (at.x() - m_viewX0) / qMax(1e-12, m_viewX1 - m_viewX0);
    const double fy = (at.y() - m_viewY0) / qMax(1e-12, m_viewY1 - m_viewY0);
    m_viewX0 = at.x() - fx * width;
    m_viewX1 = m_viewX0 + width;
    m_viewY0 = at.y() - fy * height;
    m_viewY1 = m_viewY0 + height;
    emit rangeChanged();
    update();
}

void SeriesPlot::pan(double dx, double dy)
{
    const QRectF area = plotArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // Converts the drag from pixels to data units at the current zoom. Dragging 50 pixels right on
    // an area 200 wide that shows 0 to 40 is 10 units, so the view becomes -10 to 30 and the curve
    // follows the pointer.
    const double vx = dx / area.width() * (m_viewX1 - m_viewX0);
    const double vy = dy / area.height() * (m_viewY1 - m_viewY0);
    m_viewX0 -= vx;
    m_viewX1 -= vx;
    // Added where x is subtracted, because item y grows downwards while values grow upwards.
    m_viewY0 += vy;
    m_viewY1 += vy;
    update();
}

QString SeriesPlot::valueAt(double itemX, double itemY) const
{
    if (!plotArea().contains(QPointF(itemX, itemY)))
        return {};
    const QPointF v = toValue(QPointF(itemX, itemY));
    return QStringLiteral("%1, %2")
        .arg(v.x() * m_xScale, 0, 'f', m_xDecimals)
        .arg(v.y(), 0, 'f', m_yDecimals);
}

int SeriesPlot::pointCount(int series) const
{
    return series >= 0 && series < m_series.size() ? int(m_series[series].size()) : 0;
}

QColor SeriesPlot::seriesColor(int series) const
{
    // Series beyond the named ones share the marker colour. With no names at all this rule is off
    // and every index uses the palette.
    if (series >= m_names.size() && !m_names.isEmpty())
        return m_markerColor;
    // Only a variant holding exactly a QVector<QColor> is read here; other lists are read entry by
    // entry below. Both palettes repeat: with 3 colours, series 4 takes entry 1.
    if (m_colors.canConvert<QVector<QColor>>() && m_colors.userType() == qMetaTypeId<QVector<QColor>>())
    {
        const auto colors = m_colors.value<QVector<QColor>>();
        if (!colors.isEmpty())
            return colors[series % colors.size()];
    }
    else
    {
        const QVariantList colors = m_colors.toList();
        if (!colors.isEmpty())
            return colors[series % colors.size()].value<QColor>();
    }
    // Without a palette the hue moves on 67 degrees per series and wraps, so series 6 gets 402 -
    // 360 = 42.
    return QColor::fromHsv((series * 67) % 360, 200, 200);
}

QPointF SeriesPlot::toItem(const QPointF& value) const
{
    const QRectF area = plotArea();
    // The tiny floor avoids a division by zero when the view has no width. Values outside the view
    // map outside the area, and paint clips them.
    const double x = area.left() + (value.x() - m_viewX0) / qMax(1e-12, m_viewX1 - m_viewX0) * area.width();
    const double y =
        area.bottom() - (value.y() - m_viewY0) / qMax(1e-12, m_viewY1 - m_viewY0) * area.height();
    return {x, y};
}

QPointF SeriesPlot::toValue(const QPointF& item) const
{
    const QRectF area = plotArea();
    const double x = m_viewX0 + (item.x() - area.left()) / qMax(1e-12, area.width()) * (m_viewX1 - m_viewX0);
    // Measured up from the bottom edge, the inverse of toItem, so a value survives the round trip.
    const double y =
        m_viewY0 + (area.bottom() - item.y()) / qMax(1e-12, area.height()) * (m_viewY1 - m_viewY0);
    return {x, y};
}

QVector<SeriesPlot::Tick> SeriesPlot::yAxisTicks() const
{
    QVector<Tick> result;
    // Ordered so that the range test below also works when yMin is set above yMax.
    const double low = qMin(m_viewY0, m_viewY1), high = qMax(m_viewY0, m_viewY1);
    if (!m_yLabels.isEmpty())
    {
        for (const QVariant& entry : m_yLabels)
        {
            const QVariantMap named = entry.toMap();
            const double value = named.value(QStringLiteral("value")).toDouble();
            if (value >= low && value <= high)
                result.append({value, named.value(QStringLiteral("text")).toString()});
        }
        return result;
    }
    for (int i = 0; i < m_yTicks; ++i)
    {
        // Runs from 0 to 1 with both ends included: 5 ticks give 0, 0.25, 0.5, 0.75 and 1. A
        // single tick would divide by zero, so it sits at the start of the view.
        const double f = m_yTicks > 1 ? double(i) / (m_yTicks - 1) : 0;
        const double value = m_viewY0 + f * (m_viewY1 - m_viewY0);
        result.append({value, QString::number(value, 'f', m_yDecimals)});
    }
    return result;
}

QStringList SeriesPlot::yTickLabels() const
{
    QStringList labels;
    for (const Tick& tick : yAxisTicks())
        labels << tick.label;
    return labels;
}

void SeriesPlot::paint(QPainter* painter)
{
    const QRectF area = plotArea();
    painter->fillRect(boundingRect(), Qt::white);
    if (area.width() <= 0 || area.height() <= 0)
        return;

    QFont font = painter->font();
    font.setPixelSize(m_axisTickFontSize);
    painter->setFont(font);
    painter->setPen(QColor(0xd0, 0xd0, 0xd0));
    const QFontMetrics ticks(font);
    for (int i = 0; i < m_xTicks; ++i)
    {
        const double f = m_xTicks > 1 ? double(i) / (m_xTicks - 1) : 0;
        const double x = area.left() + f * area.width();
        painter->setPen(QColor(0xe0, 0xe0, 0xe0));
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter->setPen(Qt::black);
        // The ticks stay at fixed places in the area, and their numbers follow the view when it is
        // zoomed or panned.
        const QString label =
            QString::number((m_viewX0 + f * (m_viewX1 - m_viewX0)) * m_xScale, 'f', m_xDecimals);
        // Centred under its tick, but kept inside the item: the last label
        // would otherwise be cut at the right edge.
        const double labelWidth = ticks.horizontalAdvance(label);
        const double left = qBound(0.0, x - labelWidth / 2.0, qMax(0.0, width() - labelWidth));
        painter->drawText(QPointF(left, area.bottom() + ticks.height()), label);
    }
    for (const Tick& tick : yAxisTicks())
    {
        const double y = toItem(QPointF(m_viewX0, tick.value)).y();
        painter->setPen(QColor(0xe0, 0xe0, 0xe0));
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter->setPen(Qt::black);
        painter->drawText(
            QPointF(area.left() - 6 - ticks.horizontalAdvance(tick.label), y + ticks.ascent() / 2.0),
            tick.label);
    }
    painter->setPen(Qt::black);
    painter->drawRect(area);

    // The clip keeps zoomed lines out of the margins. It has to be lifted again before the titles,
    // which are drawn outside the area.
    painter->save();
    painter->setClipRect(area);
    for (int s = 0; s < m_series.size(); ++s)
    {
        const QPolygonF& points = m_series[s];
        if (points.isEmpty())
            continue;
        QPolygonF line;
        line.reserve(points.size());
        for (const QPointF& p : points)
            line.append(toItem(p));
        const QColor color = seriesColor(s);
        painter->setPen(QPen(color, m_lineWidth));
        if (m_polygon)
        {
            QPolygonF filled = line;
            // Two corners close the shape along the bottom edge, first below the last point and
            // then below the first; the opposite order would make the outline cross itself.
            filled.append(QPointF(line.last().x(), area.bottom()));
            filled.append(QPointF(line.first().x(), area.bottom()));
            QColor fill = color;
            fill.setAlpha(60);
            painter->setBrush(fill);
            painter->drawPolygon(filled);
            painter->setBrush(Qt::NoBrush);
        }
        else
        {
            painter->drawPolyline(line);
        }
    }
    painter->restore();

    font.setPixelSize(m_titleFontSize);
    font.setBold(true);
    painter->setFont(font);
    painter->drawText(QRectF(0, 0, width(), kTop - 4), Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    font.setBold(false);
    font.setPixelSize(m_axisTitleFontSize);
    painter->setFont(font);
    painter->drawText(QRectF(area.left(), height() - kBottom / 2, area.width(), kBottom / 2), Qt::AlignCenter,
                      m_xTitle);
    painter->save();
    // The text is turned to read upwards about this origin. Its rectangle is centred there and as
    // wide as the area is high, since the axes are swapped.
    painter->translate(14, area.center().y());
    painter->rotate(-90);
    painter->drawText(QRectF(-area.height() / 2, -12, area.height(), 24), Qt::AlignCenter, m_yTitle);
    painter->restore();

    font.setPixelSize(m_legendFontSize);
    painter->setFont(font);
    const QFontMetrics legend(font);
    double y = area.top() + 6;
    // Stops at the shorter list, so series drawn in the marker colour for want of a name get no
    // entry.
    for (int s = 0; s < m_series.size() && s < m_names.size(); ++s)
    {
        const QString text = m_prefix + m_names[s];
        // Leaves 18 pixels for the colour box and its gap, and 6 between the text and the right
        // edge.
        const double x = area.right() - 24 - legend.horizontalAdvance(text);
        painter->fillRect(QRectF(x, y + 3, 14, legend.height() - 6), seriesColor(s));
        painter->setPen(Qt::black);
        painter->drawText(QPointF(x + 18, y + legend.ascent()), text);
        y += legend.height() + 2;
    }
}

void SeriesPlot::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    // The base class has to process the new size as well. plotArea is computed from width and
    // height, so the signal tells its readers to fetch it again.
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    emit geometryUpdated();
}
