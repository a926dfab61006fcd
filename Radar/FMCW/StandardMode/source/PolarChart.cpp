/*
 * Paints a half-disc radar chart from values that setters stored earlier. The setters for
 * segments, activity, targets and the axis label also request a repaint; the others only store, so
 * their value shows at the next paint. Each paint first derives centre and radius from the item's
 * size and fonts and sums the segment widths; the drawing methods read these fields, so they must
 * not run before that. Chart angles run clockwise from straight up, Qt's arcs counter-clockwise
 * from the right in sixteenths of a degree, so an angle converts as 90 minus itself, times 16.
 */
#include <Radar/FMCW/StandardMode/PolarChart.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// Without a size the application's default font size stays.
QFont boldFont(int pixelSize = 0)
{
    QFont font;
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QPen widePen(const QColor& colour, double width, Qt::PenStyle style)
{
    QPen pen(QBrush(colour), width, style, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// Clamps before narrowing: 200 becomes 127, whereas a bare cast would wrap it to -56.
qint8 tickCount(int value)
{
    return static_cast<qint8>(std::max(-128, std::min(127, value)));
}

// Reports whether the member changed, so that a caller can skip the repaint for an equal value, as
// setAxisLabel does.
template <typename T> bool assign(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

// The segment list starts empty but allocated, because updateGeometry and the segment drawing
// dereference it without a null check.
PolarChart::PolarChart(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_axisLabelFont(boldFont()), m_axisTickFont(boldFont()),
      m_segmentLabelFont(boldFont(24)), m_targetFont(boldFont(22)), m_legendFont(boldFont()),
      m_outlinePen(Qt::black, 1), m_gridPen(widePen(QColor(192, 192, 192), 1.0, Qt::DashLine)),
      m_segmentPen(widePen(Qt::black, 3.0, Qt::SolidLine)),
      m_segments(std::make_shared<std::vector<Segment>>()),
      m_targets(std::make_shared<QVector<TrackedObject>>())
{
}

// Builds a fresh list and then replaces the old one, so segments are inactive until the next
// setSegmentActivity. A width of 44.9 is kept as 44; a non-finite one becomes 0 but keeps its
// place, so activity entry i still belongs to segment i.
void PolarChart::setSegments(const QVector<float>& degrees)
{
    auto segments = std::make_shared<std::vector<Segment>>();
    segments->reserve(static_cast<size_t>(degrees.size()));
    for (int i = 0; i < degrees.size(); ++i)
    {
        // A border that is no number, or beyond a full turn, would make the
        // conversion to whole degrees undefined.
        const float value = std::isfinite(degrees[i]) ? std::clamp(degrees[i], -360.0f, 360.0f) : 0.0f;
        segments->push_back(Segment{QStringLiteral("S%1").arg(i + 1), static_cast<int32_t>(value), false});
    }
    m_segments = std::move(segments);
    update();
}

// Updates the flags in place. A null list changes none, and a list shorter than the segments
// leaves the flags of the remaining ones as they were.
void PolarChart::setSegmentActivity(std::shared_ptr<QVector<int>> activity)
{
    if (activity)
    {
        // Entries beyond the segment list belong to no segment.
        const size_t count = std::min(static_cast<size_t>(activity->size()), m_segments->size());
        for (size_t i = 0; i < count; ++i)
            (*m_segments)[i].active = activity->at(static_cast<int>(i)) != 0;
    }
    update();
}

void PolarChart::setTargets(std::shared_ptr<QVector<TrackedObject>> targets)
{
    m_targets = std::move(targets);
    update();
}

void PolarChart::setAngleTick(double value)
{
    assign(m_angleTick, value);
}
void PolarChart::setAngleLeftTickCount(int value)
{
    assign(m_angleLeftTickCount, tickCount(value));
}
void PolarChart::setAngleRightTickCount(int value)
{
    assign(m_angleRightTickCount, tickCount(value));
}
void PolarChart::setDistanceMax(double value)
{
    assign(m_distanceMax, value);
}
void PolarChart::setDistanceTicks(int value)
{
    assign(m_distanceTicks, value);
}
void PolarChart::setAxisLabelFont(const QFont& value)
{
    assign(m_axisLabelFont, value);
}
void PolarChart::setAxisTickFont(const QFont& value)
{
    assign(m_axisTickFont, value);
}
void PolarChart::setSegmentLabelFont(const QFont& value)
{
    assign(m_segmentLabelFont, value);
}
void PolarChart::setTargetFont(const QFont& value)
{
    assign(m_targetFont, value);
}
void PolarChart::setTargetsVisible(bool value)
{
    assign(m_targetsVisible, value);
}
void PolarChart::setUnitFactor(double value)
{
    assign(m_unitFactor, value);
}
void PolarChart::setUnitPrecision(int value)
{
    assign(m_unitPrecision, value);
}
void PolarChart::setLegendFont(const QFont& value)
{
    assign(m_legendFont, value);
}

void PolarChart::setAxisLabel(const QString& value)
{
    if (assign(m_axisLabel, value))
        update();
}

// Later layers cover earlier ones: targets come last so that segments and grid cannot hide them.
void PolarChart::paint(QPainter* painter)
{
    updateGeometry();
    drawBackground(painter);
    drawRings(painter);
    drawSpokes(painter);
    drawSegments(painter);
    drawDistanceAxis(painter);
    drawLegend(painter);
    drawTargets(painter);
}

// The half disc takes the largest radius that fits both half the free width and the free height,
// and is centred in the free area. With an 800 x 500 item and both font heights 20, the margins
// are 40 left, right and top and 60 below; the radius is min(360, 400) = 360 and the centre (400,
// 420), so the disc spans y 60 to 420 within the free 40 to 440.
void PolarChart::updateGeometry()
{
    const int t = QFontMetrics(m_axisTickFont).height();
    const int l = QFontMetrics(m_axisLabelFont).height();
    const double left = m_marginLeft + t;
    const double right = m_marginRight + t;
    const double top = m_marginTop + t;
    const double bottom = l + m_marginBottom;
    const double w = width();
    const double h = height();
    // A negative radius would mirror the whole chart in a tiny item.
    const int r =
        std::max(0, std::min(static_cast<int>((w - left - right) / 2), static_cast<int>(h - top - bottom)));
    if (r != m_pixelRadius)
    {
        m_pixelRadius = r;
        emit pixelRadiusChanged();
    }
    m_centreX = (left + w - right) / 2;
    m_centreY = (top + h - bottom + r) / 2;
    m_bounds = QRectF(m_centreX - r, m_centreY - r, 2.0 * r, 2.0 * r);
    m_fieldOfView = 0;
    for (const Segment& segment : *m_segments)
        m_fieldOfView += segment.width;
}

// Pixel y grows downwards, hence the minus: 30 degrees at distance 100 lies 50 right of and about
// 86.6 above the centre.
QPointF PolarChart::pointAt(double chartAngle, double distance) const
{
    const double a = chartAngle * degreesToRadians;
    return QPointF(m_centreX + std::sin(a) * distance, m_centreY - std::cos(a) * distance);
}

// With the defaults, -6 ticks of 15 degrees give (90 + 90) * 16 = 2880, the left end of a half
// turn.
int PolarChart::arcStart() const
{
    return static_cast<int>((90.0 - m_angleLeftTickCount * m_angleTick) * 16);
}

// Negative when the left count is below the right one, which makes Qt sweep clockwise: (-6 - 6) *
// 15 * 16 = -2880 by default.
int PolarChart::arcSpan() const
{
    return static_cast<int>((m_angleLeftTickCount - m_angleRightTickCount) * m_angleTick * 16);
}

void PolarChart::drawBackground(QPainter* painter)
{
    painter->setPen(m_outlinePen);
    // With segments, the whole chart is first filled in the outside colour and their combined
    // sector painted over it. The half is a whole-number division: a total of 45 starts at 22 + 90
    // = 112, the same start drawSegments gets by truncating 112.5.
    if (m_fieldOfView > 0)
    {
        painter->setBrush(m_outsideColour);
        painter->drawChord(m_bounds, arcStart(), arcSpan());
        painter->setBrush(m_fieldOfViewColour);
        painter->drawPie(m_bounds, (m_fieldOfView / 2 + 90) * 16, -m_fieldOfView * 16);
    }
    else
    {
        painter->setBrush(m_fieldOfViewColour);
        painter->drawChord(m_bounds, arcStart(), arcSpan());
    }
}

void PolarChart::drawRings(QPainter* painter)
{
    painter->setPen(m_gridPen);
    painter->setBrush(Qt::NoBrush);
    // The outermost ring is left to the background's outline. With zero ticks the loop is not
    // entered, so the division is not reached.
    for (int k = 1; k < m_distanceTicks; ++k)
    {
        const double radius = static_cast<double>(m_pixelRadius) * k / m_distanceTicks;
        painter->drawArc(QRectF(m_centreX - radius, m_centreY - radius, 2 * radius, 2 * radius), arcStart(),
                         arcSpan());
    }
}

void PolarChart::drawSpokes(QPainter* painter)
{
    const int t = QFontMetrics(m_axisTickFont).height();
    const QPointF centre(m_centreX, m_centreY);
    painter->setFont(m_axisTickFont);
    // The counter is an int because a qint8 could not step past a right count of 127 to end the
    // loop.
    for (int i = m_angleLeftTickCount; i <= m_angleRightTickCount; ++i)
    {
        const double angle = i * m_angleTick;
        const bool outer = i == m_angleLeftTickCount || i == m_angleRightTickCount;
        painter->setPen(outer ? m_outlinePen : m_gridPen);
        painter->drawLine(centre, pointAt(angle, m_pixelRadius));
        painter->setPen(m_outlinePen);
        // Labels are centred one tick-font height outside the rim, in the space updateGeometry
        // adds to the left, right and top margins.
        const QPointF labelCentre = pointAt(angle, m_pixelRadius + t);
        painter->drawText(QRectF(labelCentre.x() - t, labelCentre.y() - t, 2.0 * t, 2.0 * t), Qt::AlignCenter,
                          QStringLiteral("%1°").arg(angle, 0, 'f', 0));
    }
}

void PolarChart::drawSegments(QPainter* painter)
{
    if (m_fieldOfView <= 0)
        return;
    const int labelSide = QFontMetrics(m_segmentLabelFont).height();
    painter->setPen(m_segmentPen);
    painter->setFont(m_segmentLabelFont);
    // s is the Qt angle, in degrees, of the current segment's left edge. Three segments of 30
    // start at 45 + 90 = 135: the first pie covers 135 to 105, its label sits at chart angle 90 -
    // 135 + 15 = -30, and the next segment starts at 105.
    int s = static_cast<int>(m_fieldOfView / 2.0 + 90);
    for (const Segment& segment : *m_segments)
    {
        painter->setBrush(segment.active ? m_activeSegmentColour : m_inactiveSegmentColour);
        painter->drawPie(m_bounds, s * 16, -segment.width * 16);
        const QPointF labelCentre = pointAt(90.0 - s + segment.width / 2.0, 0.7 * m_pixelRadius);
        painter->drawText(QRectF(labelCentre.x() - labelSide, labelCentre.y() - labelSide, 2.0 * labelSide,
                                 2.0 * labelSide),
                          Qt::AlignCenter, segment.label);
        s -= segment.width;
    }
}

void PolarChart::drawDistanceAxis(QPainter* painter)
{
    if (m_distanceTicks <= 0)
        return;
    const int t = QFontMetrics(m_axisTickFont).height();
    const int l = QFontMetrics(m_axisLabelFont).height();
    const double r = m_pixelRadius;
    // The move and rotation below must be undone at the end, because the legend and targets that
    // follow are placed in item coordinates.
    painter->save();
    painter->setPen(m_outlinePen);
    painter->translate(m_centreX, m_centreY);
    // Turns the x axis onto the rightmost spoke; "below" is then +y.
    painter->rotate(m_angleRightTickCount * m_angleTick - 90.0);
    painter->setFont(m_axisTickFont);
    for (int k = 1; k <= m_distanceTicks; ++k)
    {
        const double fraction = static_cast<double>(k) / m_distanceTicks;
        const double x = fraction * r;
        painter->drawLine(QPointF(x, 0), QPointF(x, m_tickLength));
        // Only the text is converted to display units: tick 5 of 10 with a maximum of 5 and a
        // factor of 1 sits at half the radius and reads 2.5.
        const QString text =
            QStringLiteral("%1").arg(fraction * m_distanceMax * m_unitFactor, 0, 'f', m_unitPrecision);
        painter->drawText(QRectF(x - r, m_tickLength, 2 * r, t),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
    }
    painter->setFont(m_axisLabelFont);
    painter->drawText(QRectF(0, m_tickLength + t + 2, r, l),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, m_axisLabel);
    painter->restore();
}

void PolarChart::drawLegend(QPainter* painter)
{
    const int h = QFontMetrics(m_legendFont).height();
    painter->setPen(m_outlinePen);
    painter->setFont(m_legendFont);
    int i = 0;
    for (const Segment& segment : *m_segments)
    {
        painter->drawText(
            QRectF(20, 20 + i * h, 100, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
            QStringLiteral("%1: %2°").arg(segment.label).arg(static_cast<double>(segment.width), 0, 'f', 1));
        ++i;
    }
}

void PolarChart::drawTargets(QPainter* painter)
{
    if (!m_targetsVisible || !m_targets)
        return;
    painter->setFont(m_targetFont);
    const double radius = m_targetRadius;
    for (const TrackedObject& target : *m_targets)
    {
        // Range scales linearly to pixels: 2.5 of a maximum 5 at radius 360 lands 180 from the
        // centre. It is not clamped, so a target beyond the maximum is drawn outside the rim.
        const QPointF at = pointAt(target.angle, m_pixelRadius * target.range / m_distanceMax);
        // A zero range scale or a broken track gives no drawable position.
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
            continue;
        // The low three bits of the id pick the colour, so ids 8 apart share one: 5 (binary 101)
        // gives red and blue at 150, and 8 gives black.
        const QColor colour((target.id & 1) ? 150 : 0, (target.id & 2) ? 150 : 0, (target.id & 4) ? 150 : 0);
        painter->setPen(colour);
        painter->setBrush(colour);
        painter->drawEllipse(at, radius, radius);
        painter->setPen(Qt::white);
        painter->drawText(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter,
                          QString::number(target.id));
    }
}
