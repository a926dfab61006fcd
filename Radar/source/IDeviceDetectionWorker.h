#pragma once
// The board-detection worker, living on the detection thread.

#include <QObject>
#include <QString>

#include <qdx/device.h>

Q_DECLARE_METATYPE(qdx_Device_Shield_Type_t)

class IDeviceDetectionWorker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    virtual void detectDevices() = 0;

signals:
    void deviceAdded(QString name, QString uuid, qdx_Device_Shield_Type_t type);
    void deviceRemoved(QString name);
    void detectionFinished();
    // The connected board is missing from the SDK's list; only the board
    // itself can tell whether it is gone.
    void connectedDeviceMissing(QString uuid);
};
