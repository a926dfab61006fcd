#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>

#include <Radar/Common/Config/ConfigurationDocumentWriter.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SFileTypes.h>
#include <Radar/Doppler/ZD52/StandardMode/IZD52SController.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONVersion.h>

#include <QtDebug>

ZD52SConfig::ZD52SConfig(IZD52SController* controller, RangeSpectrumUserSettings* rangeSpectrum,
                         TimeDomainUserSettings* timeDomain, QObject* parent)
    : QObject(parent), m_controller(controller), m_userSettings(rangeSpectrum, timeDomain)
{
    // The board's limits depend on the sample count and the pulse time.
    ZD52SFrameParams* frame = m_gui.frameParams();
    QObject::connect(frame, &ZD52SFrameParams::numOfSamplesChanged, this, &ZD52SConfig::onLimitsRecalcNeeded);
    QObject::connect(frame, &ZD52SFrameParams::pulseRepetitionTimeChanged, this,
                     &ZD52SConfig::onLimitsRecalcNeeded);
}

bool ZD52SConfig::applyDefaultConfiguration()
{
    // The limits are fetched once for the complete defaults, not for every
    // field on the way.
    m_limitsRecalcSuspended = true;
    const bool read = m_controller->getDefaultConfig(m_gui);
    m_limitsRecalcSuspended = false;
    if (!read || !m_controller->getLimits(m_gui))
        return false;
    return applyGuiConfiguration();
}

bool ZD52SConfig::applyGuiConfiguration()
{
    if (!m_controller->setConfig(m_gui))
        return false;
    // A file may enable both antennas of a kind; the board runs the one pair
    // that was sent, and both copies show that pair.
    m_gui.pulseConfigParams()->setChannel(m_gui.pulse().channel());
    // The copies carry the board's information for the views that read them.
    m_gui.deviceInfo()->assign(m_deviceInfo);
    m_device.assign(m_gui);
    emit deviceConfigUpdated(&m_gui);
    return true;
}

void ZD52SConfig::applyRangeSpectrumConfigurationRuntime()
{
    emit deviceConfigurationRuntimeUpdated();
}

void ZD52SConfig::reset()
{
    m_device.reset();
    m_gui.reset();
    m_backup.reset();
}

void ZD52SConfig::revert()
{
    m_gui.assign(m_device);
}

void ZD52SConfig::onLimitsRecalcNeeded()
{
    if (!m_limitsRecalcSuspended)
        m_controller->getLimits(m_gui);
}

bool ZD52SConfig::loadFromFile(const QString& path)
{
    m_backup.assign(m_device);
    const std::unique_ptr<JSONConfigurationObject> root = m_gui.toJsonNode();
    const QString error =
        loadTypedConfigurationFile(path, ZD52SFileTypes::acceptedTypes(), *root, ZD52SFileTypes::versions());
    if (error.isEmpty())
        return true;

    emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot load configuration"), error);
    m_gui.assign(m_backup);
    applyGuiConfiguration();
    return false;
}

bool ZD52SConfig::saveToFile(const QString& path)
{
    return saveDocument(document(), path);
}

QByteArray ZD52SConfig::document()
{
    const std::unique_ptr<JSONConfigurationObject> root = m_device.toJsonNode();
    const QString type = ZD52SFileTypes::standardType();
    JSONVersion version(type, ZD52SFileTypes::versions().value(type));
    root->addChild(version.toJsonNode());
    root->addChild(m_deviceInfo.toJsonNode());
    return root->toDocument();
}

bool ZD52SConfig::saveDocument(const QByteArray& document, const QString& path)
{
    const QString failure = ConfigurationDocumentWriter::write(document, path);
    if (failure.isEmpty())
        return true;
    emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot save configuration"), failure);
    return false;
}
