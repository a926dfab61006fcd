#pragma once
// One detection pass at a time on the detection thread: reads the SDK's
// board list, reports the boards that went away and the new ones, and names
// each board by the order in which its uuid was first seen.

#include <Radar/IDeviceDetectionWorker.h>

#include <QMap>
#include <QSet>
#include <QString>
#include <atomic>
#include <cstdint>

class IBroker;
class IRadarCoordinator;

class RadarDeviceDetectionWorker : public IDeviceDetectionWorker
{
    Q_OBJECT

public:
    RadarDeviceDetectionWorker(IBroker* broker, IRadarCoordinator* coordinator,
                               std::atomic<int32_t>* requestState);

public slots:
    void detectDevices() override;

private:
    void runPass();
    QString nameOf(const QString& uuid);

    IBroker* m_broker;
    IRadarCoordinator* m_coordinator;
    std::atomic<int32_t>* m_requestState;
    QSet<QString> m_knownUuids;
    QMap<QString, int> m_deviceNumbers;
};
