#pragma once
// The host's device object for one detected board. It carries no logic: it
// forwards to the radar coordinator with its board's uuid and shield type,
// and acts and reports only while the coordinator is connected to its board.

#include <Core/IDevice.h>

#include <QPointer>
#include <QString>

class IRadarCoordinator;

class RadarDeviceProxy : public IDevice
{
    Q_OBJECT
    // Lets a host tell which board an entry of its device list stands for.
    Q_PROPERTY(QString uuid READ uuid CONSTANT)

public:
    RadarDeviceProxy(IRadarCoordinator* coordinator, const QString& name, const QString& uuid,
                     int shieldType);

    const QString& name() const override { return m_name; }
    bool connect() override;
    void disconnect() override;
    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionActive() const override;
    bool isValid() const override { return true; }

    const QString& uuid() const { return m_uuid; }
    int shieldType() const { return m_shieldType; }

private:
    bool isOwnBoardConnected() const;
    void onCoordinatorIsConnectedChanged(bool connected);
    void onCoordinatorIsAcquisitionActiveChanged(bool active);

    // Weak: the host may keep the proxy after the plug-in shut down.
    QPointer<IRadarCoordinator> m_coordinator;
    const QString m_name;
    const QString m_uuid;
    const int m_shieldType;
    // Whether this proxy last reported its board as connected.
    bool m_reportedConnected = false;
};
