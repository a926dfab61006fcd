/*
 * Declares the adapter behind the abstract SDK interface, so callers deal in result records while
 * the calls into the kit stay in the source file. Every method is an override and the class adds
 * no data members, so what lasts between calls sits in the handles the caller holds and in the
 * kit. A caller creates a handle, configures it, runs or reads it and passes it to the matching
 * destroy method. The return type tells how success is tested: null for an error text, 0 for a raw
 * code.
 */
#pragma once

#include "Qdx.h"

// The SDK facade over the radar kit: each operation calls the kit function of
// the same meaning and turns its code into the facade's result record.
class QdxKit : public Qdx
{
public:
    // Meant for raw codes: operations that return QdxError or QdxResult have already done this
    // lookup.
    const char* errorText(uint32_t code) override;
    // The list methods below work on the handle returned here. destroyDeviceList ends its life, so
    // size and entries have to be fetched first.
    QdxResult<qdx_Device_List_t*> radarDeviceList() override;
    QdxResult<uint32_t> deviceListSize(const qdx_Device_List_t* list) override;
    QdxResult<qdx_Device_List_Entry_t> deviceListEntry(const qdx_Device_List_t* list,
                                                       uint32_t index) override;
    QdxError destroyDeviceList(qdx_Device_List_t* list) override;
    // Success is code 0 here but a null text in destroyDevice. The handle also serves cwCreate, so
    // the device has to be opened before a CW controller can be made.
    QdxCoded<qdx_Device_t*> createDevice(const char* uuid) override;
    QdxError destroyDevice(qdx_Device_t* device) override;
    QdxResult<uint32_t> numRxAntennas(const qdx_Device_t* device) override;
    QdxResult<uint32_t> numTxAntennas(const qdx_Device_t* device) override;
    QdxResult<qdx_Device_Info_t> deviceInfo(const qdx_Device_t* device) override;
    QdxResult<qdx_Firmware_Info_t> firmwareInfo(const qdx_Device_t* device) override;
    // This number is what the default-configuration methods for applications, presence sensing and
    // segmentation take as their device type.
    QdxResult<uint32_t> deviceType(const qdx_Device_t* device) override;
    QdxError metricsLimits(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                           qdx_Metrics_Limits_t& limits) override;
    // Computes a record without applying it: the device is const, and setDeviceConfig is the step
    // that changes it.
    QdxError translateMetricsToConfig(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                                      qdx_Device_Config_t& config) override;
    QdxError setDeviceConfig(qdx_Device_t* device, const qdx_Device_Config_t& config) override;
    QdxResult<qdx_Device_Config_t> deviceConfig(const qdx_Device_t* device) override;
    QdxResult<float> chirpTime(const qdx_Device_t* device, const qdx_Device_Config_t& config) override;
    QdxResult<float> pulseRepetitionTime(const qdx_Device_Config_t& config) override;
    QdxResult<float> bandwidth(const qdx_Device_Config_t& config) override;
    QdxResult<float> centerFrequency(const qdx_Device_Config_t& config) override;
    // As 0 means success, using the result directly as a condition is true on failure, the
    // opposite of a bool.
    uint32_t nextFrameTimeout(qdx_Device_t* device, qdx_Frame_R_t* frame, uint32_t timeoutMs) override;
    // A null error says that the call worked, and the value then says whether the kit reports a
    // stop. A caller that needs the board idle has to check both.
    QdxResult<bool> stopAcquisition(qdx_Device_t* device) override;
    uint32_t temperature(const qdx_Device_t* device, float& celsius) override;
    QdxResult<float> txPower(const qdx_Device_t* device, uint32_t antenna) override;
    QdxError defaultApplicationConfig(uint32_t deviceType, uint32_t application,
                                      qdx_Device_Config_t& config) override;
    // A frame made here fits both nextFrameTimeout and cwCaptureFrame and goes back through
    // destroyFrame. The frame for velumeNextFrame has another type, which no method of this class
    // creates.
    QdxResult<qdx_Frame_R_t*> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) override;
    QdxError destroyFrame(qdx_Frame_R_t* frame) override;
    QdxError clearFrame(qdx_Frame_R_t* frame) override;
    QdxError clearMatrix(qdx_Matrix_R_s* matrix) override;
    // Makes a second handle next to the device. Each has its own destroy method, and cwDestroy is
    // given only the controller, so closing the device remains a separate step.
    QdxCoded<qdx_CW_Controller_t*> cwCreate(qdx_Device_t* device) override;
    QdxError cwDestroy(qdx_CW_Controller_t* controller) override;
    QdxError cwSetRfFrequency(qdx_CW_Controller_t* controller, uint64_t hz) override;
    QdxResult<uint64_t> cwGetRfFrequency(const qdx_CW_Controller_t* controller) override;
    QdxError cwSetDac(qdx_CW_Controller_t* controller, uint32_t dac) override;
    QdxResult<uint32_t> cwGetDac(const qdx_CW_Controller_t* controller) override;
    QdxError cwSetTxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled) override;
    QdxResult<bool> cwGetTxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna) override;
    QdxError cwSetRxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled) override;
    QdxResult<bool> cwGetRxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna) override;
    QdxError cwSetTestSignal(qdx_CW_Controller_t* controller,
                             const qdx_Device_Test_Signal_Generator_t& config) override;
    QdxResult<qdx_Device_Test_Signal_Generator_t>
    cwGetTestSignal(const qdx_CW_Controller_t* controller) override;
    QdxError cwSetNumSamples(qdx_CW_Controller_t* controller, uint32_t samples) override;
    QdxResult<uint32_t> cwGetNumSamples(const qdx_CW_Controller_t* controller) override;
    QdxError cwSetAdcConfig(qdx_CW_Controller_t* controller, const qdx_Device_ADC_Config_t& config) override;
    QdxResult<qdx_Device_ADC_Config_t> cwGetAdcConfig(const qdx_CW_Controller_t* controller) override;
    QdxError cwSetBasebandConfig(qdx_CW_Controller_t* controller,
                                 const qdx_Device_Baseband_Config_t& config) override;
    QdxResult<qdx_Device_Baseband_Config_t>
    cwGetBasebandConfig(const qdx_CW_Controller_t* controller) override;
    QdxError cwDefaultConfig(const qdx_CW_Controller_t* controller, qdx_CW_Default_Config_t& config) override;
    uint32_t cwSamplingRateLimits(const qdx_CW_Controller_t* controller, const qdx_Device_ADC_Config_t& adc,
                                  float& minHz, float& maxHz) override;
    uint32_t cwCaptureFrame(qdx_CW_Controller_t* controller, qdx_Frame_R_t* frame) override;
    QdxResult<bool> cwIsEmissionActive(const qdx_CW_Controller_t* controller) override;
    QdxError cwStartEmission(qdx_CW_Controller_t* controller) override;
    QdxError cwStopEmission(qdx_CW_Controller_t* controller) override;
    // The plain device offers the same two readings in other shapes: temperature returns a code
    // with an out parameter, and txPower a text. Code moved between the two kinds of handle has to
    // change its success test.
    QdxCoded<float> cwTemperature(const qdx_CW_Controller_t* controller) override;
    QdxCoded<float> cwTxPower(const qdx_CW_Controller_t* controller, uint32_t antenna) override;
    // A device opened here goes back through velumeDestroy, not destroyDevice, and is used with
    // the methods of the same prefix.
    QdxCoded<qdx_Velume_Device_t*> velumeCreate() override;
    QdxError velumeDestroy(qdx_Velume_Device_t* device) override;
    QdxResult<qdx_Device_Info_t> velumeDeviceInfo(const qdx_Velume_Device_t* device) override;
    uint32_t velumeSetConfig(qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config) override;
    QdxError velumeGetConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config) override;
    uint32_t velumeDefaultConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config) override;
    // Checks a configuration without applying it, as both device and config are const;
    // velumeSetConfig applies it.
    QdxResult<bool> velumeLimits(const qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config,
                                 qdx_Velume_Limits_t& limits) override;
    QdxResult<FrameSize> velumeFrameSize(const qdx_Velume_Device_t* device) override;
    uint32_t velumeNextFrame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame) override;
    uint32_t velumeStopAcquisition(qdx_Velume_Device_t* device) override;
    QdxError velumeTemperature(const qdx_Velume_Device_t* device, float* celsius) override;
    // The FFT size is separate from the sample count because zero padding can make the transform
    // longer than the chirp: 64 samples may go into a 128-point FFT.
    QdxResult<qdx_Math_Axis_Spec_s> rangeAxis(float scale, uint32_t fftSize, uint32_t samplesPerChirp,
                                              float bandwidthHz) override;
    QdxResult<qdx_Math_Axis_Spec_s> frequencyAxis(float scale, uint32_t fftSize,
                                                  float samplingRateHz) override;
    QdxResult<qdx_Math_Axis_Spec_s> speedAxis(float scale, uint32_t dopplerFftSize, float centerFrequencyHz,
                                              float pulseRepetitionTimeS) override;
    // One handle serves both run methods below, provided the error was null. The configuration is
    // given only here, so other settings need a new handle.
    QdxResult<qdx_RS_s*> createRangeSpectrum(const qdx_RS_Config_t& config) override;
    QdxError destroyRangeSpectrum(qdx_RS_s* handle) override;
    QdxError runRangeSpectrum(qdx_RS_s* handle, const qdx_Matrix_R_s* input, qdx_Vector_R_s* output) override;
    QdxError runRangeSpectrumComplex(qdx_RS_s* handle, const qdx_Matrix_C_s* input,
                                     qdx_Vector_R_s* output) override;
    // The run method writes a matrix, where the range spectrum gives a single vector, so the two
    // outputs are not interchangeable.
    QdxResult<qdx_RDM_s*> createRangeDopplerMap(const qdx_RDM_Config_t& config) override;
    QdxError destroyRangeDopplerMap(qdx_RDM_s* handle) override;
    QdxError runRangeDopplerMap(qdx_RDM_s* handle, const qdx_Matrix_R_s* input,
                                qdx_Matrix_R_s* output) override;
    QdxResult<qdx_Matrix_R_s> cubeSlice(const qdx_Cube_R_s* cube, uint32_t slice) override;
    QdxResult<qdx_Vector_R_s> matrixRowView(const qdx_Matrix_R_s* matrix, uint32_t row) override;
    QdxResult<float> vectorMean(const qdx_Vector_R_s* vector) override;
    QdxError vectorSubtractScalar(const qdx_Vector_R_s* input, float scalar, qdx_Vector_R_s* output) override;
    QdxError copyMatrix(const qdx_Matrix_R_s* source, qdx_Matrix_R_s* destination) override;
    // The opposite direction to translateMetricsToConfig: here the record is the const input and
    // the metrics are written.
    QdxError translateConfigToMetrics(const qdx_Device_t* device, const qdx_Device_Config_t& config,
                                      qdx_Metrics_t& metrics) override;
    // The device record is const here but mutable in segmentationDefaultConfig, so a caller that
    // shares one record should not count on the latter leaving it unchanged.
    QdxError presenceSensingDefaultConfig(uint32_t deviceType, const qdx_Device_Config_t& deviceRecord,
                                          qdx_PresenceSensing_Config_t& config) override;
    QdxResult<qdx_PresenceSensing_s*>
    createPresenceSensing(const qdx_PresenceSensing_Config_t& config) override;
    QdxError destroyPresenceSensing(qdx_PresenceSensing_s* handle) override;
    QdxError runPresenceSensing(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* firstAntenna,
                                qdx_PresenceSensing_Result_t& result) override;
    QdxError segmentationDefaultConfig(uint32_t deviceType, qdx_Device_Config_t& deviceRecord,
                                       qdx_Segmentation_Config_t& config) override;
    QdxResult<qdx_Segmentation_s*> createSegmentation(const qdx_Segmentation_Config_t& config) override;
    QdxError destroySegmentation(qdx_Segmentation_s* handle) override;
    QdxError runSegmentation(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame, qdx_Vector_R_s* segments,
                             qdx_Matrix_R_s* tracks) override;
    // The vector can take the output of a range spectrum run or the segments of a segmentation
    // run. It stays the caller's until destroyVector.
    QdxResult<qdx_Vector_R_s*> createVector(uint32_t length) override;
    QdxError destroyVector(qdx_Vector_R_s* vector) override;
};
