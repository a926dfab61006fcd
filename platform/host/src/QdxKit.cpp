/*
 * Adapts the radar kit's C functions to the C++ interface by settling one question for each call:
 * where the kit reports failure. Codes returned by the kit go through textOf or value, which turn
 * them into a text pointer with null for success. Functions that return data or nothing go through
 * checked, which reads the kit's separate error state around the call. Some operations hand the
 * number back unchanged, so a caller can tell one failure from another. Handles travel as plain
 * pointers, and the caller gives them back to the matching destroy method.
 */
#include "QdxKit.h"

#include "qdx/radar_segmentation.h"

namespace
{

// Null is the success value, so callers test the pointer and not the text behind it. Code 0 has to
// be caught before the lookup, because a non-null text for 0 would read as a failure.
QdxError textOf(uint32_t code)
{
    return code == 0 ? nullptr : qdx_error_text(code);
}

// For kit functions that report failures only through the error state.
template <typename Call> QdxError checked(Call call)
{
    // Drops an error left by an earlier kit call. Without this, a stale code, say 5 from a failed
    // run, would be picked up by the second read below and blamed on a call that went well.
    qdx_error_get_and_clear();
    call();
    // This read clears the state as well, so the error does not linger for whoever reads it next.
    return textOf(qdx_error_get_and_clear());
}

// For kit functions that return their code and write the value through a pointer. The lambda gets
// result.value by reference and passes its address on. After a failure, value holds whatever the
// kit left there, so error has to be looked at first. T is spelled out at each call because it
// appears only in the return type and cannot be deduced.
template <typename T, typename Call> QdxResult<T> value(Call call)
{
    QdxResult<T> result;
    result.error = textOf(call(result.value));
    return result;
}

} // namespace

// Unlike textOf, this passes 0 on to the kit too, so success is not turned into null here. It
// serves the operations that return a raw code.
const char* QdxKit::errorText(uint32_t code)
{
    return qdx_error_text(code);
}

// --- attached boards ---

QdxResult<qdx_Device_List_t*> QdxKit::radarDeviceList()
{
    // T is itself a pointer here, so the lambda takes a reference to a pointer and the kit stores
    // the handle through its address. The list is then the caller's until destroyDeviceList.
    return value<qdx_Device_List_t*>([](qdx_Device_List_t*& list) { return qdx_device_list_create(&list); });
}

QdxResult<uint32_t> QdxKit::deviceListSize(const qdx_Device_List_t* list)
{
    return value<uint32_t>([list](uint32_t& size) { return qdx_device_list_size(list, &size); });
}

// The index is passed on without a range check here: the caller bounds it by deviceListSize, and a
// refusal by the kit comes back as the error text.
QdxResult<qdx_Device_List_Entry_t> QdxKit::deviceListEntry(const qdx_Device_List_t* list, uint32_t index)
{
    return value<qdx_Device_List_Entry_t>([list, index](qdx_Device_List_Entry_t& entry)
                                          { return qdx_device_list_entry(list, index, &entry); });
}

QdxError QdxKit::destroyDeviceList(qdx_Device_List_t* list)
{
    return textOf(qdx_device_list_destroy(list));
}

// --- FMCW board ---

QdxCoded<qdx_Device_t*> QdxKit::createDevice(const char* uuid)
{
    // The number is kept instead of a text so that the caller can branch on the kind of failure;
    // errorText turns it into words when needed. The value helper does not fit, since it discards
    // the number.
    QdxCoded<qdx_Device_t*> result;
    result.code = qdx_device_open(uuid, &result.value);
    return result;
}

// The caller's own pointer is not reset, so it must not be used once the device is closed.
QdxError QdxKit::destroyDevice(qdx_Device_t* device)
{
    return textOf(qdx_device_close(device));
}

QdxResult<uint32_t> QdxKit::numRxAntennas(const qdx_Device_t* device)
{
    QdxResult<uint32_t> result;
    // The kit returns the count itself, which leaves no room for a code, so failure shows only in
    // the error state. A count such as 0 means nothing until error is known to be null.
    result.error = checked([&] { result.value = qdx_device_get_num_rx_antennas(device); });
    return result;
}

QdxResult<uint32_t> QdxKit::numTxAntennas(const qdx_Device_t* device)
{
    QdxResult<uint32_t> result;
    result.error = checked([&] { result.value = qdx_device_get_num_tx_antennas(device); });
    return result;
}

