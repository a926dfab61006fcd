// The standard mode's acquisition pipeline on a simulated ZR4310 in the host.
//
// Worker cost: the per-frame steps of the acquisition thread (recording off,
// segmentation on, at the board's default segmentation configuration) on
// frames fetched beforehand, as a share of the 100 ms frame period.
// End to end: frames per second through the whole pipeline with the board
// unpaced, against the same board fetched by a bare loop in the same run.
// Allocations: heap allocations per frame of the acquisition thread's task
// in steady state (fetch, hand-over, segmentation), counted on the thread
// that runs it.
#include "Radar.h"
#include "RadarConfiguration.h"
#include "RadarDataProcessing.h"
#include "RadarDevice.h"
#include "RadarDeviceConfiguration.h"
#include "RadarS.h"
#include "RadarSCoordinator.h"

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <HostHarness.h>

#include <qdx/sim.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

extern "C" IModule* CreateModule();

namespace
{
thread_local bool g_counting = false;
thread_local long g_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
RadarS* standardMode(Radar* radar)
{
    for (const auto& submodule : radar->submodules())
        if (auto* mode = dynamic_cast<RadarS*>(submodule.get()))
            return mode;
    return nullptr;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qdx_sim_reset();
    qdx_sim_unplug_all();
    qdx_sim_time_set_scale(10.0);

    HostOptions options;
    options.showWindow = false;
    HostHarness harness(options);
    auto* radar = static_cast<Radar*>(CreateModule());
    harness.addModule(radar);
    if (!harness.start())
        return 1;
    RadarS* mode = standardMode(radar);
    harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    harness.waitFor([&] { return harness.devices().size() == 1; }, 30000);
    if (!harness.connectDevice(harness.devices().first()))
        return 1;
    RadarSCoordinator* coordinator = mode->standardCoordinator();
    RadarDataProcessing* pipeline = mode->dataProcessing();
    RadarConfiguration* configuration = mode->configuration();
    configuration->guiConfiguration()->setApplication(RadarConstants::Segmentation);
    if (!configuration->checkApplicationRequirements() || !coordinator->applyGuiConfiguration())
        return 1;
    RadarDeviceConfiguration* applied = configuration->deviceConfiguration();
    const double periodMs = applied->metrics()->frameRepetitionTimeS() * 1000.0;

    // Worker cost per frame with segmentation.
    coordinator->stopAcquisition();
    std::vector<SharedFrame> frames;
    while (frames.size() < 64)
    {
        auto [ok, frame] = mode->device()->getFrame(*applied);
        if (!ok)
            return 1;
        if (frame)
            frames.push_back(frame);
    }
    std::vector<double> costs;
    for (int round = 0; round < 5; ++round)
    {
        QElapsedTimer timer;
        timer.start();
        for (size_t i = 0; i < frames.size(); ++i)
            pipeline->processFrame(frames[i], static_cast<int>(i));
        costs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(frames.size()));
    }
    const double cost = median(costs);
    std::printf("worker_cost_share_of_period %.4f (per frame %.3f ms of %.0f ms; goal < 0.05)\n", cost / periodMs,
                cost, periodMs);
    frames.clear();

    // Frames per second end to end against a bare fetch loop, board unpaced.
    qdx_sim_time_set_scale(1000.0);
    const int kFrames = 300;
    QElapsedTimer bare;
    bare.start();
    for (int n = 0; n < kFrames;)
    {
        auto [ok, frame] = mode->device()->getFrame(*applied);
        if (!ok)
            return 1;
        n += frame ? 1 : 0;
    }
    const double bareFps = kFrames * 1000.0 / static_cast<double>(std::max<qint64>(1, bare.elapsed()));
    coordinator->startAcquisition();
    QElapsedTimer full;
    full.start();
    harness.waitFor([&] { return pipeline->frameNumber() >= kFrames; }, 120000);
    const double fullFps = pipeline->frameNumber() * 1000.0 / static_cast<double>(std::max<qint64>(1, full.elapsed()));
    std::printf("end_to_end_fps %.1f, bare_fetch_fps %.1f, ratio %.3f\n", fullFps, bareFps, fullFps / bareFps);
    coordinator->stopAcquisition();

    // Allocations per frame of the acquisition task in steady state; the
    // chart refresh (GUI thread) is kept out of it.
    harness.host().configuration()->userSettings()->setMinimumRefreshInterval(0x7fffffff);
    qdx_sim_time_set_scale(10.0);
    for (int i = 0; i < 20; ++i)
        pipeline->processNextFrame();
    const int kCounted = 50;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < kCounted; ++i)
        pipeline->processNextFrame();
    g_counting = false;
    std::printf("allocations_per_frame %.2f (goal 0)\n", static_cast<double>(g_allocations) / kCounted);

    harness.stop();
    qdx_sim_reset();
    return 0;
}
