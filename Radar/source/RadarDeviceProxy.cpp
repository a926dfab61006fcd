/*
 * Ties one entry of the host's device list to the shared coordinator. Commands go through only
 * while the coordinator is connected to this uuid, except connect, which establishes that state;
 * coordinator signals are filtered by m_reportedConnected.
 */
#include <Radar/RadarDeviceProxy.h>

#include <Radar/Common/IRadarCoordinator.h>

RadarDeviceProxy::RadarDeviceProxy(IRadarCoordinator* coordinator, const QString& name, const QString& uuid,
                                   int shieldType)
    : m_coordinator(coordinator), m_name(name), m_uuid(uuid), m_shieldType(shieldType)
{
    if (!coordinator)
        return;
    QObject::connect(coordinator, &IRadarCoordinator::isConnectedChanged, this,
                     &RadarDeviceProxy::onCoordinatorIsConnectedChanged);
    QObject::connect(coordinator, &IRadarCoordinator::isAcquisitionActiveChanged, this,
                     &RadarDeviceProxy::onCoordinatorIsAcquisitionActiveChanged);
}

bool RadarDeviceProxy::isOwnBoardConnected() const
{
    return m_coordinator && m_coordinator->isConnectedTo(m_uuid);
}

bool RadarDeviceProxy::connect()
{
    return m_coordinator && m_coordinator->connect(m_uuid, m_shieldType);
}

void RadarDeviceProxy::disconnect()
{
    if (isOwnBoardConnected())
        m_coordinator->disconnect();
}

void RadarDeviceProxy::startAcquisition()
{
    if (isOwnBoardConnected())
        m_coordinator->startAcquisition();
}

void RadarDeviceProxy::stopAcquisition()
{
    if (isOwnBoardConnected())
        m_coordinator->stopAcquisition();
}

bool RadarDeviceProxy::isAcquisitionActive() const
{
    // The left side also covers a coordinator that is already gone, so the right side does not
    // dereference null.
    return isOwnBoardConnected() && m_coordinator->isAcquisitionActive();
}

// On connect the coordinator is asked whose board it is; on disconnect the earlier report decides.
// With proxies A and B, connecting A's board makes only A report true, and only A reports the
// later false.
void RadarDeviceProxy::onCoordinatorIsConnectedChanged(bool connected)
{
    // The coordinator serves one board at a time; only that board's entry
    // changes state.
    if (connected ? isOwnBoardConnected() : m_reportedConnected)
    {
        // Set before the signal, so an acquisition change raised by a slot of that signal is
        // already forwarded.
        m_reportedConnected = connected;
        emit isConnectedChanged(connected);
        // A mode may start its acquisition before it reports the
        // connection; that change was not forwarded, so announce it now.
        if (connected && m_coordinator->isAcquisitionActive())
            emit isAcquisitionActiveChanged();
    }
}

void RadarDeviceProxy::onCoordinatorIsAcquisitionActiveChanged(bool)
{
    if (m_reportedConnected)
        emit isAcquisitionActiveChanged();
}
