#pragma once
// One FMCW board (ZR4310, ZR4311P, ZR4330) opened through the SDK facade.
// Every SDK call on the board runs under one recursive mutex; SDK failures
// become triggerEvent signals or critical log lines. Shared by a mode's
// coordinator, configuration manager, acquisition thread and temperature
// monitor.

#include <Radar/Common/IRadarTemperatureProvider.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/FMCW/Common/IRadarConfigurator.h>
#include <Radar/FMCW/Common/IRadarDataProvider.h>
#include <Radar/FMCW/Common/IRecalcConfigurationHandler.h>
#include <Radar/FMCW/Common/RadarFramePool.h>
#include <Radar/FMCW/Common/SharedFrame.h>

#include "qdx/device.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class DeviceInfo;
class IBroker;
class Metrics;
class MetricsLimits;
class Qdx;
class RadarConfigurationUtils;
class RadarDeviceConfiguration;

// The frame's interfaces are plain classes; their ids let qt_metacast find
// them on a RadarDevice.
Q_DECLARE_INTERFACE(IRecalcConfigurationHandler, "IRecalcConfigurationHandler")

class RadarDevice : public QObject,
                    public IRadarConfigurator,
                    public IRecalcConfigurationHandler,
                    public IRadarDataProvider,
                    public IRadarTemperatureProvider
{
    Q_OBJECT
    Q_INTERFACES(IRadarConfigurator IRecalcConfigurationHandler IRadarDataProvider IRadarTemperatureProvider)

public:
    // Each SDK fetch waits at most this long, so a stopping worker and a
    // disconnect get the fetch mutex at least that often.
    static constexpr uint32_t kFetchTimeoutMs = 30;

    // None of the three is owned; no parent.
    RadarDevice(Qdx* sdk, IBroker* broker, RadarConfigurationUtils* utils);
    ~RadarDevice() override;

    virtual QString uuid() const;
    virtual uint32_t shieldType() const;
    virtual bool isConnected() const;
    // Stores uuid and shield type and opens the board; on failure the
    // object stays disconnected and returns false.
    virtual bool connectDevice(const QString& uuid, uint32_t shieldType);
    // The result of closing the handle when connected, else false.
    virtual bool disconnectDevice();
    virtual void stopAcquisition();
    virtual bool createDeviceHandle();
    // True without a handle; false when the SDK reported an error (the
    // handle, uuid and shield type are forgotten in every case).
    virtual bool destroyDeviceHandle();
    // fn(handle) under the device mutex; false without a handle (fn is then
    // not called).
    virtual bool runWithHandle(const std::function<bool(RadarDeviceBase*&)>& fn);
    virtual void updateDeviceInfo(DeviceInfo& info);
    virtual void updateTxPower(RadarDeviceConfiguration& cfg);
    virtual RadarDeviceBase*& deviceHandle();
    virtual int getNumRxAntennas();
    virtual int getNumTxAntennas();

    bool setConfiguration(RadarDeviceConfiguration& cfg) override;
    void getDefaultApplicationConfig(RadarDeviceConfiguration& cfg) override;
    bool recalculateConfiguration(RadarDeviceConfiguration& cfg) override;
    // Called on the acquisition thread; see frameFetchBudgetMs.
    std::pair<bool, SharedFrame> getFrame(RadarDeviceConfiguration& cfg) override;
    float getTemperature() override;

    // "%1.%2.%3" of the firmware's major, minor and build; empty without a
    // handle or on an SDK error.
    QString getFirmwareVersion();
    // One call to the open board: false, with a DeviceCommunicationError
    // event, when it no longer answers; true for every other reply.
    virtual bool answers();

    // How long getFrame keeps retrying time-outs before it gives up:
    // 3 x max(100, 1250 x frame period) ms.
    static double frameFetchBudgetMs(float frameRepetitionTimeS);

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);

private:
    struct PendingEvent;

    // Five rounds of SDK limits, each for the metrics adjusted so far; false
    // (and an Error event) when the SDK cannot give them.
    bool clampMetricsToLimits(Metrics& metrics, MetricsLimits& limits);
    // The chirp time of the record into cfg's parameters, under the mutex.
    void updateChirpTime(RadarDeviceConfiguration& cfg, const qdx_Device_Config_t& record);
    void emitPending(const PendingEvent& event);

    Qdx* m_sdk;
    IBroker* m_broker;
    RadarConfigurationUtils* m_utils;
    mutable QRecursiveMutex m_mutex;
    // Held across a frame wait instead of m_mutex; taken before m_mutex
    // wherever both are needed. m_handle changes only under both.
    QMutex m_fetchMutex;
    RadarDeviceBase* m_handle = nullptr;
    QString m_uuid;
    uint32_t m_shieldType = 0;
    RadarFramePool m_framePool;
};
