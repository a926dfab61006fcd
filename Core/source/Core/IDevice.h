#pragma once

#include <Core/CoreExport.h>

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

// A device offered to the host's device list, shared between the module
// that found it and the host.
//
// connect and disconnect hide QObject's functions of the same names inside
// implementations; call QObject::connect there.
class SORVAN_CORE_EXPORT IDevice : public QObject
{
    Q_OBJECT

public:
    explicit IDevice(QObject* parent = nullptr);
    ~IDevice() override;

    // The name under which the host lists the device.
    virtual const QString& name() const = 0;
    // Opens the device; true on success.
    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    virtual void startAcquisition() = 0;
    virtual void stopAcquisition() = 0;
    virtual bool isAcquisitionActive() const = 0;
    virtual bool isValid() const = 0;

signals:
    void isConnectedChanged(bool connected);
    void isAcquisitionActiveChanged();
};

Q_DECLARE_METATYPE(std::shared_ptr<IDevice>)
