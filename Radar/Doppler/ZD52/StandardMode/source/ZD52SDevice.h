#pragma once
// The connected Doppler board: owns its SDK handle and makes every SDK call
// of the mode. Failures become triggerEvent with a fixed sentence and the
// SDK's text as details. One recursive mutex serialises all handle access:
// frames are fetched on the acquisition thread while the GUI thread
// configures, and disconnect may run inside an operation holding the lock.

#include <Radar/Common/IRadarTemperatureProvider.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/Doppler/ZD52/StandardMode/IZD52SController.h>
#include <Radar/Doppler/ZD52/StandardMode/IZD52SDataProvider.h>

#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

#include "qdx/device_doppler.h"

class DeviceInfo;
class IBroker;
class Qdx;

class ZD52SDevice : public QObject,
                    public IZD52SDataProvider,
                    public IZD52SController,
                    public IRadarTemperatureProvider
{
    Q_OBJECT
    Q_INTERFACES(IRadarTemperatureProvider)

public:
    // sdk and broker are not owned and must outlive the device.
    ZD52SDevice(Qdx* sdk, IBroker* broker, QObject* parent = nullptr);
    ~ZD52SDevice() override;

    virtual const QString& uuid() const;
    virtual bool isConnected() const;
    // Opens the Doppler board the SDK finds; uuid and shieldType are kept
    // for the coordinator.
    virtual bool connect(const QString& uuid, int shieldType);
    virtual void disconnect();
    virtual void stopAcquisition();
    virtual bool createDeviceHandle();
    virtual bool destroyDeviceHandle();
    // Board name, RF range and antenna counts; firmware fields stay.
    virtual void updateDeviceInfo(DeviceInfo& info);
    // One call to the open board: a board that no longer answers is closed
    // with a DeviceCommunicationError event and false; true otherwise.
    virtual bool answers();
    int shieldType() const { return m_shieldType; }

    std::pair<bool, std::shared_ptr<const qdx_Velume_Frame_C_t>>
    getNextFrame(const ZD52SDeviceConfig& config) override;

    bool setConfig(ZD52SDeviceConfig& config) override;
    bool getConfig(ZD52SDeviceConfig& config) override;
    bool getDefaultConfig(ZD52SDeviceConfig& config) override;
    bool getLimits(ZD52SDeviceConfig& config) override;

    // NaN without a board or when the SDK cannot read it.
    float getTemperature() override;

signals:
    void isConnectedChanged(bool connected);
    void triggerEvent(RadarEventCode code, QString message, QString details);

private:
    std::shared_ptr<qdx_Velume_Frame_C_t> reusableFrame();
    // A board that no longer answers is closed and reported as
    // DeviceCommunicationError, whichever call found it gone.
    void closeLostBoard(const QString& details);
    bool closeIfLost(uint32_t code);
    bool closeIfLost(const QString& error);
    void setConnected(bool connected);

    qdx_Velume_Device_t* m_handle = nullptr;
    QMutex m_mutex{QMutex::Recursive};
    std::atomic<bool> m_connected{false};
    QString m_uuid;
    int m_shieldType = 0;
    Qdx* m_sdk;
    IBroker* m_broker;
    // Frames handed out before; one is filled again once nobody else holds
    // it, so steady acquisition allocates nothing.
    std::array<std::shared_ptr<qdx_Velume_Frame_C_t>, 4> m_framePool;
};
