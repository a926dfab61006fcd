/*
 * Declares the chart limits as two writable QML properties with change signals, and a node that
 * loads and saves them.
 */
#pragma once
// The y range of a time-domain chart.

#include <QObject>
#include <memory>

class IJSONConfigurationNode;

class TimeDomainUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float axisYMin READ axisYMin WRITE setAxisYMin NOTIFY axisYMinChanged)
    Q_PROPERTY(float axisYMax READ axisYMax WRITE setAxisYMax NOTIFY axisYMaxChanged)

public:
    TimeDomainUserSettings(float axisYMin, float axisYMax, QObject* parent = nullptr);

    float axisYMin() const { return m_axisYMin; }
    float axisYMax() const { return m_axisYMax; }
    void setAxisYMin(float value);
    void setAxisYMax(float value);

    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

signals:
    void axisYMinChanged();
    void axisYMaxChanged();

private:
    // Neither limit has a default here; the constructor must initialize both, and its caller picks
    // the starting range.
    float m_axisYMin;
    float m_axisYMax;
};