QdxResult<qdx_Device_Info_t> QdxKit::deviceInfo(const qdx_Device_t* device)
{
    return value<qdx_Device_Info_t>([device](qdx_Device_Info_t& info)
                                    { return qdx_device_get_info(device, &info); });
}

QdxResult<qdx_Firmware_Info_t> QdxKit::firmwareInfo(const qdx_Device_t* device)
{
    return value<qdx_Firmware_Info_t>([device](qdx_Firmware_Info_t& info)
                                      { return qdx_device_get_firmware_info(device, &info); });
}

QdxResult<uint32_t> QdxKit::deviceType(const qdx_Device_t* device)
{
    return value<uint32_t>([device](uint32_t& type) { return qdx_device_get_type(device, &type); });
}

// The metrics are const input and limits is the output, whose content counts only when null is
// returned. The two translations below split their structs in the same way.
QdxError QdxKit::metricsLimits(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                               qdx_Metrics_Limits_t& limits)
{
    return textOf(qdx_device_get_metrics_limits(device, &metrics, &limits));
}

QdxError QdxKit::translateMetricsToConfig(const qdx_Device_t* device, const qdx_Metrics_t& metrics,
                                          qdx_Device_Config_t& config)
{
    return textOf(qdx_device_translate_metrics(device, &metrics, &config));
}

QdxError QdxKit::translateConfigToMetrics(const qdx_Device_t* device, const qdx_Device_Config_t& config,
                                          qdx_Metrics_t& metrics)
{
    return textOf(qdx_device_translate_config_to_metrics(device, &config, &metrics));
}

QdxError QdxKit::setDeviceConfig(qdx_Device_t* device, const qdx_Device_Config_t& config)
{
    return textOf(qdx_device_set_config(device, &config));
}

QdxResult<qdx_Device_Config_t> QdxKit::deviceConfig(const qdx_Device_t* device)
{
    return value<qdx_Device_Config_t>([device](qdx_Device_Config_t& config)
                                      { return qdx_device_get_config(device, &config); });
}

// Depends on the device as well as on the record, unlike pulseRepetitionTime, which works from the
// record alone and takes no handle.
QdxResult<float> QdxKit::chirpTime(const qdx_Device_t* device, const qdx_Device_Config_t& config)
{
    return value<float>([&](float& seconds) { return qdx_device_get_chirp_time(device, &config, &seconds); });
}

QdxResult<float> QdxKit::pulseRepetitionTime(const qdx_Device_Config_t& config)
{
    return value<float>([&](float& seconds)
                        { return qdx_devconf_get_pulse_repetition_time(&config, &seconds); });
}

QdxResult<float> QdxKit::bandwidth(const qdx_Device_Config_t& config)
{
    QdxResult<float> result;
    // The kit returns bandwidth and center frequency directly, so both take the checked route,
    // while the two times above arrive through a pointer next to a code. Mixing up the routes
    // would treat a frequency as an error code.
    result.error = checked([&] { result.value = qdx_devconf_get_bandwidth(&config); });
    return result;
}

QdxResult<float> QdxKit::centerFrequency(const qdx_Device_Config_t& config)
{
    QdxResult<float> result;
    result.error = checked([&] { result.value = qdx_devconf_get_center_frequency(&config); });
    return result;
}

// Returns the code as it came, so an acquisition loop can compare it with the kit's constants on
// each frame without going through a text. The frame is storage that the caller owns and passes
// in.
uint32_t QdxKit::nextFrameTimeout(qdx_Device_t* device, qdx_Frame_R_t* frame, uint32_t timeoutMs)
{
    return qdx_device_next_frame_timeout(device, frame, timeoutMs);
}

QdxResult<bool> QdxKit::stopAcquisition(qdx_Device_t* device)
{
    return value<bool>(
        [device](bool& stopped)
        {
            // The kit writes an int while the result is a bool, so a local int takes the value in
            // between. It starts at 0, so a failed call that writes nothing yields false. For
            // example, code 0 with flag 1 gives a null error and true.
            int flag = 0;
            const uint32_t code = qdx_device_stop_acquisition(device, &flag);
            stopped = flag != 0;
            return code;
        });
}

