/*
 * Holds one set of scene metrics and keeps the user interface, the SDK's qdx_Metrics_t and the
 * JSON file form in step with it. User edits, SDK structs, other Metrics objects and loaded files
 * all write the scalar values through the same setters, which store a value and signal just when
 * it differs. The two antenna sets hold their own state: their validators correct a mask proposed
 * by a toggle, and their change signal is passed on as guiParamChanged. copyTo and toJsonNode's
 * getters read the stored values back out.
 */
#include <Radar/FMCW/Common/Config/Metrics.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/FMCW/Common/Config/ConfigValidators.h>
#include <Radar/FMCW/Common/Config/MetricRounding.h>

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>

#include <cmath>

namespace
{
// An absolute tolerance, whatever the unit: 0.1000 and 0.1005 match, while near 6e10 neighbouring
// floats are 4096 apart, so centre frequencies there match just when identical.
constexpr float kTolerance = 0.001f;

bool nearlyEqual(float a, float b)
{
    // The exact test comes first because equal infinities subtract to NaN, which would fail the
    // tolerance test.
    return a == b || std::fabs(a - b) <= kTolerance;
}

// Returns true when the field was changed, which callers use to decide whether to signal. Both
// arguments must have the same type T, or the call does not compile.
template <typename T> bool storeIfChanged(T& field, T value)
{
    // The comparison is exact, with no tolerance. A NaN differs even from itself, so storing one
    // counts as a change each time.
    if (field == value)
        return false;
    field = value;
    return true;
}

// Files hold 1-based antenna numbers, each within the board's count.
std::function<QString(const QVector<int>&)> antennaListValidator(const DeviceInfo* info, bool rx)
{
    // Captures the pointer, not the counts, so the counts are read each time a list is checked and
    // info must still be alive then.
    return [info, rx](const QVector<int>& numbers)
    {
        if (numbers.isEmpty())
            return QStringLiteral("Array is empty");
        // Without device information the count is 0 and every non-empty list is rejected at its
        // first number. With a count of 3, the list 1, 4 is rejected for 4; a repeated number
        // passes.
        const int count = info ? (rx ? info->numRxAntennas() : info->numTxAntennas()) : 0;
        for (int number : numbers)
        {
            if (number < 1 || number > count)
            {
                return rx ? QStringLiteral("Invalid RX antenna index: %1").arg(number)
                          : QStringLiteral("Invalid TX antenna index: %1").arg(number);
            }
        }
        return QString();
    };
}

// Copies store a mask as it is; the validators only correct user toggles, so
// a two-Tx mask survives a copy onto itself.
void copyMask(RadarAntennas& target, const RadarAntennas& source)
{
    target.setFromIndexes(source.getEnabled());
}

// Turns a raw SDK mask into an index list through a temporary set that is given no validator, so
// the target is filled by the same setFromIndexes path as in the other overload.
void copyMask(RadarAntennas& target, uint32_t mask)
{
    RadarAntennas source;
    source.setMask(mask);
    target.setFromIndexes(source.getEnabled());
}
} // namespace

std::bitset<4> Metrics::validateRxMask(std::bitset<4> proposed)
{
    // At least one receiver stays on: switching the last one off yields bit 2, mask 0b0100. Any
    // other mask passes unchanged, with no check against the chip's antenna count.
    if (proposed.none())
        return std::bitset<4>().set(2);
    return proposed;
}

std::bitset<4> Metrics::validateTxMask(std::bitset<4> proposed, std::bitset<4> current,
                                       uint8_t chipTxAntennas)
{
    // An empty proposal falls back to bit 0, so at least one transmitter stays on.
    if (proposed.none())
        return std::bitset<4>().set(0);
    // A reported count of 0 is treated as 1, since otherwise every non-empty proposal would be too
    // large.
    const size_t allowed = chipTxAntennas > 1 ? chipTxAntennas : 1;
    if (proposed.count() <= allowed)
        return proposed;
    // Too many are on, so keep just the newly added bits. With one antenna allowed, current 0b0001
    // and proposed 0b0011 give added 0b0010, which replaces the old one. If nothing was added, or
    // the additions alone exceed the limit, the current mask stays.
    const std::bitset<4> added = proposed & ~current;
    return added.any() && added.count() <= allowed ? added : current;
}

// The Tx validator needs the mask in force before the toggle, so it captures this and reads m_tx
// when it is called, by which time m_tx must be constructed. A null deviceInfo counts as one Tx
// antenna.
Metrics::Metrics(const DeviceInfo* deviceInfo)
    : m_deviceInfo(deviceInfo), m_rx(&Metrics::validateRxMask),
      m_tx(
          [this](std::bitset<4> proposed)
          { return validateTxMask(proposed, m_tx.bits(), m_deviceInfo ? m_deviceInfo->numTxAntennas() : 1); })
{
    // The antenna sets change without passing through a setter of this class, so their signal is
    // forwarded to let one guiParamChanged connection cover them too.
    connect(&m_rx, &RadarAntennas::guiParamChanged, this, &Metrics::guiParamChanged);
    connect(&m_tx, &RadarAntennas::guiParamChanged, this, &Metrics::guiParamChanged);
}

