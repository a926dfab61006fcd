#pragma once
// The user's range-Doppler map settings of the standard mode.

#include <Radar/Common/Config/PpfftConfig.h>

#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

#include <qdx/range_doppler_map.h>

class JSONConfigurationObject;

class RangeDopplerUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentRxIndex READ currentRxIndex WRITE setCurrentRxIndex NOTIFY isCurrentRxIndexChanged)
    Q_PROPERTY(int currentTxIndex READ currentTxIndex WRITE setCurrentTxIndex NOTIFY isCurrentTxIndexChanged)
    Q_PROPERTY(int colorThreshold READ colorThreshold WRITE setColorThreshold NOTIFY colorThresholdChanged)
    Q_PROPERTY(PpfftConfig* rangeFft READ rangeFft CONSTANT)
    Q_PROPERTY(PpfftConfig* dopplerFft READ dopplerFft CONSTANT)

public:
    explicit RangeDopplerUserSettings(QObject* parent = nullptr);

    // 0-based antenna indexes of the map shown.
    int currentRxIndex() const { return m_currentRxIndex; }
    int currentTxIndex() const { return m_currentTxIndex; }
    int colorThreshold() const { return m_colorThreshold; }
    void setCurrentRxIndex(int value);
    void setCurrentTxIndex(int value);
    void setColorThreshold(int value);

    // 0-based indexes of the antennas of the applied configuration.
    const QVector<int>& activeRxIndexes() const { return m_activeRxIndexes; }
    uint32_t numSamples() const { return m_numSamples; }
    uint32_t numChirps() const { return m_numChirps; }
    float threshold() const { return m_threshold; }
    void setThreshold(float value) { m_threshold = value; }
    QString outputScaleType() const { return m_outputScaleType; }
    void setOutputScaleType(const QString& value) { m_outputScaleType = value; }
    PpfftConfig* rangeFft() { return &m_rangeFft; }
    const PpfftConfig* rangeFft() const { return &m_rangeFft; }
    PpfftConfig* dopplerFft() { return &m_dopplerFft; }
    const PpfftConfig* dopplerFft() const { return &m_dopplerFft; }

    // True when samples <= rangeFftSize <= 4 x samples and chirps <=
    // dopplerFftSize <= 4 x chirps.
    Q_INVOKABLE bool checkOptimalSettings(int rangeFftSize, int dopplerFftSize) const;
    Q_INVOKABLE void resetToDefault();
    // Follows a newly applied configuration: FFT sizes and window sizes.
    void setNumSamples(uint32_t numSamples, uint32_t numChirps);

    // A scale text not in the table is sent as SCALE_TYPE_DECIBEL_20LOG.
    void copyTo(qdx_RDM_Config_t& out) const;
    // Object "range_doppler".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

public slots:
    // numbers are 1-based antenna numbers; the current index moves to the
    // first active one when it is no longer active.
    void updateRxActiveIndexes(const QVector<int>& numbers);
    void updateTxActiveIndexes(const QVector<int>& numbers);
    // Shows the next other active Rx antenna, or else the next other Tx one.
    void switchToAnotherAntenna();

signals:
    void isCurrentRxIndexChanged();
    void isCurrentTxIndexChanged();
    void colorThresholdChanged();

private:
    int m_currentRxIndex = 2;
    int m_currentTxIndex = 0;
    int m_colorThreshold = -90;
    QVector<int> m_activeRxIndexes;
    QVector<int> m_activeTxIndexes;
    uint32_t m_numSamples = 0;
    uint32_t m_numChirps = 0;
    float m_threshold = 1e-6f;
    QString m_outputScaleType;
    PpfftConfig m_rangeFft;
    PpfftConfig m_dopplerFft;
};