// Returns the number and writes the reading through a reference, where cwTemperature packs the
// same pair into one record. The reading is not to be used unless the code is 0.
uint32_t QdxKit::temperature(const qdx_Device_t* device, float& celsius)
{
    return qdx_device_get_temperature(device, &celsius);
}

QdxResult<float> QdxKit::txPower(const qdx_Device_t* device, uint32_t antenna)
{
    return value<float>([&](float& dbm) { return qdx_device_get_tx_power(device, antenna, &dbm); });
}

// Needs only a device type and no handle. With an open board, deviceType supplies that number.
QdxError QdxKit::defaultApplicationConfig(uint32_t deviceType, uint32_t application,
                                          qdx_Device_Config_t& config)
{
    return textOf(qdx_device_get_default_application_config(deviceType, application, &config));
}

// --- SDK frames ---

QdxResult<qdx_Frame_R_t*> QdxKit::createFrame(uint8_t matrices, uint32_t rows, uint32_t cols)
{
    // The matrix count is 8 bits wide, so 255 is the largest possible; a wider argument is
    // narrowed before it gets here, and 256 would arrive as 0.
    QdxResult<qdx_Frame_R_t*> result;
    result.error = checked([&] { result.value = qdx_frame_create_r(matrices, rows, cols); });
    // A null frame with no recorded error would otherwise look like success. Filling in the
    // allocation text lets callers test error alone; an error that the kit did record is kept, as
    // it says more about the cause.
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_ALLOCATION);
    return result;
}

QdxError QdxKit::destroyFrame(qdx_Frame_R_t* frame)
{
    // No outcome is read after this call, so the method returns null in any case. The destroy
    // methods for spectra, maps, sensing, segmentation and vectors have the same form, whereas
    // closing a device or a CW controller can report an error.
    qdx_frame_destroy_r(frame);
    return nullptr;
}

QdxError QdxKit::clearFrame(qdx_Frame_R_t* frame)
{
    return checked([frame] { qdx_frame_clear_r(frame); });
}

QdxError QdxKit::clearMatrix(qdx_Matrix_R_s* matrix)
{
    return checked([matrix] { qdx_mat_clear_r(matrix); });
}

// --- CW controller ---

QdxCoded<qdx_CW_Controller_t*> QdxKit::cwCreate(qdx_Device_t* device)
{
    QdxCoded<qdx_CW_Controller_t*> result;
    result.code = qdx_cw_create(device, &result.value);
    return result;
}

QdxError QdxKit::cwDestroy(qdx_CW_Controller_t* controller)
{
    return textOf(qdx_cw_destroy(controller));
}

// Whole hertz in 64 bits: 60 GHz is 60,000,000,000, far above the 4,294,967,295 that uint32_t can
// hold, and a 32-bit float could only step by 4096 Hz there.
QdxError QdxKit::cwSetRfFrequency(qdx_CW_Controller_t* controller, uint64_t hz)
{
    return textOf(qdx_cw_set_rf_frequency(controller, hz));
}

QdxResult<uint64_t> QdxKit::cwGetRfFrequency(const qdx_CW_Controller_t* controller)
{
    return value<uint64_t>([controller](uint64_t& hz) { return qdx_cw_get_rf_frequency(controller, &hz); });
}

QdxError QdxKit::cwSetDac(qdx_CW_Controller_t* controller, uint32_t dac)
{
    return textOf(qdx_cw_set_dac(controller, dac));
}

QdxResult<uint32_t> QdxKit::cwGetDac(const qdx_CW_Controller_t* controller)
{
    return value<uint32_t>([controller](uint32_t& dac) { return qdx_cw_get_dac(controller, &dac); });
}

// The bool becomes the 1 or 0 passed to the kit, the reverse of the nonzero test in the getter
// below. One call switches one antenna and names no other.
QdxError QdxKit::cwSetTxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled)
{
    return textOf(qdx_cw_set_tx_antenna(controller, antenna, enabled ? 1 : 0));
}

QdxResult<bool> QdxKit::cwGetTxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna)
{
    return value<bool>(
        [&](bool& enabled)
        {
            // An int stands between the kit and the bool, as in stopAcquisition. Any nonzero flag,
            // 2 as well as 1, counts as enabled.
            int flag = 0;
            const uint32_t code = qdx_cw_get_tx_antenna(controller, antenna, &flag);
            enabled = flag != 0;
            return code;
        });
}

