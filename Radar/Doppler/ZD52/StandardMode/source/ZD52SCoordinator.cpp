#include <Radar/Doppler/ZD52/StandardMode/ZD52SCoordinator.h>

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDataProcessing.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>

#include <qdx/device.h>

#include <QMetaObject>

ZD52SCoordinator::ZD52SCoordinator(ZD52SDataProcessing* dataProcessing, ZD52SDevice* device,
                                   ZD52SConfig* config, QObject* parent)
    : IRadarSubmoduleCoordinator(parent), m_dataProcessing(dataProcessing), m_device(device), m_config(config)
{
}

void ZD52SCoordinator::onRadarEvent(RadarEventCode code, QString message, QString details)
{
    // A lost board fails every call still pending; the user learns of it once.
    if (code == RadarEventCode::DeviceCommunicationError)
    {
        if (m_lossReported)
            return;
        m_lossReported = m_connected;
    }
    const Constants::UserMessageType type = code == RadarEventCode::Warning
                                                ? Constants::UserMessageType::Warning
                                                : Constants::UserMessageType::Error;
    emit enqueueUserMessage(type, message, details);

    // The device has already closed its handle when it reports a lost
    // board. Disconnecting right here could run inside the operation that
    // raised the event (a failed stop inside disconnect), so it is deferred.
    if (code == RadarEventCode::DeviceCommunicationError)
        QMetaObject::invokeMethod(this, &ZD52SCoordinator::onDeviceLost, Qt::QueuedConnection);
}

void ZD52SCoordinator::onDeviceLost()
{
    if (m_connected && !m_device->isConnected())
        disconnect();
}

QString ZD52SCoordinator::uuid() const
{
    return m_device->uuid();
}

int ZD52SCoordinator::shieldType() const
{
    return m_device->shieldType();
}

bool ZD52SCoordinator::connect(const QString& uuid, int shieldType)
{
    if (!m_device->connect(uuid, shieldType))
        return false;
    m_device->updateDeviceInfo(*m_config->deviceInfo());
    // The configuration copies carry a DeviceInfo of their own (the status
    // bar and the suggested file name read it); give them the board's.
    m_config->guiConfiguration()->deviceInfo()->assign(*m_config->deviceInfo());
    if (!m_config->applyDefaultConfiguration())
    {
        m_device->disconnect();
        m_config->reset();
        return false;
    }
    // Connected first: the host follows the acquisition state of a board
    // only once it has seen it connected.
    m_connected = true;
    m_lossReported = false;
    emit isConnectedChanged(true);
    startAcquisition();
    return true;
}

void ZD52SCoordinator::disconnect()
{
    stopAcquisition();
    m_config->reset();
    m_device->disconnect();
    m_connected = false;
    emit isConnectedChanged(false);
}

void ZD52SCoordinator::startAcquisition()
{
    m_dataProcessing->startAcquisition();
    emit isAcquisitionActiveChanged(true);
}

void ZD52SCoordinator::stopAcquisition()
{
    m_dataProcessing->stopAcquisition();
    if (m_device->isConnected())
        m_device->stopAcquisition();
    emit isAcquisitionActiveChanged(false);
}

bool ZD52SCoordinator::isAcquisitionActive() const
{
    return m_dataProcessing->isAcquisitionActive();
}

QList<QPair<int, QString>> ZD52SCoordinator::supportedModes() const
{
    return {{QDX_SHIELD_TYPE_ZD5200, QStringLiteral("Standard")}};
}

bool ZD52SCoordinator::applyDefaultConfiguration()
{
    const bool wasActive = isAcquisitionActive();
    if (wasActive)
        stopAcquisition();
    const bool ok = m_config->applyDefaultConfiguration();
    if (wasActive)
        startAcquisition();
    return ok;
}

bool ZD52SCoordinator::applyGuiConfiguration()
{
    const bool wasActive = isAcquisitionActive();
    if (wasActive)
        stopAcquisition();
    const bool ok = m_config->applyGuiConfiguration();
    if (wasActive)
        startAcquisition();
    return ok;
}

void ZD52SCoordinator::checkBoardAnswers()
{
    if (isConnected())
        m_device->answers();
}
