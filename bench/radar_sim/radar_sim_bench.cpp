// Making one frame of the default configurations through the device API,
// with the embedded scene, reported as a share of the frame period
// ("period_share"; the budget is 0.10). The clock is driven by hand, so
// each iteration is one frame period of board time and the measured cost is
// the rendering and the API around it.
#include "../BenchReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "qdx/device.h"
#include "qdx/device_fmcw.h"
#include "qdx/frame.h"
#include "qdx/sim.h"

namespace
{

std::string firstUuid(uint32_t shieldType)
{
    qdx_Device_List_t* list = nullptr;
    qdx_device_list_create(&list);
    uint32_t n = 0;
    qdx_device_list_size(list, &n);
    std::string uuid;
    for (uint32_t i = 0; i < n && uuid.empty(); ++i)
    {
        qdx_Device_List_Entry_t e{};
        qdx_device_list_entry(list, i, &e);
        if (static_cast<uint32_t>(e.shield_type) == shieldType)
        {
            uuid = e.uuid;
        }
    }
    qdx_device_list_destroy(list);
    return uuid;
}

uint32_t bits(uint32_t mask)
{
    uint32_t n = 0;
    for (; mask; mask &= mask - 1)
    {
        ++n;
    }
    return n;
}

void frameCost(benchmark::State& state, uint32_t shieldType, uint32_t rxMask, uint32_t txMask,
               float resolution, float framePeriod)
{
    qdx_sim_reset();
    qdx_sim_scene_load_default();
    qdx_sim_time_set_manual(1);
    qdx_Device_t* device = nullptr;
    if (qdx_device_open(firstUuid(shieldType).c_str(), &device) != 0)
    {
        state.SkipWithError("cannot open the board");
        return;
    }
    const qdx_Metrics_t metrics{1000000,     rxMask,      txMask,        31, 33, resolution, 9.6f, 2.45f,
                                0.07657016f, framePeriod, 60500000768.0f};
    qdx_Device_Config_t config{};
    if (qdx_device_translate_metrics(device, &metrics, &config) != 0 ||
        qdx_device_set_config(device, &config) != 0)
    {
        state.SkipWithError("cannot configure the board");
        qdx_device_close(device);
        return;
    }
    qdx_Frame_R_t* frame = qdx_frame_create_r(static_cast<uint8_t>(bits(rxMask) * bits(txMask)),
                                              config.num_chirps_per_frame, config.num_samples_per_chirp);
    if (!frame)
    {
        state.SkipWithError("cannot make a frame");
        qdx_device_close(device);
        qdx_sim_time_set_manual(0);
        return;
    }
    std::chrono::duration<double> spent{0.0};
    for (auto _ : state)
    {
        qdx_sim_time_advance_ms(framePeriod * 1000.0);
        const auto start = std::chrono::steady_clock::now();
        const uint32_t code = qdx_device_next_frame_timeout(device, frame, 0);
        spent += std::chrono::steady_clock::now() - start;
        if (code != 0)
        {
            state.SkipWithError("no frame");
            break;
        }
        benchmark::DoNotOptimize(frame->mat[0].data[0]);
    }
    // Real time of a fetch over the frame period it stands for.
    state.counters["period_share"] =
        spent.count() /
        (static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) * framePeriod);
    state.counters["samples"] =
        static_cast<double>(frame->num_rx) * config.num_chirps_per_frame * config.num_samples_per_chirp;
    qdx_frame_destroy_r(frame);
    qdx_device_close(device);
    qdx_sim_time_set_manual(0);
}

} // namespace

// Largest embedded default: segmentation on the ZR4310, 2 Rx x 64 chirps x
// 128 samples every 0.1 s.
BENCHMARK_CAPTURE(frameCost, Seg_ZR4310, QDX_SHIELD_TYPE_ZR4310, 0x5u, 0x1u, 0.15f, 0.1f);
BENCHMARK_CAPTURE(frameCost, PS_ZR4310, QDX_SHIELD_TYPE_ZR4310, 0x4u, 0x1u, 0.15f, 0.2f);
BENCHMARK_CAPTURE(frameCost, ZR4330, QDX_SHIELD_TYPE_ZR4330, 0x4u, 0x1u, 0.3f, 0.1f);
// Beyond the defaults: every channel of the MIMO chip (8 x 64 x 128).
BENCHMARK_CAPTURE(frameCost, ZR4330_all_channels, QDX_SHIELD_TYPE_ZR4330, 0xFu, 0x3u, 0.15f, 0.1f);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    return bench::exitCode();
}