QdxError QdxKit::cwSetRxAntenna(qdx_CW_Controller_t* controller, uint32_t antenna, bool enabled)
{
    return textOf(qdx_cw_set_rx_antenna(controller, antenna, enabled ? 1 : 0));
}

QdxResult<bool> QdxKit::cwGetRxAntenna(const qdx_CW_Controller_t* controller, uint32_t antenna)
{
    return value<bool>(
        [&](bool& enabled)
        {
            int flag = 0;
            const uint32_t code = qdx_cw_get_rx_antenna(controller, antenna, &flag);
            enabled = flag != 0;
            return code;
        });
}

// Settings come in by reference and go on by address, so the kit gets a non-null struct pointer.
// The controller is a plain pointer passed on untested, so it must be a live handle.
QdxError QdxKit::cwSetTestSignal(qdx_CW_Controller_t* controller,
                                 const qdx_Device_Test_Signal_Generator_t& config)
{
    return textOf(qdx_cw_set_test_signal(controller, &config));
}

QdxResult<qdx_Device_Test_Signal_Generator_t> QdxKit::cwGetTestSignal(const qdx_CW_Controller_t* controller)
{
    return value<qdx_Device_Test_Signal_Generator_t>([controller](qdx_Device_Test_Signal_Generator_t& config)
                                                     { return qdx_cw_get_test_signal(controller, &config); });
}

QdxError QdxKit::cwSetNumSamples(qdx_CW_Controller_t* controller, uint32_t samples)
{
    return textOf(qdx_cw_set_num_samples(controller, samples));
}

QdxResult<uint32_t> QdxKit::cwGetNumSamples(const qdx_CW_Controller_t* controller)
{
    return value<uint32_t>([controller](uint32_t& samples)
                           { return qdx_cw_get_num_samples(controller, &samples); });
}

QdxError QdxKit::cwSetAdcConfig(qdx_CW_Controller_t* controller, const qdx_Device_ADC_Config_t& config)
{
    return textOf(qdx_cw_set_adc_config(controller, &config));
}

QdxResult<qdx_Device_ADC_Config_t> QdxKit::cwGetAdcConfig(const qdx_CW_Controller_t* controller)
{
    return value<qdx_Device_ADC_Config_t>([controller](qdx_Device_ADC_Config_t& config)
                                          { return qdx_cw_get_adc_config(controller, &config); });
}

QdxError QdxKit::cwSetBasebandConfig(qdx_CW_Controller_t* controller,
                                     const qdx_Device_Baseband_Config_t& config)
{
    return textOf(qdx_cw_set_baseband_config(controller, &config));
}

QdxResult<qdx_Device_Baseband_Config_t> QdxKit::cwGetBasebandConfig(const qdx_CW_Controller_t* controller)
{
    return value<qdx_Device_Baseband_Config_t>([controller](qdx_Device_Baseband_Config_t& config)
                                               { return qdx_cw_get_baseband_config(controller, &config); });
}

// Fetches the defaults without applying them: the controller is const here, and the setters above
// are what change it.
QdxError QdxKit::cwDefaultConfig(const qdx_CW_Controller_t* controller, qdx_CW_Default_Config_t& config)
{
    return textOf(qdx_cw_get_default_config(controller, &config));
}

// The limits are asked for the converter settings passed in, not for those already set on the
// controller, so a change in adc calls for a new query. Both limits count only when the code is 0.
uint32_t QdxKit::cwSamplingRateLimits(const qdx_CW_Controller_t* controller,
                                      const qdx_Device_ADC_Config_t& adc, float& minHz, float& maxHz)
{
    return qdx_cw_get_sampling_rate_limits(controller, &adc, &minHz, &maxHz);
}

// Has no timeout parameter, unlike nextFrameTimeout, so the caller cannot bound the wait through
// this call.
uint32_t QdxKit::cwCaptureFrame(qdx_CW_Controller_t* controller, qdx_Frame_R_t* frame)
{
    return qdx_cw_capture_frame(controller, frame);
}

