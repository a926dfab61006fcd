#pragma once
// Receiver of triggerEvent(code, message, details) in a mode's coordinator.
//
// Connect the triggerEvent signals of device-facing objects to onRadarEvent
// with Qt::QueuedConnection: a device may raise an event from inside a
// monitor's poll or while it holds its own lock, and the coordinator's
// reaction (deleting that monitor, disconnecting the device) must not run
// inside that call. Delete monitors with deleteLater for the same reason.

#include <Radar/Common/RadarEventCode.h>

#include <QObject>
#include <QString>

class IRadarEventHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    virtual void onRadarEvent(RadarEventCode code, QString message, QString details) = 0;
};
