/*
 * Declares an observable store for the lower and upper bounds of the scene metrics, readable and
 * writable as Qt properties. Both bounds of a metric share one change signal, so a binding to
 * either is evaluated again when one of them moves. Until copyFrom or a loaded file supplies
 * values, the bounds are the extremes of their types and restrict nothing. The maximum-range
 * minimum exists twice, floored for display and storage and unrounded for exact comparison, and
 * one setter keeps the two together.
 */
#pragma once
// The range of every metric that the SDK allows on the connected board for
// the metrics chosen so far.

#include <QObject>
#include <cstdint>
#include <limits>
#include <memory>

#include <qdx/device_fmcw.h>

// A forward declaration is enough for the return type below; code that destroys the returned
// pointer needs the full definition.
class JSONConfigurationObject;

// A plain holder of bounds: it does not clamp or check any metric against them, which is left to
// its users. Being a QObject, it cannot be copied, so bounds are transferred value by value.
class MetricsLimits : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint32_t sampleRateHzMin READ sampleRateHzMin WRITE setSampleRateHzMin NOTIFY
                   sampleRateHzLimitChanged)
    Q_PROPERTY(uint32_t sampleRateHzMax READ sampleRateHzMax WRITE setSampleRateHzMax NOTIFY
                   sampleRateHzLimitChanged)
    Q_PROPERTY(uint32_t rxMaskMin READ rxMaskMin WRITE setRxMaskMin NOTIFY rxMaskLimitChanged)
    Q_PROPERTY(uint32_t rxMaskMax READ rxMaskMax WRITE setRxMaskMax NOTIFY rxMaskLimitChanged)
    Q_PROPERTY(uint32_t txMaskMin READ txMaskMin WRITE setTxMaskMin NOTIFY txMaskLimitChanged)
    Q_PROPERTY(uint32_t txMaskMax READ txMaskMax WRITE setTxMaskMax NOTIFY txMaskLimitChanged)
    Q_PROPERTY(uint32_t txPowerLevelMin READ txPowerLevelMin WRITE setTxPowerLevelMin NOTIFY
                   txPowerLevelLimitChanged)
    Q_PROPERTY(uint32_t txPowerLevelMax READ txPowerLevelMax WRITE setTxPowerLevelMax NOTIFY
                   txPowerLevelLimitChanged)
    Q_PROPERTY(uint32_t ifGainDbMin READ ifGainDbMin WRITE setIfGainDbMin NOTIFY ifGainDbLimitChanged)
    Q_PROPERTY(uint32_t ifGainDbMax READ ifGainDbMax WRITE setIfGainDbMax NOTIFY ifGainDbLimitChanged)
    Q_PROPERTY(float maxRangeMMin READ maxRangeMMin WRITE setMaxRangeMMin NOTIFY maxRangeMLimitChanged)
    Q_PROPERTY(float maxRangeMMax READ maxRangeMMax WRITE setMaxRangeMMax NOTIFY maxRangeMLimitChanged)
    Q_PROPERTY(float rangeResolutionMMin READ rangeResolutionMMin WRITE setRangeResolutionMMin NOTIFY
                   rangeResolutionMLimitChanged)
    Q_PROPERTY(float rangeResolutionMMax READ rangeResolutionMMax WRITE setRangeResolutionMMax NOTIFY
                   rangeResolutionMLimitChanged)
    Q_PROPERTY(float speedResolutionMsMin READ speedResolutionMsMin WRITE setSpeedResolutionMsMin NOTIFY
                   speedResolutionMsLimitChanged)
    Q_PROPERTY(float speedResolutionMsMax READ speedResolutionMsMax WRITE setSpeedResolutionMsMax NOTIFY
                   speedResolutionMsLimitChanged)
    Q_PROPERTY(float maxSpeedMsMin READ maxSpeedMsMin WRITE setMaxSpeedMsMin NOTIFY maxSpeedMsLimitChanged)
    Q_PROPERTY(float maxSpeedMsMax READ maxSpeedMsMax WRITE setMaxSpeedMsMax NOTIFY maxSpeedMsLimitChanged)
    Q_PROPERTY(float frameRepetitionTimeSMin READ frameRepetitionTimeSMin WRITE setFrameRepetitionTimeSMin
                   NOTIFY frameRepetitionLimitChanged)
    Q_PROPERTY(float frameRepetitionTimeSMax READ frameRepetitionTimeSMax WRITE setFrameRepetitionTimeSMax
                   NOTIFY frameRepetitionLimitChanged)