QdxResult<bool> QdxKit::cwIsEmissionActive(const qdx_CW_Controller_t* controller)
{
    return value<bool>(
        [controller](bool& active)
        {
            // With the flag starting at 0, false can mean two things: emission is off if error is
            // null, or its state is unknown if error is set. Test error before acting on the
            // value.
            int flag = 0;
            const uint32_t code = qdx_cw_is_emission_active(controller, &flag);
            active = flag != 0;
            return code;
        });
}

QdxError QdxKit::cwStartEmission(qdx_CW_Controller_t* controller)
{
    return textOf(qdx_cw_start_emission(controller));
}

QdxError QdxKit::cwStopEmission(qdx_CW_Controller_t* controller)
{
    return textOf(qdx_cw_stop_emission(controller));
}

QdxCoded<float> QdxKit::cwTemperature(const qdx_CW_Controller_t* controller)
{
    QdxCoded<float> result;
    result.code = qdx_cw_get_temperature(controller, &result.value);
    return result;
}

QdxCoded<float> QdxKit::cwTxPower(const qdx_CW_Controller_t* controller, uint32_t antenna)
{
    QdxCoded<float> result;
    result.code = qdx_cw_get_tx_power(controller, antenna, &result.value);
    return result;
}

// --- pulsed Doppler board ---

QdxCoded<qdx_Velume_Device_t*> QdxKit::velumeCreate()
{
    // No uuid goes in, unlike createDevice, so the caller has no say here in which board is
    // opened.
    QdxCoded<qdx_Velume_Device_t*> result;
    result.code = qdx_velume_open(&result.value);
    return result;
}

QdxError QdxKit::velumeDestroy(qdx_Velume_Device_t* device)
{
    return textOf(qdx_velume_close(device));
}

QdxResult<qdx_Device_Info_t> QdxKit::velumeDeviceInfo(const qdx_Velume_Device_t* device)
{
    return value<qdx_Device_Info_t>([device](qdx_Device_Info_t& info)
                                    { return qdx_velume_get_info(device, &info); });
}

// Returns the raw code, while velumeGetConfig turns its code into a text. The two cannot be tested
// alike: success is 0 here and null there.
uint32_t QdxKit::velumeSetConfig(qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config)
{
    return qdx_velume_set_config(device, &config);
}

QdxError QdxKit::velumeGetConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config)
{
    return textOf(qdx_velume_get_config(device, &config));
}

uint32_t QdxKit::velumeDefaultConfig(const qdx_Velume_Device_t* device, qdx_Velume_Config_t& config)
{
    return qdx_velume_get_default_config(device, &config);
}

QdxResult<bool> QdxKit::velumeLimits(const qdx_Velume_Device_t* device, const qdx_Velume_Config_t& config,
                                     qdx_Velume_Limits_t& limits)
{
    return value<bool>(
        [&](bool& valid)
        {
            // Two answers come back: error tells whether the query worked, and value whether the
            // kit accepted the configuration. A query that works but rejects it gives code 0 and
            // flag 0, thus a null error with false, so testing error alone would let the
            // configuration through.
            int flag = 0;
            const uint32_t code = qdx_velume_get_limits(device, &config, &limits, &flag);
            valid = flag != 0;
            return code;
        });
}

QdxResult<Qdx::FrameSize> QdxKit::velumeFrameSize(const qdx_Velume_Device_t* device)
{
    // The kit writes the two dimensions separately, so the members go in by address, pulses first;
    // swapping them would transpose the frame size. Inside the body FrameSize needs no qualifier,
    // but the return type stands before the class scope opens and has to say Qdx::FrameSize.
    return value<FrameSize>([device](FrameSize& size)
                            { return qdx_velume_get_frame_size(device, &size.pulses, &size.samples); });
}

uint32_t QdxKit::velumeNextFrame(qdx_Velume_Device_t* device, qdx_Velume_Frame_C_t* frame)
{
    return qdx_velume_next_frame(device, frame);
}

// Gives just a code, with no flag for whether acquisition really stopped, unlike stopAcquisition.
uint32_t QdxKit::velumeStopAcquisition(qdx_Velume_Device_t* device)
{
    return qdx_velume_stop_acquisition(device);
}

// The reading goes through a pointer that reaches the kit as it came, so the caller must supply
// the storage.
QdxError QdxKit::velumeTemperature(const qdx_Velume_Device_t* device, float* celsius)
{
    return textOf(qdx_velume_get_temperature(device, celsius));
}

// --- axes ---

