#pragma once
// Conversions between the FMCW configuration and the SDK's records, and the
// SDK calls that need such records (frames, chirp time, application
// defaults). Keeps no state besides the two host pointers and locks nothing:
// callers that pass a device handle hold the device mutex.

#include <Radar/Common/RadarEventCode.h>

#include "qdx/device_fmcw.h"
#include "qdx/frame.h"
#include "qdx/presence_sensing.h"

#include <QObject>
#include <QString>

#include <cstdint>

class IBroker;
class Qdx;
class RadarDeviceConfiguration;
class RadarDeviceParameters;
class SegmentationConfiguration;

class RadarConfigurationUtils : public QObject
{
    Q_OBJECT

public:
    // Neither is owned; no parent.
    RadarConfigurationUtils(Qdx* sdk, IBroker* broker);

    // An SDK frame of enabled Rx x enabled Tx matrices of chirps x samples
    // into frame; false (and an Error event) when it cannot be made.
    virtual bool createFrame(const RadarDeviceConfiguration* cfg, qdx_Frame_R_t*& frame);
    // Releases a frame made by createFrame; frame is null afterwards.
    virtual void destroyFrame(qdx_Frame_R_t*& frame);
    // Zeroes every matrix and sets the matrix count to 0.
    virtual void clearFrame(qdx_Frame_R_t*& frame);
    // Seconds of the sampled ramp; previous when the SDK reported an error
    // (with an Error event), since its value is then no measurement.
    virtual float getChirpTime(RadarDeviceBase* handle, const qdx_Device_Config_t& record, float previous);
    // The SDK's device configuration for cfg's metrics, the maximum range
    // raised to the SDK's true minimum; the MIMO mode is the SDK's choice.
    virtual bool convertConfiguration(RadarDeviceBase*& handle, const RadarDeviceConfiguration& cfg,
                                      qdx_Device_Config_t& out);
    // The SDK's segmentation defaults for cfg into segmentation.
    virtual bool getDefaultSegmentationConfig(RadarDeviceBase*& handle, const RadarDeviceConfiguration& cfg,
                                              SegmentationConfiguration* segmentation);

    // Upper minus lower frequency, in Hz.
    static float calculateBandwidth(const RadarDeviceParameters& parameters);
    // Set bits among the low four bits of a mask.
    static uint32_t countEnabledAntennas(uint32_t mask);
    // The SDK's presence-sensing defaults into cfg's presence-sensing
    // settings; they keep their values when the SDK cannot give defaults.
    void getDefaultPresenceSensingConfig(RadarDeviceConfiguration& cfg, qdx_PresenceSensing_Config_t& record);
    // The derived parameters of an SDK record; the antenna masks stay with
    // the metrics. Nothing happens for null parameters.
    void parseDeviceConfig(RadarDeviceParameters* parameters, const qdx_Device_Config_t& record);
    // The SDK's presence-sensing defaults overwritten with cfg's settings;
    // the caller fills the embedded device record.
    void setupSdkPresenceSensingConfiguration(const RadarDeviceConfiguration& cfg,
                                              qdx_PresenceSensing_Config_t& out);
    // The device record of what cfg runs (parameters and metrics).
    void setupSdkDeviceConfiguration(const RadarDeviceConfiguration& cfg, qdx_Device_Config_t& out);

    // MIMO mode names: 0 "off", 1 "tdm". Null or empty text when unknown.
    static QString mimoModeName(uint32_t mode);
    // false when the name is not in the table.
    static bool mimoModeValue(const QString& name, uint32_t& mode);

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);

private:
    Qdx* m_sdk;
    IBroker* m_broker;
};
