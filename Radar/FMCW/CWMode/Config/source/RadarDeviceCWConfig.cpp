/*
 * Copies, resets, compares and serialises one CW configuration. The work is handed to the member
 * objects: assign goes through their own assign methods and setters, and reset is an assign from a
 * fresh object. The JSON tree holds references to these members, and its antenna lists pass a
 * validator that reads the board's antenna counts.
 */
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>

#include <Radar/Common/DeviceInfo.h>

#include <Core/JSONConfigurationArray.h>
#include <Core/JSONConfigurationObject.h>

namespace
{
// The counts are read when a file is validated, so a file is checked
// against the board connected last.
std::function<QString(const QVector<int>&)> antennaList(DeviceInfo* deviceInfo, bool rx)
{
    // The validator returns an empty text for a valid list and otherwise the reason for refusing
    // it. It keeps the raw DeviceInfo pointer, which must live as long as the node.
    return [deviceInfo, rx](const QVector<int>& numbers)
    {
        if (numbers.isEmpty())
            return QStringLiteral("Array is empty");
        // Without a DeviceInfo the count is 0, so each antenna number is refused.
        const int count = deviceInfo ? (rx ? deviceInfo->numRxAntennas() : deviceInfo->numTxAntennas()) : 0;
        for (int number : numbers)
        {
            // Antenna numbers in a file start at 1. With 4 antennas, 1 to 4 pass while 0 and 5 are
            // refused; the first bad number ends the check.
            if (number < 1 || number > count)
            {
                return rx ? QStringLiteral("Invalid RX antenna index: %1").arg(number)
                          : QStringLiteral("Invalid TX antenna index: %1").arg(number);
            }
        }
        return QString();
    };
}

std::unique_ptr<IJSONConfigurationNode> antennaNode(const QString& name, RadarAntennas& antennas,
                                                    DeviceInfo* deviceInfo, bool rx)
{
    return std::make_unique<JSONConfigurationArray<QVector<int>>>(
        name, [&antennas](const QVector<int>& numbers) { antennas.setFromIndexes(numbers); },
        [&antennas] { return antennas.getEnabled(); }, antennaList(deviceInfo, rx));
}
} // namespace

RadarDeviceCWConfig::RadarDeviceCWConfig(DeviceInfo* deviceInfo) : m_deviceInfo(deviceInfo) {}

void RadarDeviceCWConfig::assign(const RadarDeviceCWConfig& other)
{
    // Limits come before parameters, so a slot called on a parameter change already finds the new
    // limits.
    m_limits.assign(other.m_limits);
    m_params.assign(other.m_params);
    m_rxAntennas.assign(other.m_rxAntennas);
    m_txAntennas.assign(other.m_txAntennas);
    m_frequencyDomainAxis.setMin(other.m_frequencyDomainAxis.min());
    m_frequencyDomainAxis.setMax(other.m_frequencyDomainAxis.max());
    m_frequencyDomainAxis.setStep(other.m_frequencyDomainAxis.step());
}

void RadarDeviceCWConfig::reset()
{
    // The values are assigned instead of the members being replaced, so pointers handed out by the
    // getters, and QML bindings on them, stay valid.
    const RadarDeviceCWConfig defaults(m_deviceInfo);
    assign(defaults);
}

bool RadarDeviceCWConfig::operator!=(const RadarDeviceCWConfig& other) const
{
    // Antennas are compared by mask, so the order in which they were enabled plays no part.
    return m_params != other.m_params || m_rxAntennas.mask() != other.m_rxAntennas.mask() ||
           m_txAntennas.mask() != other.m_txAntennas.mask();
}

std::unique_ptr<JSONConfigurationObject> RadarDeviceCWConfig::toJsonNode()
{
    auto configuration = std::make_unique<JSONConfigurationObject>(QStringLiteral("cw_configuration"));
    configuration->addChild(m_params.toJsonNode());
    // A second node of the same name: on writing it adds the antenna lists to
    // the "cw_scene" object the parameters wrote.
    auto antennas = std::make_unique<JSONConfigurationObject>(QStringLiteral("cw_scene"));
    antennas->addChild(antennaNode(QStringLiteral("rx_antennas"), m_rxAntennas, m_deviceInfo, true));
    antennas->addChild(antennaNode(QStringLiteral("tx_antennas"), m_txAntennas, m_deviceInfo, false));
    configuration->addChild(std::move(antennas));
    return configuration;
}