QdxResult<qdx_Math_Axis_Spec_s> QdxKit::rangeAxis(float scale, uint32_t fftSize, uint32_t samplesPerChirp,
                                                  float bandwidthHz)
{
    // The axis functions hand nothing back and write into the struct they are given. The lambda
    // can capture result by reference because checked runs it at once, while result is still
    // alive.
    QdxResult<qdx_Math_Axis_Spec_s> result;
    result.error = checked(
        [&] { qdx_math_get_range_axis(scale, fftSize, samplesPerChirp, bandwidthHz, &result.value); });
    return result;
}

QdxResult<qdx_Math_Axis_Spec_s> QdxKit::frequencyAxis(float scale, uint32_t fftSize, float samplingRateHz)
{
    QdxResult<qdx_Math_Axis_Spec_s> result;
    result.error =
        checked([&] { qdx_math_get_frequency_axis(scale, fftSize, samplingRateHz, &result.value); });
    return result;
}

QdxResult<qdx_Math_Axis_Spec_s> QdxKit::speedAxis(float scale, uint32_t dopplerFftSize,
                                                  float centerFrequencyHz, float pulseRepetitionTimeS)
{
    // The frequency is in hertz and the time in seconds, so the values from centerFrequency and
    // pulseRepetitionTime can be passed on without conversion.
    QdxResult<qdx_Math_Axis_Spec_s> result;
    result.error = checked(
        [&] {
            qdx_math_get_speed_axis(scale, dopplerFftSize, centerFrequencyHz, pulseRepetitionTimeS,
                                    &result.value);
        });
    return result;
}

// --- range spectrum ---

QdxResult<qdx_RS_s*> QdxKit::createRangeSpectrum(const qdx_RS_Config_t& config)
{
    QdxResult<qdx_RS_s*> result;
    result.error = checked([&] { result.value = qdx_rangespectrum_create(&config); });
    // The same guard as in createFrame, but the text blames the configuration, since that is the
    // only input the kit had.
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_INVALID_CONFIG);
    return result;
}

QdxError QdxKit::destroyRangeSpectrum(qdx_RS_s* handle)
{
    qdx_rangespectrum_destroy(handle);
    return nullptr;
}

QdxError QdxKit::runRangeSpectrum(qdx_RS_s* handle, const qdx_Matrix_R_s* input, qdx_Vector_R_s* output)
{
    return checked([&] { qdx_rangespectrum_run_r(handle, input, output); });
}

// Takes the same kind of handle as the real-valued run; the type of the input matrix is what
// decides which of the two methods applies.
QdxError QdxKit::runRangeSpectrumComplex(qdx_RS_s* handle, const qdx_Matrix_C_s* input,
                                         qdx_Vector_R_s* output)
{
    return checked([&] { qdx_rangespectrum_run_c(handle, input, output); });
}

// --- range-Doppler map ---

QdxResult<qdx_RDM_s*> QdxKit::createRangeDopplerMap(const qdx_RDM_Config_t& config)
{
    QdxResult<qdx_RDM_s*> result;
    result.error = checked([&] { result.value = qdx_rangedopplermap_create(&config); });
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_INVALID_CONFIG);
    return result;
}

QdxError QdxKit::destroyRangeDopplerMap(qdx_RDM_s* handle)
{
    qdx_rangedopplermap_destroy(handle);
    return nullptr;
}

QdxError QdxKit::runRangeDopplerMap(qdx_RDM_s* handle, const qdx_Matrix_R_s* input, qdx_Matrix_R_s* output)
{
    return checked([&] { qdx_rangedopplermap_run(handle, input, output); });
}

// --- vectors, matrices, cubes ---

QdxResult<qdx_Matrix_R_s> QdxKit::cubeSlice(const qdx_Cube_R_s* cube, uint32_t slice)
{
    // The matrix struct itself comes back by value and not as a handle, and this class has no
    // destroy method for it.
    QdxResult<qdx_Matrix_R_s> result;
    result.error = checked([&] { result.value = qdx_cube_get_slice_r(cube, slice); });
    return result;
}

QdxResult<qdx_Vector_R_s> QdxKit::matrixRowView(const qdx_Matrix_R_s* matrix, uint32_t row)
{
    QdxResult<qdx_Vector_R_s> result;
    result.error = checked([&] { result.value = qdx_mat_get_rowview_r(matrix, row); });
    return result;
}

