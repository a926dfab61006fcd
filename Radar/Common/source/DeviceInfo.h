/*
 * Declares the board's data as properties that QML can read but not write; C++ code fills them
 * through the setters, and the change signals update the views. One object can take over another's
 * data with assign, or exchange it with a configuration file through toJsonNode.
 */
#pragma once
// What the connected board reports about itself, bound to QML and carried
// under "device_info" in configuration files.

#include <Radar/Common/RadarConstants.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

class IJSONConfigurationNode;

class DeviceInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint8_t numRxAntennas READ numRxAntennas NOTIFY numRxAntennasChanged)
    Q_PROPERTY(uint8_t numTxAntennas READ numTxAntennas NOTIFY numTxAntennasChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString deviceFirmwareName READ deviceFirmwareName NOTIFY deviceFirmwareNameChanged)
    Q_PROPERTY(uint64_t maxRfFrequencyHz READ maxRfFrequencyHz NOTIFY maxRfFrequencyHzChanged)
    Q_PROPERTY(uint64_t minRfFrequencyHz READ minRfFrequencyHz NOTIFY minRfFrequencyHzChanged)
    Q_PROPERTY(QString deviceFirmwareNumber READ deviceFirmwareNumber NOTIFY deviceFirmwareNumberChanged)
    Q_PROPERTY(QVariant deviceTemperature READ deviceTemperature NOTIFY deviceTemperatureChanged)
    Q_PROPERTY(QVector<float> deviceTxPower READ deviceTxPower NOTIFY deviceTxPowerChanged)

public:
    explicit DeviceInfo(QObject* parent = nullptr);

    // The two antenna counts are virtual, so a derived class can report other numbers to QML and
    // to callers. assign and toJsonNode read the stored fields directly and do not see such an
    // override.
    virtual uint8_t numRxAntennas() const { return m_numRxAntennas; }
    virtual uint8_t numTxAntennas() const { return m_numTxAntennas; }
    QString deviceName() const { return m_deviceName; }
    QString deviceFirmwareName() const { return m_deviceFirmwareName; }
    uint64_t maxRfFrequencyHz() const { return m_maxRfFrequencyHz; }
    uint64_t minRfFrequencyHz() const { return m_minRfFrequencyHz; }
    QString deviceFirmwareNumber() const { return m_deviceFirmwareNumber; }
    // Invalid while the temperature is unknown.
    QVariant deviceTemperature() const { return m_deviceTemperature; }
    QVector<float> deviceTxPower() const { return m_deviceTxPower; }
    uint32_t deviceType() const { return m_deviceType; }

    // These setters are not slots or invokable methods, and the properties name no WRITE function,
    // so QML cannot call them.
    void setNumRxAntennas(uint8_t value);
    void setNumTxAntennas(uint8_t value);
    void setDeviceName(const QString& value);
    void setDeviceFirmwareName(const QString& value);
    void setMaxRfFrequencyHz(uint64_t value);
    void setMinRfFrequencyHz(uint64_t value);
    void setDeviceFirmwareNumber(const QString& value);
    void setDeviceTemperature(const QVariant& value);
    // A NaN element always counts as a change.
    void setDeviceTxPower(const QVector<float>& value);
    // Emits nothing, because the device type is not a property; code that needs the new value has
    // to read it again.
    void setDeviceType(uint32_t value) { m_deviceType = value; }

    // Copies every property through its setter, then the device type.
    void assign(const DeviceInfo& other);
    // The chip from the device name (exact match); Unknown otherwise.
    RadarConstants::RadarType radarType() const;
    // The node's callbacks refer to this object, which has to outlive the node.
    std::unique_ptr<IJSONConfigurationNode> toJsonNode();

signals:
    void numRxAntennasChanged();
    void numTxAntennasChanged();
    void deviceNameChanged();
    void deviceFirmwareNameChanged();
    void maxRfFrequencyHzChanged();
    void minRfFrequencyHzChanged();
    void deviceFirmwareNumberChanged();
    void deviceTemperatureChanged();
    void deviceTxPowerChanged();

private:
    // The counts and frequencies are 0 until a board or a file supplies them.
    uint8_t m_numRxAntennas = 0;
    uint8_t m_numTxAntennas = 0;
    // The three "N/A" texts are ordinary values that a view can show before a board has reported.
    // They are also written to a file if it is saved in that state.
    QString m_deviceName = QStringLiteral("N/A");
    QString m_deviceFirmwareName = QStringLiteral("N/A");
    uint64_t m_maxRfFrequencyHz = 0;
    uint64_t m_minRfFrequencyHz = 0;
    QString m_deviceFirmwareNumber = QStringLiteral("N/A");
    // Default-constructed and therefore invalid, which is the state for an unknown temperature.
    QVariant m_deviceTemperature;
    // Starts with no elements; its length is that of the last list set.
    QVector<float> m_deviceTxPower;
    // Holds until setDeviceType or assign replaces it; files do not carry it.
    uint32_t m_deviceType = 7;
};
