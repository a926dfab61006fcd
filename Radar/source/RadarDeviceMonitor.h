#pragma once
// Finds the radar boards on a detection thread of its own and offers each
// new one to the host as a RadarDeviceProxy. Requests that arrive while a
// pass runs are merged into one further pass.

#include <Radar/IDeviceDetectionWorker.h>

#include <Core/IDevice.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>

class IBroker;
class IRadarCoordinator;

class RadarDeviceMonitor : public QObject
{
    Q_OBJECT

public:
    enum RequestState : int32_t
    {
        Idle = 0,
        Running = 1,
        RerunWanted = 2
    };

    // Starts the detection thread.
    RadarDeviceMonitor(IBroker* broker, IRadarCoordinator* coordinator);
    // Stops the detection thread; a pass in progress ends first.
    ~RadarDeviceMonitor() override;

    int32_t requestState() const { return m_requestState.load(); }
    // Withdraws every board offered to the host.
    void unregisterAll();

public slots:
    void detectDevices();
    void onNewDeviceDetected(QString name, QString uuid, qdx_Device_Shield_Type_t type);
    void onDetectionFinished();
    void onDeviceRemoved(QString name);

signals:
    void deviceAdded(std::shared_ptr<IDevice> device);
    void deviceRemoved(QString name);
    void detectDeviceRequest();
    void connectedDeviceMissing(QString uuid);

private:
    IBroker* m_broker;
    IRadarCoordinator* m_coordinator;
    std::atomic<int32_t> m_requestState{Idle};
    QThread m_thread;
    // Names of the boards offered to the host and not yet withdrawn.
    QSet<QString> m_offeredNames;
};
