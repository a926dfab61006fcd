/*
 * Declares a painted Quick item with two sides: QML sets scale, fonts and units through
 * properties, and C++ code passes segments, occupancy and targets through virtual setters. The
 * setters store their input in members, and paint draws from them, recomputing the derived
 * geometry each time. setSegments comes before setSegmentActivity, because activity is written
 * into the current segment list and replacing that list clears it.
 */
#pragma once
// QML item of the segmentation view: a half-disc radar display with angle
// spokes, distance rings, the user's angular segments (filled when occupied)
// and the tracked targets. Chart angles are in degrees, 0 pointing up and
// positive to the right.

#include <Radar/FMCW/StandardMode/RadarSegmentationCalculator.h>

#include <QColor>
#include <QFont>
#include <QPen>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

// pixelRadius alone has a NOTIFY signal: QML bindings on the other properties are not re-evaluated
// when C++ changes them.
class PolarChart : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double angleTick READ angleTick WRITE setAngleTick)
    // Held as 8-bit counts but exposed as int: QML cannot write signed char.
    Q_PROPERTY(int angleLeftTickCount READ angleLeftTickCount WRITE setAngleLeftTickCount)
    Q_PROPERTY(int angleRightTickCount READ angleRightTickCount WRITE setAngleRightTickCount)
    Q_PROPERTY(double distanceMax READ distanceMax WRITE setDistanceMax)
    Q_PROPERTY(int distanceTicks READ distanceTicks WRITE setDistanceTicks)
    Q_PROPERTY(QString axisLabel READ axisLabel WRITE setAxisLabel)
    Q_PROPERTY(QFont axisLabelFont READ axisLabelFont WRITE setAxisLabelFont)
    Q_PROPERTY(QFont axisTickFont READ axisTickFont WRITE setAxisTickFont)
    Q_PROPERTY(QFont segmentLabelFont READ segmentLabelFont WRITE setSegmentLabelFont)
    Q_PROPERTY(QFont targetFont READ targetFont WRITE setTargetFont)
    Q_PROPERTY(bool targetsVisible READ targetsVisible WRITE setTargetsVisible)
    Q_PROPERTY(double unitFactor READ unitFactor WRITE setUnitFactor)
    Q_PROPERTY(int unitPrecision READ unitPrecision WRITE setUnitPrecision)
    Q_PROPERTY(QFont legendFont READ legendFont WRITE setLegendFont)
    Q_PROPERTY(int pixelRadius READ pixelRadius NOTIFY pixelRadiusChanged)

