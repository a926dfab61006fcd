#pragma once
// The plug-in-wide coordinator, seen by the host's device objects and by QML
// (context property "radarCoordinator").

#include <Radar/Common/RadarEventCode.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class IJSONConfigurationNode;
class IRadarSubmoduleCoordinator;

class IRadarCoordinator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)

public:
    using QObject::QObject;

    virtual std::unique_ptr<IJSONConfigurationNode> userSettings() = 0;
    virtual bool connect(const QString& uuid, int shieldType) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    // Safe to call from any thread.
    virtual bool isConnectedTo(const QString& uuid) const = 0;
    virtual void startAcquisition() = 0;
    virtual void stopAcquisition() = 0;
    virtual bool isAcquisitionActive() const = 0;
    virtual QStringList userModes() const = 0;

public slots:
    virtual void onSubmoduleCoordinatorIsConnectedChanged(bool connected) = 0;

signals:
    void isConnectedChanged(bool connected);
    void isAcquisitionActiveChanged(bool newState);
    void triggerDetectDevices();
    void triggerEvent(RadarEventCode code, QString message, QString details);
};

// Where the sub-modules' coordinators are registered; implemented by the
// same object as IRadarCoordinator.
class IRadarSubmoduleCoordinatorRegister
{
public:
    virtual ~IRadarSubmoduleCoordinatorRegister() = default;
    virtual void registerSubmoduleCoordinator(IRadarSubmoduleCoordinator* coordinator) = 0;
};

Q_DECLARE_INTERFACE(IRadarSubmoduleCoordinatorRegister, "IRadarSubmoduleCoordinatorRegister")
