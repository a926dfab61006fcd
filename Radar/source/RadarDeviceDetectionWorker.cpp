/*
 * Compares a fresh device list with the uuids kept from earlier passes and signals the
 * differences, departures before arrivals. Whether a pass is skipped, fails or completes,
 * detectDevices ends it with detectionFinished, which the monitor needs to leave its running
 * state.
 */
#include <Radar/RadarDeviceDetectionWorker.h>

#include <Radar/Common/IRadarCoordinator.h>
#include <Radar/RadarDeviceList.h>
#include <Radar/RadarDeviceMonitor.h>

#include <QDebug>
#include <exception>

RadarDeviceDetectionWorker::RadarDeviceDetectionWorker(IBroker* broker, IRadarCoordinator* coordinator,
                                                       std::atomic<int32_t>* requestState)
    : m_broker(broker), m_coordinator(coordinator), m_requestState(requestState)
{
}

QString RadarDeviceDetectionWorker::nameOf(const QString& uuid)
{
    // Numbers are not given back, so a board that returns gets its old name: the first uuid is
    // "Radar", the third stays "Radar #3" even after the second has left.
    auto it = m_deviceNumbers.find(uuid);
    if (it == m_deviceNumbers.end())
        it = m_deviceNumbers.insert(uuid, m_deviceNumbers.size() + 1);
    return it.value() == 1 ? QStringLiteral("Radar") : QStringLiteral("Radar #%1").arg(it.value());
}

void RadarDeviceDetectionWorker::detectDevices()
{
    try
    {
        runPass();
    }
    catch (const std::exception& error)
    {
        qCritical() << "Board detection failed:" << error.what();
    }
    catch (...)
    {
        qCritical() << "Board detection failed";
    }
    emit detectionFinished();
}

void RadarDeviceDetectionWorker::runPass()
{
    // A newer request is pending: its pass follows at once.
    if (m_requestState->load() == RadarDeviceMonitor::RerunWanted)
        return;

    const RadarDeviceList::Result detected = RadarDeviceList::detectRadarDevices(m_broker);
    // A list the SDK could not deliver says nothing about which boards left;
    // the known boards stay until a list is read again.
    if (!detected.ok)
        return;

    // The loop removes entries from m_knownUuids, so it walks a copy.
    const QSet<QString> known = m_knownUuids;
    for (const QString& uuid : known)
    {
        if (detected.devices.contains(uuid))
            continue;
        // The uuid stays known here, so the next pass asks again if the board is still missing,
        // and no second deviceAdded follows if it reappears.
        if (m_coordinator && m_coordinator->isConnectedTo(uuid))
        {
            emit connectedDeviceMissing(uuid);
            continue;
        }
        m_knownUuids.remove(uuid);
        emit deviceRemoved(nameOf(uuid));
    }
    for (auto it = detected.devices.constBegin(); it != detected.devices.constEnd(); ++it)
    {
        if (m_knownUuids.contains(it.key()))
            continue;
        m_knownUuids.insert(it.key());
        emit deviceAdded(nameOf(it.key()), it.key(), it.value());
    }
}
