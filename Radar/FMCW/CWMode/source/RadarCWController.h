#pragma once
// The CW mode's gateway to the SDK: owns the SDK's CW controller, created on
// an open FMCW device handle, and offers configuration, defaults, emission
// control, one-frame capture, temperature and Tx power. Every SDK call runs
// under one recursive mutex, so the GUI thread and the overheating
// protector's worker thread can share it. Failures the user must learn of
// are raised on triggerEvent.

#include <Radar/Common/IRadarTemperatureProvider.h>
#include <Radar/Common/IRadarTxPowerProvider.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/CWMode/Config/IRadarCWConfigurator.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/Common/SharedFrame.h>

#include <QdxResult.h>

#include "qdx/device.h"
#include "qdx/device_cw.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>

#include <utility>

class IBroker;
class Qdx;

class RadarCWController : public QObject,
                          public IRadarCWConfigurator,
                          public IRadarTemperatureProvider,
                          public IRadarTxPowerProvider
{
    Q_OBJECT
    Q_INTERFACES(IRadarCWConfigurator IRadarTemperatureProvider IRadarTxPowerProvider)

public:
    // Neither pointer is owned; no parent.
    RadarCWController(Qdx* sdk, IBroker* broker);
    // Does not destroy the SDK controller: destroyControllerHandle must run
    // before, while the board is still open.
    ~RadarCWController() override;

    // True when a controller exists afterwards; an SDK failure raises Error.
    virtual bool createControllerHandle(RadarDeviceBase*& deviceHandle);
    // True without a controller; false only when the SDK reports an error.
    // The handle is forgotten in every case.
    virtual bool destroyControllerHandle();

    bool setConfig(RadarDeviceCWConfig& cfg) override;
    bool getConfig(RadarDeviceCWConfig& cfg) override;
    bool getDefaultConfig(RadarDeviceCWConfig& cfg) override;
    void samplingRateLimits(const qdx_Device_ADC_Config_t& adc, float& min, float& max) override;

    // One frame of 1 x N samples per enabled Rx antenna of cfg.
    std::pair<bool, SharedFrame> fetchFrame(RadarDeviceCWConfig& cfg);
    // The SDK's flag; false without a controller or when the SDK fails.
    bool isEmissionActive();
    // True when emitting afterwards.
    bool startEmission();
    // True when not emitting afterwards.
    bool stopEmission();

    // NaN on failure; the third communication failure in a row raises
    // DeviceCommunicationError.
    float getTemperature() override;
    // NaN unless the chip emits.
    float getTxPower(unsigned int antenna) override;

    bool hasControllerHandle() const;

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);

private:
    class Lock;
    struct PendingEvent
    {
        RadarEventCode code;
        QString message;
        QString details;
    };

    // The SDK's emission flag into active; false when there is no controller
    // or the SDK cannot tell (then with an Error event, or with
    // DeviceCommunicationError and lossMessage for a board that is gone).
    bool emissionState(bool& active, const QString& lossMessage);
    // Raises DeviceCommunicationError with message when error tells of a
    // board that no longer answers; false for any other error.
    bool raiseIfLost(QdxError error, const QString& message);
    // Logs a failed call of a series; lost is set when the board is gone.
    bool checked(bool& lost, QdxError error, const char* message);
    // One DeviceCommunicationError for a series in which the board was gone.
    void raiseIfLost(bool lost);
    // False when a plain query finds the board gone.
    bool boardAnswers();
    // Events wait until the outermost lock is released, so that receivers
    // on this thread never run while the mutex is held (the protector's
    // worker may be waiting for it).
    void raise(RadarEventCode code, const QString& message, const QString& details);
    QString errorText(uint32_t code) const;

    qdx_CW_Controller_t* m_handle = nullptr;
    mutable QRecursiveMutex m_mutex;
    Qdx* m_sdk;
    IBroker* m_broker;
    int m_lockDepth = 0;
    QVector<PendingEvent> m_pendingEvents;
};
