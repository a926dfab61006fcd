/*
 * Stores the lower and upper bound of each metric and announces changes to them. Bounds arrive
 * from the SDK through copyFrom or from a file through the nodes of toJsonNode, and both routes
 * end in the same setters. A setter stores its value and emits the signal shared by that metric's
 * two bounds when the stored value differs. Maximum-range bounds are floored to 0.1 m on the way
 * in, and the lower one also keeps its exact value on the side. No setter checks that a minimum
 * stays below its maximum.
 */
#include <Radar/FMCW/Common/Config/MetricsLimits.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/FMCW/Common/Config/MetricRounding.h>

#include <Core/JSONConfigurationObject.h>

namespace
{
// Tells the setter whether to signal. The unnamed namespace keeps this helper local, so a template
// of the same name in another source file does not clash.
template <typename T> bool storeIfChanged(T& field, T value)
{
    // Exact comparison: the smallest float difference counts as a change, and a NaN counts as one
    // every time.
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

// The parent, when given, owns this object in the usual Qt way. The bounds start from their
// in-class initialisers, which are as wide as the types allow.
MetricsLimits::MetricsLimits(QObject* parent) : QObject(parent) {}

// Emits the same signal as the maximum's setter, so a listener cannot tell which bound moved and
// has to read both.
void MetricsLimits::setSampleRateHzMin(uint32_t value)
{
    if (storeIfChanged(m_sampleRateHzMin, value))
        emit sampleRateHzLimitChanged();
}

void MetricsLimits::setSampleRateHzMax(uint32_t value)
{
    if (storeIfChanged(m_sampleRateHzMax, value))
        emit sampleRateHzLimitChanged();
}

// Mask bounds are stored as plain 32-bit numbers; no antenna validation or correction is applied
// to them.
void MetricsLimits::setRxMaskMin(uint32_t value)
{
    if (storeIfChanged(m_rxMaskMin, value))
        emit rxMaskLimitChanged();
}

void MetricsLimits::setRxMaskMax(uint32_t value)
{
    if (storeIfChanged(m_rxMaskMax, value))
        emit rxMaskLimitChanged();
}

void MetricsLimits::setTxMaskMin(uint32_t value)
{
    if (storeIfChanged(m_txMaskMin, value))
        emit txMaskLimitChanged();
}

void MetricsLimits::setTxMaskMax(uint32_t value)
{
    if (storeIfChanged(m_txMaskMax, value))
        emit txMaskLimitChanged();
}

void MetricsLimits::setTxPowerLevelMin(uint32_t value)
{
    if (storeIfChanged(m_txPowerLevelMin, value))
        emit txPowerLevelLimitChanged();
}

void MetricsLimits::setTxPowerLevelMax(uint32_t value)
{
    if (storeIfChanged(m_txPowerLevelMax, value))
        emit txPowerLevelLimitChanged();
}

void MetricsLimits::setIfGainDbMin(uint32_t value)
{
    if (storeIfChanged(m_ifGainDbMin, value))
        emit ifGainDbLimitChanged();
}

void MetricsLimits::setIfGainDbMax(uint32_t value)
{
    if (storeIfChanged(m_ifGainDbMax, value))
        emit ifGainDbLimitChanged();
}

void MetricsLimits::setMaxRangeMMin(float value)
{
    // Stored before the possible signal, so a slot that reads unroundedMaxRangeMMin sees the value
    // belonging to the new minimum. It is also updated when the floor stays the same: going from
    // 0.52 to 0.58 leaves the minimum at 0.5 and emits nothing.
    m_unroundedMaxRangeMMin = value;
    if (storeIfChanged(m_maxRangeMMin, floorToTenth(value)))
        emit maxRangeMLimitChanged();
}

// Flooring an upper bound moves it inwards: 12.34 becomes 12.3, still within what was allowed. For
// a lower bound the same step moves outwards, 0.58 to 0.5, which is why just the minimum has an
// unrounded copy.
void MetricsLimits::setMaxRangeMMax(float value)
{
    // An infinite or extremely large maximum passes through floorToTenth unchanged, so the initial
    // largest float is not turned into infinity.
    if (storeIfChanged(m_maxRangeMMax, floorToTenth(value)))
        emit maxRangeMLimitChanged();
}

void MetricsLimits::setRangeResolutionMMin(float value)
{
    if (storeIfChanged(m_rangeResolutionMMin, value))
        emit rangeResolutionMLimitChanged();
}

void MetricsLimits::setRangeResolutionMMax(float value)
{
    if (storeIfChanged(m_rangeResolutionMMax, value))
        emit rangeResolutionMLimitChanged();
}

void MetricsLimits::setSpeedResolutionMsMin(float value)
{
    if (storeIfChanged(m_speedResolutionMsMin, value))
        emit speedResolutionMsLimitChanged();
}

void MetricsLimits::setSpeedResolutionMsMax(float value)
{
    if (storeIfChanged(m_speedResolutionMsMax, value))
        emit speedResolutionMsLimitChanged();
}

void MetricsLimits::setMaxSpeedMsMin(float value)
{
    if (storeIfChanged(m_maxSpeedMsMin, value))
        emit maxSpeedMsLimitChanged();
}

void MetricsLimits::setMaxSpeedMsMax(float value)
{
    if (storeIfChanged(m_maxSpeedMsMax, value))
        emit maxSpeedMsLimitChanged();
}

void MetricsLimits::setFrameRepetitionTimeSMin(float value)
{
    if (storeIfChanged(m_frameRepetitionTimeSMin, value))
        emit frameRepetitionLimitChanged();
}

void MetricsLimits::setFrameRepetitionTimeSMax(float value)
{
    if (storeIfChanged(m_frameRepetitionTimeSMax, value))
        emit frameRepetitionLimitChanged();
}

// Takes over a full set of bounds from the SDK. Bounds that are already equal cause no signal, so
// repeating the same struct is silent unless it holds a NaN.
void MetricsLimits::copyFrom(const qdx_Metrics_Limits_t& in)
{
    // The two bounds of a metric are set one after the other, so a directly connected slot may
    // briefly see a mixed pair. Going from 1 - 5 to 6 - 10, the first signal comes while the range
    // reads 6 - 5; the second follows with 6 - 10.
    setSampleRateHzMin(in.sample_rate_hz_min);
    setSampleRateHzMax(in.sample_rate_hz_max);
    setRxMaskMin(in.rx_mask_min);
    setRxMaskMax(in.rx_mask_max);
    setTxMaskMin(in.tx_mask_min);
    setTxMaskMax(in.tx_mask_max);
    setTxPowerLevelMin(in.tx_power_level_min);
    setTxPowerLevelMax(in.tx_power_level_max);
    setIfGainDbMin(in.if_gain_db_min);
    setIfGainDbMax(in.if_gain_db_max);
    // Must receive the SDK's value as it is, since the setter takes the unrounded copy from it.
    setMaxRangeMMin(in.max_range_m_min);
    setMaxRangeMMax(in.max_range_m_max);
    setRangeResolutionMMin(in.range_resolution_m_min);
    setRangeResolutionMMax(in.range_resolution_m_max);
    setMaxSpeedMsMin(in.max_speed_m_s_min);
    setMaxSpeedMsMax(in.max_speed_m_s_max);
    setFrameRepetitionTimeSMin(in.frame_repetition_time_s_min);
    setFrameRepetitionTimeSMax(in.frame_repetition_time_s_max);
    setSpeedResolutionMsMin(in.speed_resolution_m_s_min);
    setSpeedResolutionMsMax(in.speed_resolution_m_s_max);
}

// Builds a tree whose callbacks capture this, so it must not be used after this object is gone.
// Unlike the metrics themselves, the bounds are given no validators here.
std::unique_ptr<JSONConfigurationObject> MetricsLimits::toJsonNode()
{
    using ConfigNodes::value;
    // The key names below are the file format; renaming one would leave existing files without a
    // match for it.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("metrics_limits"));
    node->addChild(value<unsigned int>(
        QStringLiteral("sample_rate_hz_min"), [this](const unsigned int& v) { setSampleRateHzMin(v); },
        [this] { return m_sampleRateHzMin; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("sample_rate_hz_max"), [this](const unsigned int& v) { setSampleRateHzMax(v); },
        [this] { return m_sampleRateHzMax; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("rx_mask_min"), [this](const unsigned int& v) { setRxMaskMin(v); },
        [this] { return m_rxMaskMin; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("rx_mask_max"), [this](const unsigned int& v) { setRxMaskMax(v); },
        [this] { return m_rxMaskMax; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("tx_mask_min"), [this](const unsigned int& v) { setTxMaskMin(v); },
        [this] { return m_txMaskMin; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("tx_mask_max"), [this](const unsigned int& v) { setTxMaskMax(v); },
        [this] { return m_txMaskMax; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("tx_power_level_min"), [this](const unsigned int& v) { setTxPowerLevelMin(v); },
        [this] { return m_txPowerLevelMin; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("tx_power_level_max"), [this](const unsigned int& v) { setTxPowerLevelMax(v); },
        [this] { return m_txPowerLevelMax; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("if_gain_db_min"), [this](const unsigned int& v) { setIfGainDbMin(v); },
        [this] { return m_ifGainDbMin; }));
    node->addChild(value<unsigned int>(
        QStringLiteral("if_gain_db_max"), [this](const unsigned int& v) { setIfGainDbMax(v); },
        [this] { return m_ifGainDbMax; }));
    // The getter writes the floored minimum, so the exact one is not kept in the file. A minimum
    // of 0.58 is saved as 0.5, and loading it sets the unrounded copy to 0.5 as well.
    node->addChild(value<float>(
        QStringLiteral("max_range_m_min"), [this](const float& v) { setMaxRangeMMin(v); },
        [this] { return m_maxRangeMMin; }));
    node->addChild(value<float>(
        QStringLiteral("max_range_m_max"), [this](const float& v) { setMaxRangeMMax(v); },
        [this] { return m_maxRangeMMax; }));
    node->addChild(value<float>(
        QStringLiteral("range_resolution_m_min"), [this](const float& v) { setRangeResolutionMMin(v); },
        [this] { return m_rangeResolutionMMin; }));
    node->addChild(value<float>(
        QStringLiteral("range_resolution_m_max"), [this](const float& v) { setRangeResolutionMMax(v); },
        [this] { return m_rangeResolutionMMax; }));
    // The speed keys spell the unit as ms, whereas the SDK fields read in copyFrom use m_s.
    node->addChild(value<float>(
        QStringLiteral("speed_resolution_ms_min"), [this](const float& v) { setSpeedResolutionMsMin(v); },
        [this] { return m_speedResolutionMsMin; }));
    node->addChild(value<float>(
        QStringLiteral("speed_resolution_ms_max"), [this](const float& v) { setSpeedResolutionMsMax(v); },
        [this] { return m_speedResolutionMsMax; }));
    node->addChild(value<float>(
        QStringLiteral("max_speed_ms_min"), [this](const float& v) { setMaxSpeedMsMin(v); },
        [this] { return m_maxSpeedMsMin; }));
    node->addChild(value<float>(
        QStringLiteral("max_speed_ms_max"), [this](const float& v) { setMaxSpeedMsMax(v); },
        [this] { return m_maxSpeedMsMax; }));
    node->addChild(value<float>(
        QStringLiteral("frame_repetition_time_s_min"),
        [this](const float& v) { setFrameRepetitionTimeSMin(v); },
        [this] { return m_frameRepetitionTimeSMin; }));
    node->addChild(value<float>(
        QStringLiteral("frame_repetition_time_s_max"),
        [this](const float& v) { setFrameRepetitionTimeSMax(v); },
        [this] { return m_frameRepetitionTimeSMax; }));
    // Ownership of the whole tree passes to the caller; this object keeps no pointer to it.
    return node;
}
