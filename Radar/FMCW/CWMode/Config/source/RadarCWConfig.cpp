/*
 * Moves CW settings between three copies: the one being edited, the one the board is known to hold
 * and a backup. An apply writes the edited copy to the board, reads it back into the same object,
 * then copies it to the device copy and signals. When an apply fails, the device copy and the
 * board are brought back into agreement, and a board that can be neither set back nor read is
 * reported as a communication error. Saving takes the device copy, while loading fills only the
 * edited one, so a loaded file reaches the board with the next apply.
 */
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>

#include <QtDebug>

#include <Radar/Common/Config/ConfigurationDocumentWriter.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/CWMode/Config/IRadarCWConfigurator.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONVersion.h>

#include <cmath>
#include <limits>

namespace
{
// "json_version" types of the CW configuration files, by chip.
QString fileType(RadarConstants::RadarType type)
{
    // The empty text for other chips is the refusal signal: configDocument and loadConfig test for
    // it before touching a file.
    switch (type)
    {
    case RadarConstants::ZR4330:
        return QStringLiteral("ZR4330_CW");
    case RadarConstants::ZR4310:
        return QStringLiteral("ZR4310_CW");
    case RadarConstants::ZR4311P:
        return QStringLiteral("ZR4311P_CW");
    default:
        return QString();
    }
}

const QString kCannotApply = QStringLiteral("Cannot apply config for CW ");

const QMap<QString, QString>& fileVersions()
{
    // The keys must match the texts fileType returns; a type added there without an entry here
    // would be saved with an empty version.
    static const QMap<QString, QString> versions{{QStringLiteral("ZR4330_CW"), QStringLiteral("1.0")},
                                                 {QStringLiteral("ZR4310_CW"), QStringLiteral("1.0")},
                                                 {QStringLiteral("ZR4311P_CW"), QStringLiteral("1.0")}};
    return versions;
}

// Truncates toward zero; values outside the range of uint32 saturate
// instead of overflowing the conversion.
uint32_t truncatedHz(float hz)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(hz > 0.0f))
        return 0;
    // The bound is 2^32 because the uint32 maximum, 4294967295, has no float of its own; the
    // largest float below the bound is 4294967040, which still converts.
    if (hz >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(hz);
}
} // namespace

// The three configurations take the address of m_deviceInfo, so it has to stay declared before
// them in the class.
RadarCWConfig::RadarCWConfig(IRadarCWConfigurator* configurator, RangeSpectrumUserSettings* rangeSpectrum)
    : m_configurator(configurator), m_userSettings(rangeSpectrum), m_defaultConfig(&m_deviceInfo),
      m_guiConfig(&m_deviceInfo), m_deviceConfig(&m_deviceInfo)
{
    // Only the GUI copy is watched; ADC changes in the device copy or the backup never recompute
    // limits.
    connect(m_guiConfig.params(), &RadarCWParams::adcParamsChanged, this,
            &RadarCWConfig::onGuiAdcParamsChanged);
}

RadarDeviceCWConfig* RadarCWConfig::guiConfig()
{
    return &m_guiConfig;
}

RadarDeviceCWConfig* RadarCWConfig::deviceConfig()
{
    return &m_deviceConfig;
}

bool RadarCWConfig::loadDefaultConfig()
{
    if (!m_configurator || !m_configurator->getDefaultConfig(m_guiConfig))
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot load default config for CW "),
                          QString());
        return false;
    }
    return true;
}

bool RadarCWConfig::applyDefaultConfig()
{
    if (!loadDefaultConfig())
        return false;
    return applyGuiConfig();
}

bool RadarCWConfig::applyGuiConfig()
{
    // The read-back goes into the GUI copy itself, so a value the board adjusted replaces the one
    // that was asked for.
    bool ok = m_configurator && m_configurator->setConfig(m_guiConfig);
    // Read back what the board accepted.
    if (ok)
        ok = m_configurator->getConfig(m_guiConfig);
    if (!ok)
    {
        // The null test comes first because bringBoardAndDeviceConfigTogether uses the
        // configurator unchecked.
        if (!m_configurator || bringBoardAndDeviceConfigTogether())
            emit triggerEvent(RadarEventCode::Error, kCannotApply, QString());
        else
            // Nothing certain is known of the board; it is closed rather than
            // shown with settings it may not have.
            emit triggerEvent(RadarEventCode::DeviceCommunicationError, kCannotApply,
                              QStringLiteral("The board's settings could neither be set back nor read."));
        return false;
    }
    // Done before the signal, so listeners already find the range-spectrum sample count of the new
    // configuration.
    updateDerivedData(m_guiConfig);
    m_deviceConfig.assign(m_guiConfig);
    m_deviceConfigOnBoard = true;
    emit deviceConfigUpdated(&m_deviceConfig);
    // A listener may have changed the device configuration; the GUI follows.
    m_guiConfig.assign(m_deviceConfig);
    return true;
}

