#pragma once
// The scene metrics the user chooses for an FMCW board; the SDK turns them
// into a device configuration.

#include <Radar/Common/RadarAntennas.h>

#include <QObject>
#include <cstdint>
#include <memory>

#include <qdx/device_fmcw.h>

class DeviceInfo;
class JSONConfigurationObject;

class Metrics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint32_t sampleRateHz READ sampleRateHz NOTIFY sampleRateHzChanged)
    Q_PROPERTY(uint32_t txPowerLevel READ txPowerLevel WRITE setTxPowerLevel NOTIFY txPowerLevelChanged)
    Q_PROPERTY(uint32_t ifGainDB READ ifGainDB WRITE setIfGainDB NOTIFY ifGainDbChanged)
    Q_PROPERTY(
        float rangeResolutionM READ rangeResolutionM WRITE setRangeResolutionM NOTIFY rangeResolutionMChanged)
    Q_PROPERTY(float maxRangeM READ maxRangeM WRITE setMaxRangeM NOTIFY maxRangeMChanged)
    Q_PROPERTY(float maxSpeedMs READ maxSpeedMs WRITE setMaxSpeedMs NOTIFY maxSpeedMsChanged)
    Q_PROPERTY(float speedResolutionMs READ speedResolutionMs WRITE setSpeedResolutionMs NOTIFY
                   speedResolutionMsChanged)
    Q_PROPERTY(float frameRepetitionTimeS READ frameRepetitionTimeS WRITE setFrameRepetitionTimeS NOTIFY
                   frameRepetitionTimeSChanged)
    Q_PROPERTY(float centerFrequencyHz READ centerFrequencyHz WRITE setCenterFrequencyHz NOTIFY
                   centerFrequencyHzChanged)
    Q_PROPERTY(RadarAntennas* rx READ rx CONSTANT)
    Q_PROPERTY(RadarAntennas* tx READ tx CONSTANT)

public:
    // The antenna checks of the JSON form read deviceInfo's antenna counts;
    // it must outlive this object.
    explicit Metrics(const DeviceInfo* deviceInfo);

    uint32_t sampleRateHz() const { return m_sampleRateHz; }
    uint32_t txPowerLevel() const { return m_txPowerLevel; }
    uint32_t ifGainDB() const { return m_ifGainDB; }
    float rangeResolutionM() const { return m_rangeResolutionM; }
    float maxRangeM() const { return m_maxRangeM; }
    float maxSpeedMs() const { return m_maxSpeedMs; }
    float speedResolutionMs() const { return m_speedResolutionMs; }
    float frameRepetitionTimeS() const { return m_frameRepetitionTimeS; }
    float centerFrequencyHz() const { return m_centerFrequencyHz; }
    RadarAntennas* rx() { return &m_rx; }
    RadarAntennas* tx() { return &m_tx; }
    const RadarAntennas* rx() const { return &m_rx; }
    const RadarAntennas* tx() const { return &m_tx; }
    const DeviceInfo* deviceInfo() const { return m_deviceInfo; }

    // Sample rate and centre frequency emit only their own signal; the other
    // setters also emit guiParamChanged.
    void setSampleRateHz(uint32_t value);
    void setTxPowerLevel(uint32_t value);
    void setIfGainDB(uint32_t value);
    void setRangeResolutionM(float value);
    // Floors the value to 0.1 m before comparing.
    void setMaxRangeM(float value);
    void setMaxSpeedMs(float value);
    void setSpeedResolutionMs(float value);
    void setFrameRepetitionTimeS(float value);
    void setCenterFrequencyHz(float value);

    void copyTo(qdx_Metrics_t& out) const;
    // Antenna masks are taken as they are: the validators correct user
    // toggles, not copies.
    void copyFrom(const qdx_Metrics_t& in);
    void assign(const Metrics& other);

    // Floats within 0.001 of each other match (a NaN never does); integers
    // and antenna masks must be identical.
    bool operator==(const Metrics& other) const;
    bool operator!=(const Metrics& other) const { return !(*this == other); }

    // Object "device_config" holding "fmcw_scene".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

    // The corrections applied to a mask proposed for the Rx or Tx set.
    static std::bitset<4> validateRxMask(std::bitset<4> proposed);
    // A user's toggle of the Tx antennas: as many on as the chip has (two
    // switch MIMO on), never none; on a chip with fewer the antenna just
    // switched on replaces the others.
    static std::bitset<4> validateTxMask(std::bitset<4> proposed, std::bitset<4> current,
                                         uint8_t chipTxAntennas);

signals:
    void sampleRateHzChanged();
    void txPowerLevelChanged();
    void ifGainDbChanged();
    void rangeResolutionMChanged();
    void maxRangeMChanged();
    void maxSpeedMsChanged();
    void speedResolutionMsChanged();
    void frameRepetitionTimeSChanged();
    void centerFrequencyHzChanged();
    void guiParamChanged();

private:
    const DeviceInfo* m_deviceInfo;
    uint32_t m_sampleRateHz = 0;
    uint32_t m_txPowerLevel = 0;
    uint32_t m_ifGainDB = 0;
    float m_rangeResolutionM = 0.0f;
    float m_maxRangeM = 0.0f;
    float m_maxSpeedMs = 0.0f;
    float m_speedResolutionMs = 0.0f;
    float m_frameRepetitionTimeS = 0.0f;
    float m_centerFrequencyHz = 0.0f;
    RadarAntennas m_rx;
    RadarAntennas m_tx;
};
