// Every operation returns the code injected for it, once or until cleared,
// and only for the board it was injected for.
#include <chrono>
#include <cstdio>
#include <functional>

#include "qdx/device_cw.h"
#include "qdx/device_doppler.h"
#include "sim_fixture.h"

using namespace simtest;

namespace
{

// A table pairs simulator operations with an error code and a call that exercises them, and one
// loop runs each row before, during and after an injected failure. The fixture opens a radar
// device, a continuous-wave controller on it and a separate Doppler device, and the rows share
// these through one set of handles. Rows that close or reopen a handle put a working one back,
// because the rows after them use it. Separate tests cover how injections for one board and for
// every board combine, results that succeed but come back empty, and the delay of the list call.
struct Handles
{
    qdx_Device_t* device = nullptr;
    qdx_CW_Controller_t* cw = nullptr;
    qdx_Velume_Device_t* doppler = nullptr;
    qdx_Device_Config_t config{};
    qdx_Velume_Config_t dopplerConfig{};
    FramePtr frame;
    FramePtr cwFrame;
    qdx_Velume_Frame_C_t* dopplerFrame = nullptr;
};

struct OpCase
{
    qdx_Sim_Op_t op;
    // Serves both as the injected code and as the code the call must return.
    uint32_t code;
    // Has to succeed when nothing is injected, and has to leave the handles usable even when it
    // fails, since it is called three times in a row and other rows follow.
    std::function<uint32_t(Handles&)> call;
};

class InjectionTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The clock runs on its own here, fifty times faster, so a frame period of 0.1 s passes in
        // about 2 ms of real time.
        qdx_sim_time_set_scale(50.0);
        // The handle is released from its owning pointer because the open and close rows replace
        // it. From here on TearDown() has to close whatever handle is current.
        h.device = open(QDX_SHIELD_TYPE_ZR4310).release();
        h.config = configure(h.device, standardMetrics());
        h.frame = frameFor(h.config);
        ASSERT_EQ(0u, qdx_cw_create(h.device, &h.cw));
        // One row of 256 samples for three receive channels. The row that sets the number of
        // samples also uses 256, so the frame still fits when the capture rows run after it.
        h.cwFrame.reset(qdx_frame_create_r(3, 1, 256));
        ASSERT_EQ(0u, qdx_velume_open(&h.doppler));
        ASSERT_EQ(0u, qdx_velume_get_default_config(h.doppler, &h.dopplerConfig));
        ASSERT_EQ(0u, qdx_velume_set_config(h.doppler, &h.dopplerConfig));
        // The sample count comes from the default configuration, so the frame can only be created
        // once that has been read.
        h.dopplerFrame = qdx_velume_frame_create_c(1, 1, h.dopplerConfig.num_samples);
    }
    void TearDown() override
    {
        qdx_velume_frame_destroy_c(h.dopplerFrame);
        qdx_velume_close(h.doppler);
        // The controller was created on the device, so it goes before the device is closed.
        qdx_cw_destroy(h.cw);
        qdx_device_close(h.device);
        SimTest::TearDown();
    }
    Handles h;
};

// A fixed set of metrics for the limits and translation rows. Each call returns a fresh copy, so
// nothing a row does to it can reach the next.
qdx_Metrics_t metrics()
{
    return qdx_Metrics_t{1000000, 0x4u, 0x1u, 31, 33, 0.3f, 9.6f, 2.45f, 0.0765702f, 0.1f, 60500000768.0f};
}

