/*
 * Stores the board's properties and signals each real change to bound views. Values arrive one by
 * one through the setters, as a whole through assign, or from a file through the node of
 * toJsonNode, and all three routes use the same setters. The temperature and the device type are
 * not part of the node, so loading a file leaves them as they were.
 */
#include <Radar/Common/DeviceInfo.h>

#include <Core/JSONConfigurationArray.h>
#include <Radar/Common/Config/ConfigNodes.h>

#include <cmath>

DeviceInfo::DeviceInfo(QObject* parent) : QObject(parent) {}

void DeviceInfo::setNumRxAntennas(uint8_t value)
{
    // An equal value returns without a signal, so repeated reports of the same board cause no
    // updates in QML. The other setters follow this pattern, with extra rules for temperature and
    // transmit power.
    if (m_numRxAntennas == value)
        return;
    m_numRxAntennas = value;
    emit numRxAntennasChanged();
}

void DeviceInfo::setNumTxAntennas(uint8_t value)
{
    if (m_numTxAntennas == value)
        return;
    m_numTxAntennas = value;
    emit numTxAntennasChanged();
}

void DeviceInfo::setDeviceName(const QString& value)
{
    if (m_deviceName == value)
        return;
    m_deviceName = value;
    emit deviceNameChanged();
}

void DeviceInfo::setDeviceFirmwareName(const QString& value)
{
    if (m_deviceFirmwareName == value)
        return;
    m_deviceFirmwareName = value;
    emit deviceFirmwareNameChanged();
}

void DeviceInfo::setMaxRfFrequencyHz(uint64_t value)
{
    if (m_maxRfFrequencyHz == value)
        return;
    m_maxRfFrequencyHz = value;
    emit maxRfFrequencyHzChanged();
}

void DeviceInfo::setMinRfFrequencyHz(uint64_t value)
{
    if (m_minRfFrequencyHz == value)
        return;
    m_minRfFrequencyHz = value;
    emit minRfFrequencyHzChanged();
}

void DeviceInfo::setDeviceFirmwareNumber(const QString& value)
{
    if (m_deviceFirmwareNumber == value)
        return;
    m_deviceFirmwareNumber = value;
    emit deviceFirmwareNumberChanged();
}

void DeviceInfo::setDeviceTemperature(const QVariant& value)
{
    // Validity is compared as well, so that a step between unknown and a real reading such as 0 is
    // signalled whatever the variant comparison makes of the pair.
    if (m_deviceTemperature == value && m_deviceTemperature.isValid() == value.isValid())
        return;
    m_deviceTemperature = value;
    emit deviceTemperatureChanged();
}

void DeviceInfo::setDeviceTxPower(const QVector<float>& value)
{
    // The sizes are compared first, which keeps the index below within both vectors.
    bool changed = value.size() != m_deviceTxPower.size();
    // A NaN counts as different even from itself: setting {1, NaN} twice signals twice, while {1,
    // 2} signals once.
    for (int i = 0; !changed && i < value.size(); ++i)
        changed = std::isnan(value[i]) || !(value[i] == m_deviceTxPower[i]);
    if (!changed)
        return;
    m_deviceTxPower = value;
    emit deviceTxPowerChanged();
}

void DeviceInfo::assign(const DeviceInfo& other)
{
    // Signals go out while the copy is under way, so a slot on an early one still sees old values
    // in the properties further down.
    setNumRxAntennas(other.m_numRxAntennas);
    setNumTxAntennas(other.m_numTxAntennas);
    setDeviceName(other.m_deviceName);
    setDeviceFirmwareName(other.m_deviceFirmwareName);
    setMaxRfFrequencyHz(other.m_maxRfFrequencyHz);
    setMinRfFrequencyHz(other.m_minRfFrequencyHz);
    setDeviceFirmwareNumber(other.m_deviceFirmwareNumber);
    setDeviceTemperature(other.m_deviceTemperature);
    setDeviceTxPower(other.m_deviceTxPower);
    // Comes last and has no signal; slots run directly by the setters above still read the
    // previous type.
    m_deviceType = other.m_deviceType;
}

RadarConstants::RadarType DeviceInfo::radarType() const
{
    // The name decides, not m_deviceType. The initial "N/A" matches none of the names and gives
    // Unknown.
    if (m_deviceName == QLatin1String("ZR4330"))
        return RadarConstants::ZR4330;
    if (m_deviceName == QLatin1String("ZR4310"))
        return RadarConstants::ZR4310;
    if (m_deviceName == QLatin1String("ZR4311P"))
        return RadarConstants::ZR4311P;
    return RadarConstants::Unknown;
}

std::unique_ptr<IJSONConfigurationNode> DeviceInfo::toJsonNode()
{
    using ConfigNodes::value;
    // The callbacks hold this, so the node must not be used after the object is destroyed.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("device_info"));
    // The file entry is an int, so the 8-bit count is widened for saving and narrowed again on
    // loading.
    node->addChild(value<int>(
        QStringLiteral("num_rx_antennas"),
        [this](const int& v) { setNumRxAntennas(static_cast<uint8_t>(v)); },
        [this] { return static_cast<int>(m_numRxAntennas); }));
    node->addChild(value<int>(
        QStringLiteral("num_tx_antennas"),
        [this](const int& v) { setNumTxAntennas(static_cast<uint8_t>(v)); },
        [this] { return static_cast<int>(m_numTxAntennas); }));
    node->addChild(value<QString>(
        QStringLiteral("device_name"), [this](const QString& v) { setDeviceName(v); },
        [this] { return m_deviceName; }));
    node->addChild(value<QString>(
        QStringLiteral("device_firmware_name"), [this](const QString& v) { setDeviceFirmwareName(v); },
        [this] { return m_deviceFirmwareName; }));
    // uint64_t may be a different type of the same width, such as unsigned long on 64-bit Linux,
    // so the getter converts to the type the node is built for.
    node->addChild(value<unsigned long long>(
        QStringLiteral("max_rf_frequency_hz"),
        [this](const unsigned long long& v) { setMaxRfFrequencyHz(v); },
        [this] { return static_cast<unsigned long long>(m_maxRfFrequencyHz); }));
    node->addChild(value<unsigned long long>(
        QStringLiteral("min_rf_frequency_hz"),
        [this](const unsigned long long& v) { setMinRfFrequencyHz(v); },
        [this] { return static_cast<unsigned long long>(m_minRfFrequencyHz); }));
    node->addChild(value<QString>(
        QStringLiteral("device_firmware_number"), [this](const QString& v) { setDeviceFirmwareNumber(v); },
        [this] { return m_deviceFirmwareNumber; }));
    // The last callback reports no problem for any list, so the number of elements is not checked
    // here.
    node->addChild(std::make_unique<JSONConfigurationArray<QVector<float>>>(
        QStringLiteral("tx_power"), [this](const QVector<float>& v) { setDeviceTxPower(v); },
        [this] { return m_deviceTxPower; }, [](const QVector<float>&) { return QString(); }));
    return node;
}
