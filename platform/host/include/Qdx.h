#pragma once
// The host's facade of the radar SDK: one virtual operation per SDK function
// that modules call. Result conventions in QdxResult.h: most operations give
// {error text or null, value}, destroy operations the error text alone;
// creating device handles, fetching frames, FMCW and CW temperatures and the
// CW Tx power give a numeric code (0 on success).
//
// Handles are released by their pair (destroy*). Every operation may be
// called from any thread; the SDK serialises the calls per board.

#include "QdxResult.h"
#include "ServiceRegistry.h"

#include <cstdint>

#include "qdx/axis.h"
#include "qdx/cube.h"
#include "qdx/device.h"
#include "qdx/device_cw.h"
#include "qdx/device_doppler.h"
#include "qdx/device_fmcw.h"
#include "qdx/error.h"
#include "qdx/fft.h"
#include "qdx/frame.h"
#include "qdx/matrix.h"
#include "qdx/presence_sensing.h"
#include "qdx/range_doppler_map.h"
#include "qdx/range_spectrum.h"
#include "qdx/vector.h"

// The segmentation record and handle belong to the segmentation library
// (qdx/radar_segmentation.h); the facade passes them through.
typedef struct qdx_Segmentation_Config_s qdx_Segmentation_Config_t;
typedef struct qdx_Segmentation_s qdx_Segmentation_s;

class Qdx
{
public:
    virtual ~Qdx() = default;

    // Text of a numeric SDK code; never null.
    virtual const char* errorText(uint32_t code) = 0;

    // --- attached boards ---
    virtual QdxResult<qdx_Device_List_t*> radarDeviceList() = 0;
    virtual QdxResult<uint32_t> deviceListSize(const qdx_Device_List_t* list) = 0;
    virtual QdxResult<qdx_Device_List_Entry_t> deviceListEntry(const qdx_Device_List_t* list,
                                                               uint32_t index) = 0;
    virtual QdxError destroyDeviceList(qdx_Device_List_t* list) = 0;

    // --- FMCW board ---
    virtual QdxCoded<qdx_Device_t*> createDevice(const char* uuid) = 0;
    virtual QdxError destroyDevice(qdx_Device_t* device) = 0;
    virtual QdxResult<uint32_t> numRxAntennas(const qdx_Device_t* device) = 0;
    virtual QdxResult<uint32_t> numTxAntennas(const qdx_Device_t* device) = 0;
    virtual QdxResult<qdx_Device_Info_t> deviceInfo(const qdx_Device_t* device) = 0;
    virtual QdxResult<qdx_Firmware_Info_t> firmwareInfo(const qdx_Device_t* device) = 0;
    virtual QdxResult<uint32_t> deviceType(const qdx_Device_t* device) = 0;
    virtual QdxError metricsLimits(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                                   qdx_Metrics_Limits_t& limits) = 0;
    virtual QdxError translateMetricsToConfig(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                                              qdx_Device_Config_t& config) = 0;
    virtual QdxError translateConfigToMetrics(const qdx_Device_t* device, const qdx_Device_Config_t& config,
                                              qdx_Metrics_t& metrics) = 0;
    virtual QdxError setDeviceConfig(qdx_Device_t* device, const qdx_Device_Config_t& config) = 0;
    virtual QdxResult<qdx_Device_Config_t> deviceConfig(const qdx_Device_t* device) = 0;
    virtual QdxResult<float> chirpTime(const qdx_Device_t* device, const qdx_Device_Config_t& config) = 0;
    virtual QdxResult<float> pulseRepetitionTime(const qdx_Device_Config_t& config) = 0;
    virtual QdxResult<float> bandwidth(const qdx_Device_Config_t& config) = 0;
    virtual QdxResult<float> centerFrequency(const qdx_Device_Config_t& config) = 0;
    // Waits at most timeoutMs for the next frame of the configured acquisition.
    virtual uint32_t nextFrameTimeout(qdx_Device_t* device, qdx_Frame_R_t* frame, uint32_t timeoutMs) = 0;
    virtual QdxResult<bool> stopAcquisition(qdx_Device_t* device) = 0;
    virtual uint32_t temperature(const qdx_Device_t* device, float& celsius) = 0;
    virtual QdxResult<float> txPower(const qdx_Device_t* device, uint32_t antenna) = 0;
    // Device configuration of an application (QDX_APPLICATION_*) on a chip.
    virtual QdxError defaultApplicationConfig(uint32_t deviceType, uint32_t application,
                                              qdx_Device_Config_t& config) = 0;