// Builds the table. The lambdas capture their helpers by value because the table outlives this
// function. The order of the rows matters where one row restores state that a later one needs.
std::vector<OpCase> cases()
{
    auto listCreate = [](Handles&)
    {
        qdx_Device_List_t* list = nullptr;
        // The list is destroyed whatever the outcome, but the code from the creation is the one
        // returned.
        const uint32_t code = qdx_device_list_create(&list);
        qdx_device_list_destroy(list);
        return code;
    };
    // Wraps a list operation so that it gets a fresh list each time. The codes of creating and
    // destroying the list are dropped, because the row injects its failure into the operation in
    // between.
    auto withList = [](std::function<uint32_t(qdx_Device_List_t*)> fn)
    {
        return [fn](Handles&)
        {
            qdx_Device_List_t* list = nullptr;
            qdx_device_list_create(&list);
            const uint32_t code = fn(list);
            if (list)
            {
                qdx_device_list_destroy(list);
            }
            return code;
        };
    };
    // Closes the current device and opens it again, returning the code of the first attempt to
    // open.
    auto reopen = [](Handles& h)
    {
        // Re-opening needs the board free: close and open again.
        char uuid[QDX_DEVICE_UUID_SIZE] = {};
        qdx_Device_List_t* list = nullptr;
        qdx_device_list_create(&list);
        qdx_Device_List_Entry_t e{};
        // The board is found again as the first entry of the list, and its identifier is copied
        // out for the two open calls below.
        qdx_device_list_entry(list, 0, &e);
        qdx_device_list_destroy(list);
        std::snprintf(uuid, sizeof uuid, "%s", e.uuid);
        // The controller depends on the device, so it is destroyed first and created anew once the
        // device is open again.
        qdx_cw_destroy(h.cw);
        h.cw = nullptr;
        qdx_device_close(h.device);
        h.device = nullptr;
        const uint32_t code = qdx_device_open(uuid, &h.device);
        if (!h.device)
        {
            // An injected failure is used up by the first attempt and leaves the handle null. The
            // second attempt gets a working device for the rows that follow, while the first code
            // is still the one returned.
            qdx_device_open(uuid, &h.device);
        }
        qdx_cw_create(h.device, &h.cw);
        return code;
    };
    // Reopening does not set the configuration again. The row for setting it comes after the open
    // and close rows and before the ones that fetch frames, which need a configured device.
    return {
        {QDX_SIM_OP_DEVICE_LIST_CREATE, QDX_ERROR_COMMUNICATION, listCreate},
        {QDX_SIM_OP_DEVICE_LIST_SIZE, QDX_ERROR_COMMUNICATION,
         withList(
             [](qdx_Device_List_t* l)
             {
                 // Only the returned code matters, so the output is left uninitialised and never
                 // read. Many of the rows below do the same.
                 uint32_t n;
                 return qdx_device_list_size(l, &n);
             })},
        {QDX_SIM_OP_DEVICE_LIST_ENTRY, QDX_ERROR_COMMUNICATION,
         withList(
             [](qdx_Device_List_t* l)
             {
                 qdx_Device_List_Entry_t e;
                 return qdx_device_list_entry(l, 0, &e);
             })},
        {QDX_SIM_OP_DEVICE_LIST_DESTROY, QDX_ERROR_COMMUNICATION,
         [](Handles&)
         {
             qdx_Device_List_t* list = nullptr;
             qdx_device_list_create(&list);
             // Here the destroy call is the one under test, so its code is returned instead of
             // being dropped.
             return qdx_device_list_destroy(list);
         }},
        {QDX_SIM_OP_DEVICE_OPEN, QDX_ERROR_COMMUNICATION, reopen},
        {QDX_SIM_OP_DEVICE_OPEN, QDX_ERROR_FIRMWARE_NOT_SUPPORTED, reopen},
        {QDX_SIM_OP_DEVICE_CLOSE, QDX_ERROR_COMMUNICATION,
         [reopen](Handles& h)
         {
             qdx_cw_destroy(h.cw);
             h.cw = nullptr;
             // The code is kept before reopening, which makes its own close call. The handle is
             // given up even when the close reports the injected failure.
             const uint32_t code = qdx_device_close(h.device);
             h.device = nullptr;
             // Both handles are null at this point, so reopening passes null to the destroy and
             // close calls before it opens the device.
             reopen(h);
             return code;
         }},
        {QDX_SIM_OP_DEVICE_NUM_RX_ANTENNAS, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             // The function returns a count, not a code, so its failure has to be read from the
             // error state. Reading also clears it, which lets the next call start from zero.
             qdx_device_get_num_rx_antennas(h.device);
             return qdx_error_get_and_clear();
         }},
        {QDX_SIM_OP_DEVICE_NUM_TX_ANTENNAS, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_device_get_num_tx_antennas(h.device);
             return qdx_error_get_and_clear();
         }},
        {QDX_SIM_OP_DEVICE_INFO, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Device_Info_t i;
             return qdx_device_get_info(h.device, &i);
         }},
        {QDX_SIM_OP_DEVICE_FIRMWARE_INFO, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Firmware_Info_t i;
             return qdx_device_get_firmware_info(h.device, &i);
         }},
        {QDX_SIM_OP_DEVICE_TYPE, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             uint32_t t;
             return qdx_device_get_type(h.device, &t);
         }},
        {QDX_SIM_OP_METRICS_LIMITS, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h)
         {
             qdx_Metrics_t m = metrics();
             qdx_Metrics_Limits_t l;
             return qdx_device_get_metrics_limits(h.device, &m, &l);
         }},
        {QDX_SIM_OP_TRANSLATE_METRICS, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h)
         {
             qdx_Metrics_t m = metrics();
             qdx_Device_Config_t c;
             return qdx_device_translate_metrics(h.device, &m, &c);
         }},
        {QDX_SIM_OP_TRANSLATE_CONFIG, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h)
         {
             qdx_Metrics_t m;
             return qdx_device_translate_config_to_metrics(h.device, &h.config, &m);
         }},
        {QDX_SIM_OP_SET_CONFIG, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h) { return qdx_device_set_config(h.device, &h.config); }},
        {QDX_SIM_OP_GET_CONFIG, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Device_Config_t c;
             return qdx_device_get_config(h.device, &c);
         }},
        {QDX_SIM_OP_CHIRP_TIME, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h)
         {
             float s;
             return qdx_device_get_chirp_time(h.device, &h.config, &s);
         }},
        {QDX_SIM_OP_PULSE_REPETITION_TIME, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h)
         {
             float s;
             return qdx_devconf_get_pulse_repetition_time(&h.config, &s);
         }},
        {QDX_SIM_OP_NEXT_FRAME, QDX_ERROR_FIFO_OVERFLOW,
         [](Handles& h) { return qdx_device_next_frame_timeout(h.device, h.frame.get(), 1000); }},
        {QDX_SIM_OP_NEXT_FRAME, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h) { return qdx_device_next_frame_timeout(h.device, h.frame.get(), 1000); }},
        {QDX_SIM_OP_NEXT_FRAME, QDX_ERROR_FRAME_TIMEOUT,
         [](Handles& h) { return qdx_device_next_frame_timeout(h.device, h.frame.get(), 1000); }},
        {QDX_SIM_OP_NEXT_FRAME, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_device_next_frame_timeout(h.device, h.frame.get(), 1000); }},
        {QDX_SIM_OP_STOP_ACQUISITION, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h)
         {
             // The first of the three calls already stops the board, so the last one also checks
             // that stopping a stopped board returns 0.
             int s;
             return qdx_device_stop_acquisition(h.device, &s);
         }},
        {QDX_SIM_OP_TEMPERATURE, QDX_ERROR_TEMPERATURE_NOT_SUPPORTED,
         [](Handles& h)
         {
             // Three rows make this same call with different codes, which shows that the injected
             // code comes through unchanged and is not mapped to one general failure.
             float t;
             return qdx_device_get_temperature(h.device, &t);
         }},
        {QDX_SIM_OP_TEMPERATURE, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             float t;
             return qdx_device_get_temperature(h.device, &t);
         }},
        {QDX_SIM_OP_TEMPERATURE, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h)
         {
             float t;
             return qdx_device_get_temperature(h.device, &t);
         }},
        {QDX_SIM_OP_TX_POWER, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             float p;
             return qdx_device_get_tx_power(h.device, 0, &p);
         }},
        {QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles&)
         {
             // No device handle is involved, so the injection has to work for a call that belongs
             // to no particular board.
             qdx_Device_Config_t c;
             return qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4310,
                                                              QDX_APPLICATION_PRESENCE_SENSING, &c);
         }},
        {QDX_SIM_OP_PRESENCE_SENSING_DEFAULT_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles&)
         {
             // A second function reports under the same operation as the row above, so each of
             // them gets a row.
             qdx_PresenceSensing_Config_t c;
             return qdx_device_get_presence_sensing_default_config(QDX_DEVICE_TYPE_ZR4310, nullptr, &c);
         }},
        {QDX_SIM_OP_SEGMENTATION_DEFAULT_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles&)
         {
             qdx_Device_Config_t c;
             return qdx_device_get_default_application_config(QDX_DEVICE_TYPE_ZR4310,
                                                              QDX_APPLICATION_SEGMENTATION, &c);
         }},
        {QDX_SIM_OP_CW_CREATE, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             // This is a second controller on the same device, next to the one in the handles. It
             // starts as null so that a failed creation leaves a defined value for the destroy
             // call.
             qdx_CW_Controller_t* c = nullptr;
             const uint32_t code = qdx_cw_create(h.device, &c);
             qdx_cw_destroy(c);
             return code;
         }},
        {QDX_SIM_OP_CW_DESTROY, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_CW_Controller_t* c = nullptr;
             // The creation is expected to work, because the failure is injected into the destroy
             // call alone.
             qdx_cw_create(h.device, &c);
             return qdx_cw_destroy(c);
         }},
        {QDX_SIM_OP_CW_SET_RF_FREQUENCY, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_set_rf_frequency(h.cw, 60500000000ull); }},
        {QDX_SIM_OP_CW_GET_RF_FREQUENCY, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             uint64_t v;
             return qdx_cw_get_rf_frequency(h.cw, &v);
         }},
        {QDX_SIM_OP_CW_SET_DAC, QDX_ERROR_DOMAIN, [](Handles& h) { return qdx_cw_set_dac(h.cw, 10); }},
        {QDX_SIM_OP_CW_GET_DAC, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             uint32_t v;
             return qdx_cw_get_dac(h.cw, &v);
         }},
        {QDX_SIM_OP_CW_SET_TX_ANTENNA, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_set_tx_antenna(h.cw, 0, 1); }},
        {QDX_SIM_OP_CW_GET_TX_ANTENNA, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             int v;
             return qdx_cw_get_tx_antenna(h.cw, 0, &v);
         }},
        {QDX_SIM_OP_CW_SET_TEST_SIGNAL, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_Test_Signal_Generator_t t{1, 1000.0f};
             return qdx_cw_set_test_signal(h.cw, &t);
         }},
        {QDX_SIM_OP_CW_GET_TEST_SIGNAL, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_Test_Signal_Generator_t t;
             return qdx_cw_get_test_signal(h.cw, &t);
         }},
        {QDX_SIM_OP_CW_SET_RX_ANTENNA, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_set_rx_antenna(h.cw, 0, 1); }},
        {QDX_SIM_OP_CW_GET_RX_ANTENNA, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             int v;
             return qdx_cw_get_rx_antenna(h.cw, 0, &v);
         }},
        {QDX_SIM_OP_CW_SET_NUM_SAMPLES, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_set_num_samples(h.cw, 256); }},
        {QDX_SIM_OP_CW_GET_NUM_SAMPLES, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             uint32_t v;
             return qdx_cw_get_num_samples(h.cw, &v);
         }},
        {QDX_SIM_OP_CW_SET_ADC_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_ADC_Config_t a{1000000, 0, 0, 0, 0};
             return qdx_cw_set_adc_config(h.cw, &a);
         }},
        {QDX_SIM_OP_CW_GET_ADC_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_ADC_Config_t a;
             return qdx_cw_get_adc_config(h.cw, &a);
         }},
        {QDX_SIM_OP_CW_SET_BASEBAND_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_Baseband_Config_t b{0, 0, 0, 0};
             return qdx_cw_set_baseband_config(h.cw, &b);
         }},
        {QDX_SIM_OP_CW_GET_BASEBAND_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_Device_Baseband_Config_t b;
             return qdx_cw_get_baseband_config(h.cw, &b);
         }},
        {QDX_SIM_OP_CW_DEFAULT_CONFIG, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             qdx_CW_Default_Config_t d;
             return qdx_cw_get_default_config(h.cw, &d);
         }},
        {QDX_SIM_OP_CW_SAMPLING_RATE_LIMITS, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             // The configuration is only an input to the limits query, and the two limits that
             // come back are not checked.
             qdx_Device_ADC_Config_t a{1000000, 0, 0, 0, 0};
             float lo, hi;
             return qdx_cw_get_sampling_rate_limits(h.cw, &a, &lo, &hi);
         }},
        {QDX_SIM_OP_CW_CAPTURE_FRAME, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h) { return qdx_cw_capture_frame(h.cw, h.cwFrame.get()); }},
        {QDX_SIM_OP_CW_CAPTURE_FRAME, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_capture_frame(h.cw, h.cwFrame.get()); }},
        {QDX_SIM_OP_CW_IS_EMISSION_ACTIVE, QDX_ERROR_DOMAIN,
         [](Handles& h)
         {
             int a;
             return qdx_cw_is_emission_active(h.cw, &a);
         }},
        {QDX_SIM_OP_CW_START_EMISSION, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_start_emission(h.cw); }},
        {QDX_SIM_OP_CW_STOP_EMISSION, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_cw_stop_emission(h.cw); }},
        {QDX_SIM_OP_CW_TEMPERATURE, QDX_ERROR_TEMPERATURE_NOT_SUPPORTED,
         [](Handles& h)
         {
             float t;
             return qdx_cw_get_temperature(h.cw, &t);
         }},
        {QDX_SIM_OP_CW_TEMPERATURE, QDX_ERROR_CW_TEMPERATURE_NOT_SUPPORTED,
         [](Handles& h)
         {
             // The same call is also tried with the general code for an unsupported temperature,
             // so the two codes have to stay distinct.
             float t;
             return qdx_cw_get_temperature(h.cw, &t);
         }},
        {QDX_SIM_OP_CW_TEMPERATURE, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h)
         {
             float t;
             return qdx_cw_get_temperature(h.cw, &t);
         }},
        {QDX_SIM_OP_CW_TX_POWER, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h)
         {
             float p;
             return qdx_cw_get_tx_power(h.cw, 0, &p);
         }},
        {QDX_SIM_OP_VELUME_OPEN, QDX_ERROR_DEVICE_NOT_FOUND,
         [](Handles& h)
         {
             qdx_velume_close(h.doppler);
             // Clearing the handle first makes a failed open visible as null, which triggers the
             // second attempt.
             h.doppler = nullptr;
             const uint32_t code = qdx_velume_open(&h.doppler);
             if (!h.doppler)
             {
                 qdx_velume_open(&h.doppler);
             }
             // The new handle gets the saved configuration again, so the frame created in SetUp()
             // still has the right number of samples for the fetch rows.
             qdx_velume_set_config(h.doppler, &h.dopplerConfig);
             return code;
         }},
        {QDX_SIM_OP_VELUME_CLOSE, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             // The code of the close is saved before the device is opened and configured again for
             // the later rows.
             const uint32_t code = qdx_velume_close(h.doppler);
             h.doppler = nullptr;
             qdx_velume_open(&h.doppler);
             qdx_velume_set_config(h.doppler, &h.dopplerConfig);
             return code;
         }},
        {QDX_SIM_OP_VELUME_STOP_ACQUISITION, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h) { return qdx_velume_stop_acquisition(h.doppler); }},
        {QDX_SIM_OP_VELUME_DEVICE_INFO, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Device_Info_t i;
             return qdx_velume_get_info(h.doppler, &i);
         }},
        {QDX_SIM_OP_VELUME_NEXT_FRAME, QDX_ERROR_FIFO_OVERFLOW,
         [](Handles& h) { return qdx_velume_next_frame(h.doppler, h.dopplerFrame); }},
        {QDX_SIM_OP_VELUME_NEXT_FRAME, QDX_ERROR_COMMUNICATION_LOST,
         [](Handles& h) { return qdx_velume_next_frame(h.doppler, h.dopplerFrame); }},
        {QDX_SIM_OP_VELUME_NEXT_FRAME, QDX_ERROR_DOMAIN,
         [](Handles& h) { return qdx_velume_next_frame(h.doppler, h.dopplerFrame); }},
        {QDX_SIM_OP_VELUME_SET_CONFIG, QDX_ERROR_INVALID_CONFIG,
         [](Handles& h) { return qdx_velume_set_config(h.doppler, &h.dopplerConfig); }},
        {QDX_SIM_OP_VELUME_GET_CONFIG, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Velume_Config_t c;
             return qdx_velume_get_config(h.doppler, &c);
         }},
        {QDX_SIM_OP_VELUME_DEFAULT_CONFIG, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Velume_Config_t c;
             return qdx_velume_get_default_config(h.doppler, &c);
         }},
        {QDX_SIM_OP_VELUME_LIMITS, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             qdx_Velume_Limits_t l;
             // The flag is a second output beside the limits; here only the code counts. The test
             // for empty results looks at the flag itself.
             int ok;
             return qdx_velume_get_limits(h.doppler, &h.dopplerConfig, &l, &ok);
         }},
        {QDX_SIM_OP_VELUME_TEMPERATURE, QDX_ERROR_COMMUNICATION,
         [](Handles& h)
         {
             float t;
             return qdx_velume_get_temperature(h.doppler, &t);
         }},
    };
}

