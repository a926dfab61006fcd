#pragma once

#include <Core/IDevice.h>

// The host's device list. The slots are the virtual operations, so a module
// may connect its own signals to them.
class SORVAN_CORE_EXPORT IDeviceRegister : public QObject
{
    Q_OBJECT

public:
    explicit IDeviceRegister(QObject* parent = nullptr);
    ~IDeviceRegister() override;

public slots:
    virtual void registerDevice(std::shared_ptr<IDevice> device) = 0;
    virtual void unregisterDevice(QString name) = 0;
};