    // --- SDK frames ---
    virtual QdxResult<qdx_Frame_R_t*> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) = 0;
    virtual QdxError destroyFrame(qdx_Frame_R_t* frame) = 0;
    virtual QdxError clearFrame(qdx_Frame_R_t* frame) = 0;
    virtual QdxError clearMatrix(qdx_Matrix_R_s* matrix) = 0;

    // --- CW controller on an open FMCW board ---
    virtual QdxCoded<qdx_CW_Controller_t*> cwCreate(qdx_Device_t* device) = 0;
    virtual QdxError cwDestroy(qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetRfFrequency(qdx_CW_Controller_t* controller, uint64_t hz) = 0;
    virtual QdxResult<uint64_t> cwGetRfFrequency(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetDac(qdx_CW_Controller_t* controller, uint32_t dac) = 0;
    virtual QdxResult<uint32_t> cwGetDac(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetTxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled) = 0;
    virtual QdxResult<bool> cwGetTxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna) = 0;
    virtual QdxError cwSetRxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled) = 0;
    virtual QdxResult<bool> cwGetRxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna) = 0;
    virtual QdxError cwSetTestSignal(qdx_CW_Controller_t* controller,
                                     const qdx_Device_Test_Signal_Generator_t& config) = 0;
    virtual QdxResult<qdx_Device_Test_Signal_Generator_t>
    cwGetTestSignal(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetNumSamples(qdx_CW_Controller_t* controller, uint32_t samples) = 0;
    virtual QdxResult<uint32_t> cwGetNumSamples(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetAdcConfig(qdx_CW_Controller_t* controller,
                                    const qdx_Device_ADC_Config_t& config) = 0;
    virtual QdxResult<qdx_Device_ADC_Config_t> cwGetAdcConfig(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwSetBasebandConfig(qdx_CW_Controller_t* controller,
                                         const qdx_Device_Baseband_Config_t& config) = 0;
    virtual QdxResult<qdx_Device_Baseband_Config_t>
    cwGetBasebandConfig(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwDefaultConfig(const qdx_CW_Controller_t* controller,
                                     qdx_CW_Default_Config_t& config) = 0;
    virtual uint32_t cwSamplingRateLimits(const qdx_CW_Controller_t* controller,
                                          const qdx_Device_ADC_Config_t& adc, float& minHz, float& maxHz) = 0;
    virtual uint32_t cwCaptureFrame(qdx_CW_Controller_t* controller, qdx_Frame_R_t* frame) = 0;
    virtual QdxResult<bool> cwIsEmissionActive(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwStartEmission(qdx_CW_Controller_t* controller) = 0;
    virtual QdxError cwStopEmission(qdx_CW_Controller_t* controller) = 0;
    virtual QdxCoded<float> cwTemperature(const qdx_CW_Controller_t* controller) = 0;
    virtual QdxCoded<float> cwTxPower(const qdx_CW_Controller_t* controller, uint32_t antenna) = 0;

    // --- pulsed Doppler board ---
    virtual QdxCoded<qdx_Velume_Device_t*> velumeCreate() = 0;
    virtual QdxError velumeDestroy(qdx_Velume_Device_t* device) = 0;
    virtual QdxResult<qdx_Device_Info_t> velumeDeviceInfo(const qdx_Velume_Device_t* device) = 0;
    virtual uint32_t velumeSetConfig(qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config) = 0;
    virtual QdxError velumeGetConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config) = 0;
    virtual uint32_t velumeDefaultConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config) = 0;
    // value: whether limits exist for this configuration.
    virtual QdxResult<bool> velumeLimits(const qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config,
                                         qdx_Velume_Limits_t& limits) = 0;
    // {pulses, samples} of a frame of the current configuration.
    struct FrameSize
    {
        uint32_t pulses = 0;
        uint32_t samples = 0;
    };
    virtual QdxResult<FrameSize> velumeFrameSize(const qdx_Velume_Device_t* device) = 0;
    virtual uint32_t velumeNextFrame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame) = 0;
    virtual uint32_t velumeStopAcquisition(qdx_Velume_Device_t* device) = 0;
    virtual QdxError velumeTemperature(const qdx_Velume_Device_t* device, float* celsius) = 0;

    // --- axes (scale 1 gives metres, metres per second and hertz) ---
    virtual QdxResult<qdx_Math_Axis_Spec_s> rangeAxis(float scale, uint32_t fftSize, uint32_t samplesPerChirp,
                                                      float bandwidthHz) = 0;
    virtual QdxResult<qdx_Math_Axis_Spec_s> frequencyAxis(float scale, uint32_t fftSize,
                                                          float samplingRateHz) = 0;
    virtual QdxResult<qdx_Math_Axis_Spec_s>
    speedAxis(float scale, uint32_t dopplerFftSize, float centerFrequencyHz, float pulseRepetitionTimeS) = 0;

    // --- range spectrum ---
    virtual QdxResult<qdx_RS_s*> createRangeSpectrum(const qdx_RS_Config_t& config) = 0;
    virtual QdxError destroyRangeSpectrum(qdx_RS_s* handle) = 0;
    virtual QdxError runRangeSpectrum(qdx_RS_s* handle, const qdx_Matrix_R_s* input,
                                      qdx_Vector_R_s* output) = 0;
    virtual QdxError runRangeSpectrumComplex(qdx_RS_s* handle, const qdx_Matrix_C_s* input,
                                             qdx_Vector_R_s* output) = 0;

    // --- range-Doppler map ---
    virtual QdxResult<qdx_RDM_s*> createRangeDopplerMap(const qdx_RDM_Config_t& config) = 0;
    virtual QdxError destroyRangeDopplerMap(qdx_RDM_s* handle) = 0;
    virtual QdxError runRangeDopplerMap(qdx_RDM_s* handle, const qdx_Matrix_R_s* input,
                                        qdx_Matrix_R_s* output) = 0;

    // --- presence sensing ---
    // Defaults for a chip; a zero-filled device record selects the chip's
    // presence-sensing device configuration.
    virtual QdxError presenceSensingDefaultConfig(uint32_t deviceType,
                                                  const qdx_Device_Config_t& deviceRecord,
                                                  qdx_PresenceSensing_Config_t& config) = 0;
    virtual QdxResult<qdx_PresenceSensing_s*>
    createPresenceSensing(const qdx_PresenceSensing_Config_t& config) = 0;
    virtual QdxError destroyPresenceSensing(qdx_PresenceSensing_s* handle) = 0;
    virtual QdxError runPresenceSensing(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* firstAntenna,
                                        qdx_PresenceSensing_Result_t& result) = 0;

    // --- people segmentation (an error text when the SDK has no segmentation) ---
    // Fills the device record and the segmentation record of a chip; the
    // record's segment vector then belongs to the caller (destroyVector).
    virtual QdxError segmentationDefaultConfig(uint32_t deviceType, qdx_Device_Config_t& deviceRecord,
                                               qdx_Segmentation_Config_t& config) = 0;
    virtual QdxResult<qdx_Segmentation_s*> createSegmentation(const qdx_Segmentation_Config_t& config) = 0;
    virtual QdxError destroySegmentation(qdx_Segmentation_s* handle) = 0;
    // frame: chirps x samples x Rx antennas; segments: one value per
    // segment; tracks: rows of [track id + 1, range m, angle deg, speed m/s].
    virtual QdxError runSegmentation(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame,
                                     qdx_Vector_R_s* segments, qdx_Matrix_R_s* tracks) = 0;

    // --- vectors, matrices, cubes ---
    virtual QdxResult<qdx_Vector_R_s*> createVector(uint32_t length) = 0;
    virtual QdxError destroyVector(qdx_Vector_R_s* vector) = 0;
    virtual QdxResult<qdx_Matrix_R_s> cubeSlice(const qdx_Cube_R_s* cube, uint32_t slice) = 0;
    virtual QdxResult<qdx_Vector_R_s> matrixRowView(const qdx_Matrix_R_s* matrix, uint32_t row) = 0;
    virtual QdxResult<float> vectorMean(const qdx_Vector_R_s* vector) = 0;
    virtual QdxError vectorSubtractScalar(const qdx_Vector_R_s* input, float scalar,
                                          qdx_Vector_R_s* output) = 0;
    virtual QdxError copyMatrix(const qdx_Matrix_R_s* source, qdx_Matrix_R_s* destination) = 0;
};

SORVAN_SERVICE_KEY(Qdx)