public:
    // Leaves every bound at its widest value and emits nothing.
    explicit MetricsLimits(QObject* parent = nullptr);

    // Getters return the stored values without computing anything. A pair read from inside a
    // change signal may hold one new and one old bound while copyFrom is still running.
    uint32_t sampleRateHzMin() const { return m_sampleRateHzMin; }
    uint32_t sampleRateHzMax() const { return m_sampleRateHzMax; }
    uint32_t rxMaskMin() const { return m_rxMaskMin; }
    uint32_t rxMaskMax() const { return m_rxMaskMax; }
    uint32_t txMaskMin() const { return m_txMaskMin; }
    uint32_t txMaskMax() const { return m_txMaskMax; }
    uint32_t txPowerLevelMin() const { return m_txPowerLevelMin; }
    uint32_t txPowerLevelMax() const { return m_txPowerLevelMax; }
    uint32_t ifGainDbMin() const { return m_ifGainDbMin; }
    uint32_t ifGainDbMax() const { return m_ifGainDbMax; }
    // Both are multiples of 0.1 m once set, apart from values so large that ten times them
    // overflows a float.
    float maxRangeMMin() const { return m_maxRangeMMin; }
    float maxRangeMMax() const { return m_maxRangeMMax; }
    float rangeResolutionMMin() const { return m_rangeResolutionMMin; }
    float rangeResolutionMMax() const { return m_rangeResolutionMMax; }
    float speedResolutionMsMin() const { return m_speedResolutionMsMin; }
    float speedResolutionMsMax() const { return m_speedResolutionMsMax; }
    float maxSpeedMsMin() const { return m_maxSpeedMsMin; }
    float maxSpeedMsMax() const { return m_maxSpeedMsMax; }
    float frameRepetitionTimeSMin() const { return m_frameRepetitionTimeSMin; }
    float frameRepetitionTimeSMax() const { return m_frameRepetitionTimeSMax; }
    // The SDK's maximum-range minimum before flooring to 0.1 m.
    float unroundedMaxRangeMMin() const { return m_unroundedMaxRangeMMin; }

    // The setters accept any value, including a minimum above the current maximum, and emit just
    // when the stored value changes.
    void setSampleRateHzMin(uint32_t value);
    void setSampleRateHzMax(uint32_t value);
    void setRxMaskMin(uint32_t value);
    void setRxMaskMax(uint32_t value);
    void setTxMaskMin(uint32_t value);
    void setTxMaskMax(uint32_t value);
    void setTxPowerLevelMin(uint32_t value);
    void setTxPowerLevelMax(uint32_t value);
    void setIfGainDbMin(uint32_t value);
    void setIfGainDbMax(uint32_t value);
    // Keeps value as the unrounded copy and its 0.1 m floor as the minimum.
    void setMaxRangeMMin(float value);
    // Stores the 0.1 m floor.
    void setMaxRangeMMax(float value);
    // These bounds are stored at full float precision, without the flooring applied to the maximum
    // range.
    void setRangeResolutionMMin(float value);
    void setRangeResolutionMMax(float value);
    void setSpeedResolutionMsMin(float value);
    void setSpeedResolutionMsMax(float value);
    void setMaxSpeedMsMin(float value);
    void setMaxSpeedMsMax(float value);
    void setFrameRepetitionTimeSMin(float value);
    void setFrameRepetitionTimeSMax(float value);

    // Applies every bound in the struct through the setters, so one call can emit the same signal
    // twice, once for each end of a range.
    void copyFrom(const qdx_Metrics_Limits_t& in);
    // Object "metrics_limits".
    std::unique_ptr<JSONConfigurationObject> toJsonNode();

signals:
    // The signals carry no values; a slot reads the bounds back through the getters.
    void sampleRateHzLimitChanged();
    void rxMaskLimitChanged();
    void txMaskLimitChanged();
    void txPowerLevelLimitChanged();
    void ifGainDbLimitChanged();
    // Follows the floored bounds. A change confined to the unrounded minimum, such as 0.52 to
    // 0.58, does not raise it.
    void maxRangeMLimitChanged();
    void rangeResolutionMLimitChanged();
    void speedResolutionMsLimitChanged();
    void maxSpeedMsLimitChanged();
    // Covers both ends of the frame repetition time, though its name is shorter than the property
    // names.
    void frameRepetitionLimitChanged();

private:
    // The largest unsigned 32-bit value, so an unset upper bound admits every value of the type.
    static constexpr uint32_t kIntMax = std::numeric_limits<uint32_t>::max();
    // lowest() is the most negative float; min() would be the smallest positive normal one and
    // would shut out zero and negative values.
    static constexpr float kFloatMin = std::numeric_limits<float>::lowest();
    // The largest finite float, so an unset range still excludes infinity.
    static constexpr float kFloatMax = std::numeric_limits<float>::max();

    uint32_t m_sampleRateHzMin = 0;
    uint32_t m_sampleRateHzMax = kIntMax;
    // Compared and stored as whole numbers, not bit by bit; the initial maximum has all 32 bits
    // set.
    uint32_t m_rxMaskMin = 0;
    uint32_t m_rxMaskMax = kIntMax;
    uint32_t m_txMaskMin = 0;
    uint32_t m_txMaskMax = kIntMax;
    uint32_t m_txPowerLevelMin = 0;
    uint32_t m_txPowerLevelMax = kIntMax;
    uint32_t m_ifGainDbMin = 0;
    uint32_t m_ifGainDbMax = kIntMax;
    // Flooring leaves this initial value as it is, because ten times it overflows to infinity and
    // floorToTenth then returns its argument.
    float m_maxRangeMMin = kFloatMin;
    float m_maxRangeMMax = kFloatMax;
    float m_rangeResolutionMMin = kFloatMin;
    float m_rangeResolutionMMax = kFloatMax;
    float m_speedResolutionMsMin = kFloatMin;
    float m_speedResolutionMsMax = kFloatMax;
    float m_maxSpeedMsMin = kFloatMin;
    float m_maxSpeedMsMax = kFloatMax;
    float m_frameRepetitionTimeSMin = kFloatMin;
    float m_frameRepetitionTimeSMax = kFloatMax;
    // Starts equal to m_maxRangeMMin and is written just by setMaxRangeMMin. It has no property or
    // signal of its own, so bindings cannot follow it; C++ code reads it through its getter.
    float m_unroundedMaxRangeMMin = kFloatMin;
};
