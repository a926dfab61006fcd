/*
 * Sets the CW mode's starting view settings and binds the saved ones to a JSON tree. The nodes
 * hold callbacks instead of copies: loading a file calls the setters and writing one reads the
 * current values.
 */
#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>

#include <Radar/Common/Config/ConfigNodes.h>

RadarCWUserSettings::RadarCWUserSettings(RangeSpectrumUserSettings* rangeSpectrum)
    : m_rangeSpectrum(rangeSpectrum), m_timeDomain(-1.0f, 1.0f)
{
    // A file name is preset here, so logging has one before any settings file is loaded.
    m_loggingConfiguration.setIsCustomFileName(true);
    m_loggingConfiguration.setLoggingFileName(QStringLiteral("CWmode_datalog"));
}

std::unique_ptr<IJSONConfigurationNode> RadarCWUserSettings::toJsonNode()
{
    auto cwMode = std::make_unique<JSONConfigurationObject>(QStringLiteral("cw_mode"));
    cwMode->addChild(ConfigNodes::value<QString>(
        QStringLiteral("loggingFileName"),
        [this](const QString& v) { m_loggingConfiguration.setLoggingFileName(v); },
        [this] { return m_loggingConfiguration.loggingFileName(); }));
    cwMode->addChild(ConfigNodes::value<QString>(
        QStringLiteral("loggingPath"), [this](const QString& v) { m_loggingConfiguration.setLoggingPath(v); },
        [this] { return m_loggingConfiguration.loggingPath(); }));
    cwMode->addChild(m_timeDomain.toJsonNode());
    // The wrapper puts the values at paths such as radar / cw_mode / loggingFileName.
    auto radar = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar"));
    radar->addChild(std::move(cwMode));
    return radar;
}
