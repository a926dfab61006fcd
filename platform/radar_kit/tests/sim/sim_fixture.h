// Shared set-up of the simulated-board tests: a fresh world per test and
// small helpers to open boards and make frames.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdx/device.h"
#include "qdx/device_fmcw.h"
#include "qdx/frame.h"
#include "qdx/sim.h"

namespace simtest
{

// Resets the simulator around each test and wraps the C handles in owning pointers. The helpers
// form a chain: open finds a board through uuidOf, configure turns metrics into a device
// configuration and applies it, and frameFor sizes a frame from what configure returned. Frame and
// device must use the same configuration, or their shapes differ.
struct FrameDeleter
{
    void operator()(qdx_Frame_R_t* f) const { qdx_frame_destroy_r(f); }
};
using FramePtr = std::unique_ptr<qdx_Frame_R_t, FrameDeleter>;

// unique_ptr calls its deleter only for a non-null pointer, so an open that yields no device
// closes nothing.
struct DeviceCloser
{
    void operator()(qdx_Device_t* d) const { qdx_device_close(d); }
};
using DevicePtr = std::unique_ptr<qdx_Device_t, DeviceCloser>;

inline uint32_t bits(uint32_t mask)
{
    uint32_t n = 0;
    // Each pass clears the lowest set bit: 0x5 becomes 0x4, then 0, which counts 2.
    for (; mask; mask &= mask - 1)
    {
        ++n;
    }
    return n;
}

// Frame sized for a device configuration.
inline FramePtr frameFor(const qdx_Device_Config_t& c)
{
    return FramePtr(qdx_frame_create_r(static_cast<uint8_t>(bits(c.rx_mask) * bits(c.tx_mask)),
                                       c.num_chirps_per_frame, c.num_samples_per_chirp));
}

class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        // An error recorded by an earlier test could otherwise still be read in this one.
        qdx_error_get_and_clear();
    }
    void TearDown() override
    {
        // Removed before the reset, so that the reset cannot call back into a test that has ended.
        qdx_sim_set_change_callback(nullptr, nullptr);
        qdx_sim_reset();
    }

    // uuid of the first attached board of a shield type.
    static std::string uuidOf(uint32_t shieldType)
    {
        qdx_Device_List_t* list = nullptr;
        EXPECT_EQ(0u, qdx_device_list_create(&list));
        uint32_t n = 0;
        EXPECT_EQ(0u, qdx_device_list_size(list, &n));
        std::string uuid;
        for (uint32_t i = 0; i < n && uuid.empty(); ++i)
        {
            qdx_Device_List_Entry_t e{};
            EXPECT_EQ(0u, qdx_device_list_entry(list, i, &e));
            if (static_cast<uint32_t>(e.shield_type) == shieldType)
            {
                // The string takes its own copy before the list is destroyed, and being non-empty
                // it also ends the loop.
                uuid = e.uuid;
            }
        }
        EXPECT_EQ(0u, qdx_device_list_destroy(list));
        return uuid;
    }

    static DevicePtr open(uint32_t shieldType)
    {
        qdx_Device_t* device = nullptr;
        EXPECT_EQ(0u, qdx_device_open(uuidOf(shieldType).c_str(), &device));
        return DevicePtr(device);
    }

    // Configures a device with metrics; returns the applied configuration.
    static qdx_Device_Config_t configure(qdx_Device_t* device, const qdx_Metrics_t& metrics)
    {
        qdx_Device_Config_t config{};
        // EXPECT and not ASSERT, because ASSERT works only in functions that return void.
        EXPECT_EQ(0u, qdx_device_translate_metrics(device, &metrics, &config));
        EXPECT_EQ(0u, qdx_device_set_config(device, &config));
        return config;
    }

    static qdx_Metrics_t standardMetrics(uint32_t rxMask = 0x4u, float resolution = 0.3f, float frame = 0.1f)
    {
        return qdx_Metrics_t{1000000,
                             rxMask,
                             0x1u,
                             31,
                             33,
                             resolution,
                             9.600960731506348f,
                             2.450000047683716f,
                             0.07657016068696976f,
                             frame,
                             60500000768.0f};
    }

    static void loadScene(const char* json)
    {
        char error[256] = {};
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(0u, qdx_sim_scene_load_json(json, error, sizeof error)) << error;
    }
};

} // namespace simtest
