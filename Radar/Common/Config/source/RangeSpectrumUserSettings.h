/*
 * Declares the range-spectrum settings as QML properties plus plain values that C++ code reads and
 * writes. The FFT and window parameters live in a nested PpfftConfig, and copyTo joins both parts
 * into one SDK record.
 */
#pragma once
// The user's range-spectrum (frequency-domain chart) settings, one object
// shared by every mode.

#include <Radar/Common/Config/PpfftConfig.h>

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class IJSONConfigurationNode;

class RangeSpectrumUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLinearFftMagnitude READ isLinearFftMagnitude WRITE setIsLinearFftMagnitude NOTIFY
                   isLinearFftMagnitudeChanged)
    Q_PROPERTY(float axisYMax READ axisYMax WRITE setAxisYMax NOTIFY axisYMaxChanged)
    Q_PROPERTY(bool isPolygonLineType READ isPolygonLineType WRITE setIsPolygonLineType NOTIFY
                   isPolygonLineTypeChanged)
    Q_PROPERTY(PpfftConfig* fftConfig READ fftConfig CONSTANT)

public:
    explicit RangeSpectrumUserSettings(QObject* parent = nullptr);

    bool isLinearFftMagnitude() const { return m_isLinearFftMagnitude; }
    float axisYMax() const { return m_axisYMax; }
    bool isPolygonLineType() const { return m_isPolygonLineType; }
    void setIsLinearFftMagnitude(bool value);
    void setAxisYMax(float value);
    void setIsPolygonLineType(bool value);

    // Points to a member, so the settings keep ownership and the pointer is valid as long as they
    // live. It never changes, which is why the property is CONSTANT.
    PpfftConfig* fftConfig() { return &m_fftConfig; }
    const PpfftConfig* fftConfig() const { return &m_fftConfig; }
    uint32_t numSamples() const { return m_numSamples; }
    uint32_t numChirps() const { return m_numChirps; }
    float threshold() const { return m_threshold; }
    QString outputScaleType() const { return m_outputScaleType; }
    // Neither this setter nor the next one emits a signal, as these two values are not properties.
    void setThreshold(float value) { m_threshold = value; }
    // The text is stored unchecked; copyTo looks it up later.
    void setOutputScaleType(const QString& value) { m_outputScaleType = value; }

    Q_INVOKABLE void resetToDefault();
    // True when numSamples <= fftSize <= 4 x numSamples.
    Q_INVOKABLE bool checkOptimalSettings(int fftSize) const;
    // Follows a new device configuration: FFT size, window size and scale.
    void setNumSamples(uint32_t numSamples, uint32_t numChirps);

    // A scale text not in the table is sent as SCALE_TYPE_DECIBEL_20LOG.
    void copyTo(qdx_RS_Config_t& out) const;
    // The returned node calls back into this object and must not outlive its use.
    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

signals:
    void isLinearFftMagnitudeChanged();
    void axisYMaxChanged();
    void isPolygonLineTypeChanged();

private:
    bool m_isLinearFftMagnitude = false;
    float m_axisYMax = 0.0f;
    bool m_isPolygonLineType = false;
    // Both counts stay 0 until setNumSamples; no setter or file entry changes them.
    uint32_t m_numSamples = 0;
    uint32_t m_numChirps = 0;
    // The constructor replaces this 0 with 1e-6 through resetToDefault.
    float m_threshold = 0.0f;
    QString m_outputScaleType;
    PpfftConfig m_fftConfig;
};