TEST_F(InjectionTest, EveryOperationReturnsItsInjectedCodeOnce)
{
    const auto table = cases();
    // One flag per operation, set when a row for it has run.
    bool seen[QDX_SIM_OP_COUNT] = {};
    for (const OpCase& c : table)
    {
        seen[c.op] = true;
        // Without this first call a row that is broken for its own reasons could look like a
        // working injection. It is an assertion that ends the test, since later rows depend on the
        // handles this one leaves behind.
        ASSERT_EQ(0u, c.call(h)) << "op " << c.op << " fails without injection";
        // A null board identifier applies the failure to every board, and the count of 1 lets it
        // hit once.
        qdx_sim_inject_error(c.op, nullptr, c.code, 1);
        EXPECT_EQ(c.code, c.call(h)) << "op " << c.op;
        // The third call shows that the failure was used up and that the row restored its handles.
        EXPECT_EQ(0u, c.call(h)) << "op " << c.op << " after its one failure";
        // Some rows read their result from the error state, so nothing an earlier row left there
        // may reach them.
        qdx_error_get_and_clear();
    }
    // Adding an operation without giving it a row makes this loop fail, which keeps the table
    // complete.
    for (int op = 0; op < QDX_SIM_OP_COUNT; ++op)
    {
        EXPECT_TRUE(seen[op]) << "op " << op << " has no case";
    }
}

