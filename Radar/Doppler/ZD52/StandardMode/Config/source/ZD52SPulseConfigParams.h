#pragma once
// Pulse settings of the Doppler board: the channel (Tx1 with Rx1 or Tx2
// with Rx2, kept as one-antenna Rx and Tx sets), Tx power level and analog
// baseband gain (the gain factor 3 .. 384 that the SDK record carries).

#include <Radar/Common/RadarAntennas.h>

#include <QObject>

#include <cstdint>
#include <memory>

#include "qdx/device_doppler.h"

class JSONConfigurationObject;

class ZD52SPulseConfigParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RadarAntennas* rxAntennas READ rxAntennas CONSTANT)
    Q_PROPERTY(RadarAntennas* txAntennas READ txAntennas CONSTANT)
    Q_PROPERTY(uint8_t txPowerLevel READ txPowerLevel WRITE setTxPowerLevel NOTIFY txPowerLevelChanged)
    Q_PROPERTY(uint16_t abbGain READ abbGain WRITE setAbbGain NOTIFY abbGainChanged)

public:
    explicit ZD52SPulseConfigParams(QObject* parent = nullptr);

    RadarAntennas* rxAntennas() { return &m_rxAntennas; }
    RadarAntennas* txAntennas() { return &m_txAntennas; }
    const RadarAntennas& rx() const { return m_rxAntennas; }
    const RadarAntennas& tx() const { return m_txAntennas; }
    uint8_t txPowerLevel() const { return m_txPowerLevel; }
    uint16_t abbGain() const { return m_abbGain; }
    void setTxPowerLevel(uint8_t value);
    void setAbbGain(uint16_t value);

    // Selects antenna pair 1 (channel 0) or 2 (channel 1) in both sets; other
    // channels change nothing. The channel buttons use it, since a single
    // set() on a one-antenna set cannot move from antenna 1 to antenna 2.
    Q_INVOKABLE void setChannel(int channel);
    // 0 or 1 when Rx and Tx enable the same pair, else -1.
    Q_INVOKABLE int channel() const;

    void assign(const ZD52SPulseConfigParams& other);
    bool operator!=(const ZD52SPulseConfigParams& other) const;
    bool operator==(const ZD52SPulseConfigParams& other) const { return !(*this != other); }

    // The pulse part of an SDK record (from byte 0): channel 0 or 1 selects
    // that pair, another channel leaves the antennas; then the two numbers.
    void copyFrom(const qdx_Velume_Config_t& record);
    // Writes channel, power and gain; false (record untouched, logged) when
    // no matching antenna pair is enabled.
    bool copyTo(qdx_Velume_Config_t& record) const;

    // "pulse_params"; antennas are read without the one-antenna rule.
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    void txPowerLevelChanged();
    void abbGainChanged();
    // After a change of either number or of an antenna set.
    void guiParamChanged();

private:
    RadarAntennas m_rxAntennas;
    RadarAntennas m_txAntennas;
    uint8_t m_txPowerLevel = 0;
    uint16_t m_abbGain = 0;
};
