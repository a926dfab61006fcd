/*
 * Keeps an antenna pair, a power level and a gain, and moves them between the GUI, the SDK record
 * and JSON. Changes end in the two number setters or in the antenna sets, and their signals are
 * joined into one guiParamChanged. The channel is not stored but worked out from the two sets, so
 * it is -1 while they disagree. The SDK record carries the channel number, whereas JSON carries
 * the antenna lists themselves.
 */
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPulseConfigParams.h>

#include <Radar/Common/Config/ConfigNodes.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPropertyTypes.h>

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>

#include <QtDebug>

#include <bitset>

namespace
{
// The board uses one antenna of each kind: a mask with exactly one antenna
// stays, any other becomes antenna 1 alone.
std::bitset<4> oneAntenna(std::bitset<4> proposed)
{
    // The number of set bits decides, not which one: 0010 stays, while 0011 and 0000 both become
    // 0001. A lone third or fourth antenna would stay too, and channel() then returns -1.
    return proposed.count() == 1 ? proposed : std::bitset<4>(1u);
}

// Builds the check for a JSON antenna list; it stops at the first number that does not fit. The
// function keeps the kind pointer, not a copy of the text, so the text must outlive it, as a
// string literal does.
std::function<QString(const QVector<int>&)> antennaList(const char* kind)
{
    return [kind](const QVector<int>& numbers)
    {
        if (numbers.isEmpty())
            return QStringLiteral("Array is empty");
        for (int number : numbers)
        {
            // Antennas count from 1 here, channels from 0: {1, 2} passes, {0} and {3} do not.
            // Repeats such as {1, 1} are not rejected.
            if (number != 1 && number != 2)
                return QStringLiteral("Invalid %1 antenna index: %2").arg(QLatin1String(kind)).arg(number);
        }
        return QString();
    };
}
} // namespace

ZD52SPulseConfigParams::ZD52SPulseConfigParams(QObject* parent)
    : QObject(parent), m_rxAntennas(oneAntenna), m_txAntennas(oneAntenna)
{
    registerZD52SPropertyTypes();
    // A channel change is an edit of these settings as much as the numbers.
    QObject::connect(&m_rxAntennas, &RadarAntennas::guiParamChanged, this,
                     &ZD52SPulseConfigParams::guiParamChanged);
    QObject::connect(&m_txAntennas, &RadarAntennas::guiParamChanged, this,
                     &ZD52SPulseConfigParams::guiParamChanged);
}

void ZD52SPulseConfigParams::setTxPowerLevel(uint8_t value)
{
    // An unchanged value ends here without a signal, so copying equal numbers does not look like
    // an edit.
    if (m_txPowerLevel == value)
        return;
    m_txPowerLevel = value;
    emit txPowerLevelChanged();
    emit guiParamChanged();
}

void ZD52SPulseConfigParams::setAbbGain(uint16_t value)
{
    if (m_abbGain == value)
        return;
    m_abbGain = value;
    emit abbGainChanged();
    emit guiParamChanged();
}

void ZD52SPulseConfigParams::setChannel(int channel)
{
    // Checked before the shift below, because shifting by a negative count is undefined and
    // channel 2 would select a third antenna.
    if (channel != 0 && channel != 1)
        return;
    // Channel 0 gives 0001 and channel 1 gives 0010; with one bit set, the one-antenna rule leaves
    // either as it is.
    const std::bitset<4> bits(1u << channel);
    // Rx is set before Tx, so a slot that runs in between may read channel() as -1.
    m_rxAntennas.setBits(bits);
    m_txAntennas.setBits(bits);
}

int ZD52SPulseConfigParams::channel() const
{
    // Both sets must hold the same antenna: Tx1 with Rx2 matches neither test and gives -1. If
    // both sets held both antennas, channel 0 would win because it is tested first.
    if (m_txAntennas.get(0) && m_rxAntennas.get(0))
        return 0;
    if (m_txAntennas.get(1) && m_rxAntennas.get(1))
        return 1;
    return -1;
}

void ZD52SPulseConfigParams::assign(const ZD52SPulseConfigParams& other)
{
    m_rxAntennas.assign(other.m_rxAntennas);
    m_txAntennas.assign(other.m_txAntennas);
    setTxPowerLevel(other.m_txPowerLevel);
    setAbbGain(other.m_abbGain);
}

bool ZD52SPulseConfigParams::operator!=(const ZD52SPulseConfigParams& other) const
{
    return m_rxAntennas != other.m_rxAntennas || m_txAntennas != other.m_txAntennas ||
           m_txPowerLevel != other.m_txPowerLevel || m_abbGain != other.m_abbGain;
}

void ZD52SPulseConfigParams::copyFrom(const qdx_Velume_Config_t& record)
{
    // Exactly the channel's pair: adding bit 1 to a set holding antenna 1
    // would be turned back into antenna 1 by the one-antenna rule.
    if (record.channel == 0 || record.channel == 1)
        setChannel(static_cast<int>(record.channel));
    setTxPowerLevel(record.tx_power_level);
    setAbbGain(record.baseband_gain);
}

bool ZD52SPulseConfigParams::copyTo(qdx_Velume_Config_t& record) const
{
    // Worked out before the first write, so that a failure leaves the record as it was.
    const int selected = channel();
    if (selected < 0)
    {
        qCritical() << "Invalid channel settings";
        return false;
    }
    record.channel = static_cast<uint32_t>(selected);
    record.tx_power_level = m_txPowerLevel;
    record.baseband_gain = m_abbGain;
    return true;
}

std::unique_ptr<JSONConfigurationObject> ZD52SPulseConfigParams::toJsonNode()
{
    using ConfigNodes::value;
    using Array = JSONConfigurationArray<QVector<int>>;
    // The callbacks added below capture this, so the node must not be read or written after this
    // object is gone.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("pulse_params"));
    node->addChild(std::make_unique<Array>(
        QStringLiteral("rx_antennas"), [this](const QVector<int>& v) { m_rxAntennas.setFromIndexes(v); },
        [this] { return m_rxAntennas.getEnabled(); }, antennaList("RX")));
    node->addChild(std::make_unique<Array>(
        QStringLiteral("tx_antennas"), [this](const QVector<int>& v) { m_txAntennas.setFromIndexes(v); },
        [this] { return m_txAntennas.getEnabled(); }, antennaList("TX")));
    node->addChild(value<unsigned char>(
        QStringLiteral("tx_power_level"), [this](const unsigned char& v) { setTxPowerLevel(v); },
        [this] { return static_cast<unsigned char>(m_txPowerLevel); }));
    node->addChild(value<unsigned short>(
        QStringLiteral("abb_gain_index"), [this](const unsigned short& v) { setAbbGain(v); },
        [this] { return static_cast<unsigned short>(m_abbGain); }));
    return node;
}