TEST_F(InjectionTest, UntilClearedAndPerBoard)
{
    auto other = open(QDX_SHIELD_TYPE_ZR4330);
    const std::string uuid = uuidOf(QDX_SHIELD_TYPE_ZR4310);
    // A count of 0 keeps the failure in place until it is cleared. Naming the board limits it to
    // that one.
    qdx_sim_inject_error(QDX_SIM_OP_TEMPERATURE, uuid.c_str(), QDX_ERROR_COMMUNICATION_LOST, 0);
    float t = 0.0f;
    // Repeating the pair of calls shows that the failure does not wear off and that the other
    // board stays unaffected.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_device_get_temperature(h.device, &t));
        EXPECT_EQ(0u, qdx_device_get_temperature(other.get(), &t));
    }
    qdx_sim_inject_error(QDX_SIM_OP_TEMPERATURE, nullptr, QDX_ERROR_TEMPERATURE_NOT_SUPPORTED, 2);
    // The board's own injection wins over the one for every board.
    EXPECT_EQ(QDX_ERROR_COMMUNICATION_LOST, qdx_device_get_temperature(h.device, &t));
    // The other board has no injection of its own, so the general one applies to it.
    EXPECT_EQ(QDX_ERROR_TEMPERATURE_NOT_SUPPORTED, qdx_device_get_temperature(other.get(), &t));
    // Clearing takes no board identifier. It removes the board's own unlimited failure as well as
    // whatever is left of the general one, so both boards answer again.
    qdx_sim_clear_error(QDX_SIM_OP_TEMPERATURE);
    EXPECT_EQ(0u, qdx_device_get_temperature(h.device, &t));
    EXPECT_EQ(0u, qdx_device_get_temperature(other.get(), &t));
}

