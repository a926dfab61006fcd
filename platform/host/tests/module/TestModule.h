#pragma once

#include "IBroker.h"
#include "IModule.h"
#include "Qdx.h"

#include <Core/IDevice.h>

#include <QObject>
#include <QStringList>

#include <memory>

class IDeviceRegister;

// A board of the radar kit as a device of the host, opened through the SDK
// facade.
class TestDevice : public IDevice
{
    Q_OBJECT

public:
    TestDevice(Qdx* sdk, const QString& uuid, const QString& name);
    ~TestDevice() override;

    const QString& name() const override { return m_name; }
    bool connect() override;
    void disconnect() override;
    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionActive() const override { return m_acquiring; }
    bool isValid() const override { return true; }
    const QString& uuid() const { return m_uuid; }

private:
    Qdx* m_sdk;
    QString m_uuid;
    QString m_name;
    qdx_Device_t* m_handle = nullptr;
    bool m_acquiring = false;
};

// A small module for the host's tests: finds FMCW boards through the facade
// on every device-change notice, registers them, and shows a QML view.
// Every call it receives is recorded (TestProbe.h).
class TestModule : public QObject, public IModule
{
    Q_OBJECT

public:
    TestModule();
    ~TestModule() override;

    void forward(void* data) override;
    void init(ServiceRegistry& registry) override;
    void registerTypes() override;
    void initResources() override;
    void shutdown() override;
    void setContextProperties(QQmlEngine* engine) override;
    void userSettings(JSONConfigurationObject& root) override;
    QPair<QString, QString> moduleInfo() override;

    Q_INVOKABLE bool onClosingAnswer() const;

private:
    void detect();

    IBroker* m_broker = nullptr;
    IDeviceRegister* m_devices = nullptr;
    QStringList m_known;
};