public:
    using TrackedObject = RadarSegmentationCalculator::TrackedObject;

    struct Segment
    {
        QString label;
        int32_t width = 0; // degrees
        bool active = false;
    };

    explicit PolarChart(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // One inactive segment per entry, labelled S1, S2, ...; widths are
    // truncated to whole degrees.
    virtual void setSegments(const QVector<float>& degrees);
    // Entry i marks segment i occupied when non-zero.
    virtual void setSegmentActivity(std::shared_ptr<QVector<int>> activity);
    // Shared with the pipeline's copy.
    virtual void setTargets(std::shared_ptr<QVector<TrackedObject>> targets);

    // Refers into the current list, which setSegments replaces; do not keep the reference across
    // that call.
    const std::vector<Segment>& segments() const { return *m_segments; }

    double angleTick() const { return m_angleTick; }
    void setAngleTick(double value);
    int angleLeftTickCount() const { return m_angleLeftTickCount; }
    // Clamped to -128..127.
    void setAngleLeftTickCount(int value);
    int angleRightTickCount() const { return m_angleRightTickCount; }
    void setAngleRightTickCount(int value);
    double distanceMax() const { return m_distanceMax; }
    void setDistanceMax(double value);
    int distanceTicks() const { return m_distanceTicks; }
    void setDistanceTicks(int value);
    QString axisLabel() const { return m_axisLabel; }
    void setAxisLabel(const QString& value);
    QFont axisLabelFont() const { return m_axisLabelFont; }
    void setAxisLabelFont(const QFont& value);
    QFont axisTickFont() const { return m_axisTickFont; }
    void setAxisTickFont(const QFont& value);
    QFont segmentLabelFont() const { return m_segmentLabelFont; }
    void setSegmentLabelFont(const QFont& value);
    QFont targetFont() const { return m_targetFont; }
    void setTargetFont(const QFont& value);
    bool targetsVisible() const { return m_targetsVisible; }
    void setTargetsVisible(bool value);
    double unitFactor() const { return m_unitFactor; }
    void setUnitFactor(double value);
    int unitPrecision() const { return m_unitPrecision; }
    void setUnitPrecision(int value);
    QFont legendFont() const { return m_legendFont; }
    void setLegendFont(const QFont& value);
    // 0 until a paint computes it, and after a resize the old value until the item is painted
    // again.
    int pixelRadius() const { return m_pixelRadius; }

signals:
    // Emitted in the middle of paint, before anything is drawn.
    void pixelRadiusChanged();

private:
    void updateGeometry();
    QPointF pointAt(double chartAngle, double distance) const;
    void drawBackground(QPainter* painter);
    void drawRings(QPainter* painter);
    void drawSpokes(QPainter* painter);
    void drawSegments(QPainter* painter);
    void drawDistanceAxis(QPainter* painter);
    void drawLegend(QPainter* painter);
    void drawTargets(QPainter* painter);
    int arcStart() const;
    int arcSpan() const;

    double m_angleTick = 15.0;
    // Spoke numbers relative to straight up, not amounts: -6 to 6 at 15 degrees gives 13 spokes
    // from -90 to 90.
    qint8 m_angleLeftTickCount = -6;
    qint8 m_angleRightTickCount = 6;
    // The range shown at the rim; target ranges are divided by it to get their share of the pixel
    // radius.
    double m_distanceMax = 5.0;
    int m_distanceTicks = 10;
    QString m_axisLabel = QStringLiteral("Range");
    QFont m_axisLabelFont;
    QFont m_axisTickFont;
    QFont m_segmentLabelFont;
    QFont m_targetFont;
    QFont m_legendFont;
    bool m_targetsVisible = false;
    // Multiplies the distance tick texts only; target ranges and m_distanceMax are compared
    // without it.
    double m_unitFactor = 1.0;
    int m_unitPrecision = 1;

    // Pixels kept free on each side in addition to a font's height, which leaves room for the
    // angle labels and axis texts.
    int m_marginLeft = 20;
    int m_marginRight = 20;
    int m_marginTop = 20;
    int m_marginBottom = 40;
    int m_tickLength = 5;

    // Half transparent, so the grid drawn before the segments shows through.
    QColor m_activeSegmentColour{111, 163, 207, 128};
    QColor m_outsideColour{225, 220, 221};
    QColor m_fieldOfViewColour{Qt::white};
    // Keeps the background and grid visible inside an unoccupied segment, of which just the border
    // and label are seen.
    QColor m_inactiveSegmentColour{Qt::transparent};

    QPen m_outlinePen;
    QPen m_gridPen;
    QPen m_segmentPen;

    // In pixels; it also sizes the box in which the id is centred.
    int m_targetRadius = 17;

    // Square around the full circle, as Qt's pie and chord calls expect, although just the chart's
    // angle range is painted.
    QRectF m_bounds;
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    int m_pixelRadius = 0;
    // Sum of the whole-degree segment widths; at 0 drawBackground uses one plain fill and
    // drawSegments does nothing.
    int m_fieldOfView = 0;

    // Never null: the constructor and setSegments both allocate it.
    std::shared_ptr<std::vector<Segment>> m_segments;
    // Null after setTargets was given null; drawTargets then draws nothing.
    std::shared_ptr<QVector<TrackedObject>> m_targets;
};