TEST_F(InjectionTest, EmptyResults)
{
    // The special value is passed in place of an error code: the call then returns 0 but hands
    // back nothing.
    qdx_sim_inject_error(QDX_SIM_OP_DEVICE_OPEN, nullptr, QDX_SIM_EMPTY_RESULT, 1);
    // The pointer starts as a non-null placeholder that is never followed. Finding null afterwards
    // proves that the call wrote the output and did not just leave it alone.
    qdx_Device_t* device = reinterpret_cast<qdx_Device_t*>(&h);
    EXPECT_EQ(0u, qdx_device_open(uuidOf(QDX_SHIELD_TYPE_ZR4311P).c_str(), &device));
    EXPECT_EQ(nullptr, device);
    qdx_sim_inject_error(QDX_SIM_OP_STOP_ACQUISITION, nullptr, QDX_SIM_EMPTY_RESULT, 1);
    // Starts at 1 for the same reason: the board was configured and would normally report a stop,
    // so a 0 has to come from the empty result.
    int stopped = 1;
    EXPECT_EQ(0u, qdx_device_stop_acquisition(h.device, &stopped));
    EXPECT_EQ(0, stopped);
    qdx_sim_inject_error(QDX_SIM_OP_VELUME_LIMITS, nullptr, QDX_SIM_EMPTY_RESULT, 1);
    qdx_Velume_Limits_t limits{};
    // Starts at 1 so that the 0 checked below must have been written by the call.
    int ok = 1;
    EXPECT_EQ(0u, qdx_velume_get_limits(h.doppler, &h.dopplerConfig, &limits, &ok));
    EXPECT_EQ(0, ok);
    qdx_sim_inject_error(QDX_SIM_OP_CW_CREATE, nullptr, QDX_SIM_EMPTY_RESULT, 1);
    qdx_CW_Controller_t* cw = nullptr;
    // Callers therefore can't rely on the code alone; a creation that reports success may still
    // give them no controller.
    EXPECT_EQ(0u, qdx_cw_create(h.device, &cw));
    EXPECT_EQ(nullptr, cw);
}

TEST_F(InjectionTest, ListDelayHoldsTheListCall)
{
    // The delay is in real time. The simulated clock runs fifty times faster here, so 40 ms of
    // simulated time would pass in 0.8 ms and fail the check below.
    qdx_sim_set_list_delay_ms(40);
    const auto start = std::chrono::steady_clock::now();
    qdx_Device_List_t* list = nullptr;
    ASSERT_EQ(0u, qdx_device_list_create(&list));
    qdx_device_list_destroy(list);
    // Only a lower bound is checked, since the call may take longer on a busy machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

} // namespace