void Metrics::setSampleRateHz(uint32_t value)
{
    if (storeIfChanged(m_sampleRateHz, value))
        emit sampleRateHzChanged();
}

void Metrics::setTxPowerLevel(uint32_t value)
{
    if (!storeIfChanged(m_txPowerLevel, value))
        return;
    emit txPowerLevelChanged();
    emit guiParamChanged();
}

void Metrics::setIfGainDB(uint32_t value)
{
    if (!storeIfChanged(m_ifGainDB, value))
        return;
    emit ifGainDbChanged();
    emit guiParamChanged();
}

void Metrics::setRangeResolutionM(float value)
{
    if (!storeIfChanged(m_rangeResolutionM, value))
        return;
    emit rangeResolutionMChanged();
    emit guiParamChanged();
}

void Metrics::setMaxRangeM(float value)
{
    // Flooring before the comparison means edits within the same tenth are silent: 5.27 is stored
    // as 5.2, and a following 5.21 changes nothing and emits nothing.
    if (!storeIfChanged(m_maxRangeM, floorToTenth(value)))
        return;
    emit maxRangeMChanged();
    emit guiParamChanged();
}

void Metrics::setMaxSpeedMs(float value)
{
    if (!storeIfChanged(m_maxSpeedMs, value))
        return;
    emit maxSpeedMsChanged();
    emit guiParamChanged();
}

void Metrics::setSpeedResolutionMs(float value)
{
    if (!storeIfChanged(m_speedResolutionMs, value))
        return;
    emit speedResolutionMsChanged();
    emit guiParamChanged();
}

void Metrics::setFrameRepetitionTimeS(float value)
{
    if (!storeIfChanged(m_frameRepetitionTimeS, value))
        return;
    emit frameRepetitionTimeSChanged();
    emit guiParamChanged();
}

void Metrics::setCenterFrequencyHz(float value)
{
    if (storeIfChanged(m_centerFrequencyHz, value))
        emit centerFrequencyHzChanged();
}

void Metrics::copyTo(qdx_Metrics_t& out) const
{
    // Emits nothing and changes no state here. The maximum range handed over is the floored one.
    out.sample_rate_hz = m_sampleRateHz;
    out.rx_mask = m_rx.mask();
    out.tx_mask = m_tx.mask();
    out.tx_power_level = m_txPowerLevel;
    out.if_gain_db = m_ifGainDB;
    out.range_resolution_m = m_rangeResolutionM;
    out.max_range_m = m_maxRangeM;
    out.max_speed_m_s = m_maxSpeedMs;
    out.speed_resolution_m_s = m_speedResolutionMs;
    out.frame_repetition_time_s = m_frameRepetitionTimeS;
    out.center_frequency_hz = m_centerFrequencyHz;
}

void Metrics::copyFrom(const qdx_Metrics_t& in)
{
    // Each setter signals at once, so a directly connected slot can run while later fields still
    // hold their old values. Fields that already match stay silent.
    setSampleRateHz(in.sample_rate_hz);
    copyMask(m_rx, in.rx_mask);
    copyMask(m_tx, in.tx_mask);
    setTxPowerLevel(in.tx_power_level);
    setIfGainDB(in.if_gain_db);
    setRangeResolutionM(in.range_resolution_m);
    setMaxRangeM(in.max_range_m);
    setMaxSpeedMs(in.max_speed_m_s);
    setSpeedResolutionMs(in.speed_resolution_m_s);
    setFrameRepetitionTimeS(in.frame_repetition_time_s);
    setCenterFrequencyHz(in.center_frequency_hz);
}

void Metrics::assign(const Metrics& other)
{
    if (&other == this)
        return;
    // Values go through the exact comparison of the setters, so a difference of 0.0005 is still
    // copied although operator== would call the two objects equal.
    setCenterFrequencyHz(other.m_centerFrequencyHz);
    setFrameRepetitionTimeS(other.m_frameRepetitionTimeS);
    setIfGainDB(other.m_ifGainDB);
    setMaxRangeM(other.m_maxRangeM);
    setMaxSpeedMs(other.m_maxSpeedMs);
    setRangeResolutionM(other.m_rangeResolutionM);
    setSampleRateHz(other.m_sampleRateHz);
    setSpeedResolutionMs(other.m_speedResolutionMs);
    setTxPowerLevel(other.m_txPowerLevel);
    copyMask(m_rx, other.m_rx);
    copyMask(m_tx, other.m_tx);
}