// The steps of a failed apply that succeeded are on the board: it captures
// and the export describes what the device configuration says only once the
// board holds that again, or the device configuration holds what the board has.
bool RadarCWConfig::bringBoardAndDeviceConfigTogether()
{
    // Setting back is tried only if the device copy was once on this board; otherwise it would
    // push settings that the board never had.
    if (m_deviceConfigOnBoard && m_configurator->setConfig(m_deviceConfig))
        return true;
    // Reading into a copy keeps m_deviceConfig intact if the read fails, and fields that getConfig
    // does not fill keep their device values.
    RadarDeviceCWConfig board(&m_deviceInfo);
    board.assign(m_deviceConfig);
    if (!m_configurator->getConfig(board))
    {
        qCritical() << "The board's CW configuration can neither be set back nor read";
        m_deviceConfigOnBoard = false;
        return false;
    }
    m_deviceConfig.assign(board);
    m_deviceConfigOnBoard = true;
    updateDerivedData(m_deviceConfig);
    emit deviceConfigUpdated(&m_deviceConfig);
    return true;
}

void RadarCWConfig::revertConfig()
{
    m_guiConfig.assign(m_deviceConfig);
}

void RadarCWConfig::storeDefault()
{
    m_defaultConfig.assign(m_deviceConfig);
}

bool RadarCWConfig::restoreDefault()
{
    m_guiConfig.assign(m_defaultConfig);
    return applyGuiConfig();
}

bool RadarCWConfig::saveConfig(const QString& filePath)
{
    QByteArray document;
    // The short circuit leaves the file alone when no document could be built.
    return configDocument(document) && saveDocument(document, filePath);
}

bool RadarCWConfig::configDocument(QByteArray& document)
{
    const QString type = fileType(m_deviceInfo.radarType());
    if (type.isEmpty())
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Unknown radar device"), QString());
        return false;
    }
    JSONVersion version(type, fileVersions().value(type));
    // The configuration applied to the board is saved, not the GUI copy.
    std::unique_ptr<JSONConfigurationObject> root = m_deviceConfig.toJsonNode();
    root->addChild(version.toJsonNode());
    root->addChild(m_deviceInfo.toJsonNode());
    document = root->toDocument();
    return true;
}

bool RadarCWConfig::saveDocument(const QByteArray& document, const QString& filePath)
{
    const QString failure = ConfigurationDocumentWriter::write(document, filePath);
    if (failure.isEmpty())
        return true;
    emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot save configuration"), failure);
    return false;
}

bool RadarCWConfig::loadConfig(const QString& filePath)
{
    // Overwrites any earlier backup; restoreDefault in the failure branches below then brings back
    // and re-applies what the device copy held on entry.
    storeDefault();
    const QString type = fileType(m_deviceInfo.radarType());
    if (type.isEmpty())
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Unknown radar device"), QString());
        restoreDefault();
        return false;
    }
    // The nodes are bound to the GUI copy, so reading the file changes it directly and a refused
    // file may leave some values behind until restoreDefault.
    std::unique_ptr<JSONConfigurationObject> root = m_guiConfig.toJsonNode();
    const QString error = loadTypedConfigurationFile(filePath, {type}, *root, fileVersions());
    if (!error.isEmpty())
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot load configuration"), error);
        restoreDefault();
        return false;
    }
    return true;
}

void RadarCWConfig::reset()
{
    m_deviceConfig.reset();
    m_guiConfig.reset();
    m_defaultConfig.reset();
}

void RadarCWConfig::runtimeUpdate()
{
    updateDerivedData(m_deviceConfig);
    emit deviceConfigurationRuntimeUpdated();
}

void RadarCWConfig::updateDerivedData(RadarDeviceCWConfig& config)
{
    // The user settings may have no range-spectrum object; the count is then not passed on.
    if (RangeSpectrumUserSettings* rangeSpectrum = m_userSettings.rangeSpectrum())
        rangeSpectrum->setNumSamples(config.params()->rxNumSamples(), 1);
}

void RadarCWConfig::onGuiAdcParamsChanged()
{
    if (!m_configurator)
        return;
    RadarCWParams* params = m_guiConfig.params();
    qdx_Device_ADC_Config_t adc{};
    params->copyToAdcConfig(adc);
    // NaN marks "no answer", since samplingRateLimits leaves both values untouched when it cannot
    // give them.
    float min = std::numeric_limits<float>::quiet_NaN();
    float max = std::numeric_limits<float>::quiet_NaN();
    m_configurator->samplingRateLimits(adc, min, max);
    // Without limits from the board (no controller, SDK error) the limits
    // and the rate stay as they are.
    if (std::isnan(min) || std::isnan(max))
        return;

    RadarCWParamsLimits* limits = m_guiConfig.limits();
    // Limits go in before the rate, so whoever reacts to a rate change reads the new ones. With a
    // minimum of 1000.7 and a rate of 500, the limit and the rate both become 1000.
    limits->setSamplingRateMin(truncatedHz(min));
    limits->setSamplingRateMax(truncatedHz(max));
    const float rate = static_cast<float>(params->samplingRate());
    if (min > rate)
        params->setSamplingRate(truncatedHz(min));
    if (rate > max)
        params->setSamplingRate(truncatedHz(max));
}