QdxResult<float> QdxKit::vectorMean(const qdx_Vector_R_s* vector)
{
    QdxResult<float> result;
    result.error = checked([&] { result.value = qdx_vec_mean_r(vector); });
    return result;
}

// Together with vectorMean this removes a constant offset: for 1, 2, 6 the mean is 3, and
// subtracting it leaves -2, -1, 3.
QdxError QdxKit::vectorSubtractScalar(const qdx_Vector_R_s* input, float scalar, qdx_Vector_R_s* output)
{
    return checked([&] { qdx_vec_sub_rs(input, scalar, output); });
}

// Source comes first and destination second, the reverse of memcpy.
QdxError QdxKit::copyMatrix(const qdx_Matrix_R_s* source, qdx_Matrix_R_s* destination)
{
    return checked([&] { qdx_mat_copy_r(source, destination); });
}

// --- presence sensing ---

QdxError QdxKit::presenceSensingDefaultConfig(uint32_t deviceType, const qdx_Device_Config_t& deviceRecord,
                                              qdx_PresenceSensing_Config_t& config)
{
    return textOf(qdx_device_get_presence_sensing_default_config(deviceType, &deviceRecord, &config));
}

QdxResult<qdx_PresenceSensing_s*> QdxKit::createPresenceSensing(const qdx_PresenceSensing_Config_t& config)
{
    QdxResult<qdx_PresenceSensing_s*> result;
    result.error = checked([&] { result.value = qdx_presencesensing_create(&config); });
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_INVALID_CONFIG);
    return result;
}

QdxError QdxKit::destroyPresenceSensing(qdx_PresenceSensing_s* handle)
{
    qdx_presencesensing_destroy(handle);
    return nullptr;
}

// Takes one matrix, not a whole cube as runSegmentation does, so the caller picks the antenna, for
// instance with cubeSlice.
QdxError QdxKit::runPresenceSensing(qdx_PresenceSensing_s* handle, const qdx_Matrix_R_s* firstAntenna,
                                    qdx_PresenceSensing_Result_t& result)
{
    return checked([&] { qdx_presencesensing_run(handle, firstAntenna, &result); });
}

// --- people segmentation ---

QdxError QdxKit::segmentationDefaultConfig(uint32_t deviceType, qdx_Device_Config_t& deviceRecord,
                                           qdx_Segmentation_Config_t& config)
{
    return checked(
        [&]
        {
            // The interface carries the device type as a plain number, while this kit function
            // wants the enum. The cast changes only the type: a number outside the enum passes
            // through it unnoticed.
            qdx_segmentation_config_get_defaults(static_cast<qdx_Device_Type_t>(deviceType), &deviceRecord,
                                                 &config);
        });
}

QdxResult<qdx_Segmentation_s*> QdxKit::createSegmentation(const qdx_Segmentation_Config_t& config)
{
    QdxResult<qdx_Segmentation_s*> result;
    result.error = checked([&] { result.value = qdx_segmentation_create(&config); });
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_INVALID_CONFIG);
    return result;
}

QdxError QdxKit::destroySegmentation(qdx_Segmentation_s* handle)
{
    qdx_segmentation_destroy(handle);
    return nullptr;
}

// Both outputs are the caller's and have to exist before the call; segments can come from
// createVector.
QdxError QdxKit::runSegmentation(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame,
                                 qdx_Vector_R_s* segments, qdx_Matrix_R_s* tracks)
{
    return checked([&] { qdx_segmentation_run(handle, frame, segments, tracks); });
}

QdxResult<qdx_Vector_R_s*> QdxKit::createVector(uint32_t length)
{
    QdxResult<qdx_Vector_R_s*> result;
    result.error = checked([&] { result.value = qdx_vec_create_r(length); });
    // As with a frame, the allocation text is the fallback, so a null vector does not come back
    // with a null error.
    if (!result.value && !result.error)
        result.error = qdx_error_text(QDX_ERROR_ALLOCATION);
    return result;
}

// Pairs with createVector. The struct that matrixRowView returns by value did not come from there
// and must not be passed here.
QdxError QdxKit::destroyVector(qdx_Vector_R_s* vector)
{
    qdx_vec_destroy_r(vector);
    return nullptr;
}