bool Metrics::operator==(const Metrics& other) const
{
    // The device information pointer takes no part, so metrics held for different boards can be
    // equal.
    return nearlyEqual(m_centerFrequencyHz, other.m_centerFrequencyHz) &&
           nearlyEqual(m_frameRepetitionTimeS, other.m_frameRepetitionTimeS) &&
           nearlyEqual(m_maxRangeM, other.m_maxRangeM) && nearlyEqual(m_maxSpeedMs, other.m_maxSpeedMs) &&
           nearlyEqual(m_rangeResolutionM, other.m_rangeResolutionM) &&
           nearlyEqual(m_speedResolutionMs, other.m_speedResolutionMs) && m_ifGainDB == other.m_ifGainDB &&
           m_rx == other.m_rx && m_sampleRateHz == other.m_sampleRateHz && m_tx == other.m_tx &&
           m_txPowerLevel == other.m_txPowerLevel;
}

// The nodes' callbacks capture this, so the returned tree must not be used after this object is
// destroyed. Values read from a file go through the setters and antenna sets, and therefore signal
// like any other change.
std::unique_ptr<JSONConfigurationObject> Metrics::toJsonNode()
{
    using ConfigNodes::value;
    using ConfigValidators::floatInRange;
    using ConfigValidators::unsignedInRange;
    using IntList = QVector<int>;

    auto scene = std::make_unique<JSONConfigurationObject>(QStringLiteral("fmcw_scene"));
    // The upper bound of 2000000000 fits in 32 unsigned bits. The field's initial 0 lies outside
    // the accepted range.
    scene->addChild(value<unsigned int>(
        QStringLiteral("sample_rate_Hz"), [this](const unsigned int& v) { setSampleRateHz(v); },
        [this] { return m_sampleRateHz; }, unsignedInRange(1u, 2000000000u)));
    scene->addChild(std::make_unique<JSONConfigurationArray<IntList>>(
        QStringLiteral("rx_antennas"), [this](const IntList& v) { m_rx.setFromIndexes(v); },
        [this] { return m_rx.getEnabled(); }, antennaListValidator(m_deviceInfo, true)));
    scene->addChild(std::make_unique<JSONConfigurationArray<IntList>>(
        QStringLiteral("tx_antennas"), [this](const IntList& v) { m_tx.setFromIndexes(v); },
        [this] { return m_tx.getEnabled(); }, antennaListValidator(m_deviceInfo, false)));
    scene->addChild(value<unsigned int>(
        QStringLiteral("tx_power_level"), [this](const unsigned int& v) { setTxPowerLevel(v); },
        [this] { return m_txPowerLevel; }, unsignedInRange(1u, 100u)));
    scene->addChild(value<unsigned int>(
        QStringLiteral("if_gain_dB"), [this](const unsigned int& v) { setIfGainDB(v); },
        [this] { return m_ifGainDB; }, unsignedInRange(1u, 100u)));
    scene->addChild(value<float>(
        QStringLiteral("range_resolution_m"), [this](const float& v) { setRangeResolutionM(v); },
        [this] { return m_rangeResolutionM; }, floatInRange(0.0001f, 100.0f)));
    scene->addChild(value<float>(
        QStringLiteral("max_range_m"), [this](const float& v) { setMaxRangeM(v); },
        [this] { return m_maxRangeM; }, floatInRange(0.0001f, 100.0f)));
    scene->addChild(value<float>(
        QStringLiteral("max_speed_m_s"), [this](const float& v) { setMaxSpeedMs(v); },
        [this] { return m_maxSpeedMs; }, floatInRange(0.0001f, 100.0f)));
    scene->addChild(value<float>(
        QStringLiteral("speed_resolution_m_s"), [this](const float& v) { setSpeedResolutionMs(v); },
        [this] { return m_speedResolutionMs; }, floatInRange(0.0001f, 100.0f)));
    scene->addChild(value<float>(
        QStringLiteral("frame_repetition_time_s"), [this](const float& v) { setFrameRepetitionTimeS(v); },
        [this] { return m_frameRepetitionTimeS; }, floatInRange(0.0001f, 100.0f)));
    // Has a lower bound only. Written as v > 0, the test also turns away NaN.
    scene->addChild(value<float>(
        QStringLiteral("center_frequency_Hz"), [this](const float& v) { setCenterFrequencyHz(v); },
        [this] { return m_centerFrequencyHz; },
        [](const float& v)
        { return v > 0.0f ? QString() : QStringLiteral("Value must be greater than 0"); }));

    // The scene is wrapped in an outer object, which takes ownership; scene is null after the
    // move.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_config"));
    node->addChild(std::move(scene));
    return node;
}
