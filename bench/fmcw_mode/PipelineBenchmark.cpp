// The standard mode's acquisition pipeline on a simulated ZR4310 in the host.
//
// Worker cost: the per-frame steps of the acquisition thread (recording off,
// segmentation on, at the board's default segmentation configuration) on
// frames fetched beforehand, as a share of the 100 ms frame period.
// End to end: frames per second through the whole pipeline with the board
// unpaced, against the same board fetched by a bare loop in the same run.
// Allocations: heap allocations per frame on the acquisition thread in
// steady state, for raw data, presence sensing and segmentation: every
// malloc, calloc, realloc, aligned allocation and operator new made by that
// thread between two frame signals (fetch, processing, hand-over, the
// signals it emits, the chart refreshes it asks for), counted by allocators
// of this program that stand in front of the C library's.
#include "../BenchMedian.h"
#include "../BenchOutcome.h"
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>
#include <Radar/FMCW/StandardMode/RadarS.h>
#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>
#include <Radar/Radar.h>

#include <AllocationCounter.h>
#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <HostHarness.h>

#include <qdx/sim.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" IModule* CreateModule();

namespace
{
RadarS* standardMode(Radar* radar)
{
    for (const auto& submodule : radar->submodules())
        if (auto* mode = dynamic_cast<RadarS*>(submodule.get()))
            return mode;
    return nullptr;
}

// Counts on the acquisition thread from the signal of one frame to the one
// of a later frame, after a warm-up that lets every buffer reach its size.
double allocationsPerFrame(HostHarness& harness, RadarDataProcessing* pipeline)
{
    constexpr int kWarmUp = 30;
    constexpr int kCounted = 60;
    std::atomic<long> counted{-1};
    QObject scope;
    const int first = pipeline->frameNumber() + kWarmUp;
    QObject::connect(
        pipeline, &IRadarDataProcessing::frameNumberChanged, &scope,
        [&counted, first](int frame)
        {
            if (frame == first)
            {
                sorvan_alloc::start_counting();
            }
            else if (frame == first + kCounted && sorvan_alloc::counting())
            {
                counted = sorvan_alloc::stop_counting();
            }
        },
        Qt::DirectConnection);
    if (!harness.waitFor([&] { return counted.load() >= 0; }, 120000))
        bench::fail("the allocations per frame", "the frames to count did not come within two minutes");
    // Stopped before the counting connection goes, so that no frame signal
    // meets it half gone.
    pipeline->stopAcquisition();
    QObject::disconnect(pipeline, nullptr, &scope, nullptr);
    return counted.load() < 0 ? -1.0 : static_cast<double>(counted.load()) / kCounted;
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
    const char* const setUp = "the pipeline";
    if (!bench::check(harness.start(), setUp, "the host did not start"))
        return bench::exitCode();
    RadarS* mode = standardMode(radar);
    harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    if (!bench::check(mode && harness.waitFor([&] { return harness.devices().size() == 1; }, 30000), setUp,
                      "the simulated board was not found") ||
        !bench::check(harness.connectDevice(harness.devices().first()), setUp, "the board did not connect"))
        return bench::exitCode();
    RadarSCoordinator* coordinator = mode->standardCoordinator();
    RadarDataProcessing* pipeline = mode->dataProcessing();
    RadarConfiguration* configuration = mode->configuration();
    configuration->guiConfiguration()->setApplication(RadarConstants::Segmentation);
    if (!bench::check(configuration->checkApplicationRequirements() && coordinator->applyGuiConfiguration(),
                      setUp, "the segmentation configuration was not applied"))
        return bench::exitCode();
    RadarDeviceConfiguration* applied = configuration->deviceConfiguration();
    const double periodMs = applied->metrics()->frameRepetitionTimeS() * 1000.0;

    // Worker cost per frame with segmentation.
    coordinator->stopAcquisition();
    std::vector<SharedFrame> frames;
    while (frames.size() < 64)
    {
        auto [ok, frame] = mode->device()->getFrame(*applied);
        if (!bench::check(ok, "the worker cost", "the board gave no frames"))
            return bench::exitCode();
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
    const double cost = bench::median(costs);
    std::printf("worker_cost_share_of_period %.4f (per frame %.3f ms of %.0f ms; goal < 0.05)\n",
                cost / periodMs, cost, periodMs);
    frames.clear();

    // Frames per second end to end against a bare fetch loop, board unpaced.
    qdx_sim_time_set_scale(1000.0);
    const int kFrames = 300;
    QElapsedTimer bare;
    bare.start();
    for (int n = 0; n < kFrames;)
    {
        auto [ok, frame] = mode->device()->getFrame(*applied);
        if (!bench::check(ok, "the bare fetch", "the board gave no frames"))
            return bench::exitCode();
        n += frame ? 1 : 0;
    }
    const double bareFps = kFrames * 1000.0 / static_cast<double>(std::max<qint64>(1, bare.elapsed()));
    coordinator->startAcquisition();
    QElapsedTimer full;
    full.start();
    if (bench::check(harness.waitFor([&] { return pipeline->frameNumber() >= kFrames; }, 120000),
                     "the frames per second end to end",
                     "the pipeline did not reach its frames within two minutes"))
    {
        const double fullFps =
            pipeline->frameNumber() * 1000.0 / static_cast<double>(std::max<qint64>(1, full.elapsed()));
        std::printf("end_to_end_fps %.1f, bare_fetch_fps %.1f, ratio %.3f\n", fullFps, bareFps,
                    fullFps / bareFps);
    }
    coordinator->stopAcquisition();

    // Allocations per frame on the acquisition thread in steady state, with
    // the charts refreshed as the view runs them: at the host's default
    // interval of 100 ms, frames every 25 ms (four times the board's pace,
    // to keep the run short; a refresh per four frames).
    harness.host().configuration()->userSettings()->setMinimumRefreshInterval(100);
    qdx_sim_time_set_scale(4.0);
    struct Application
    {
        const char* name;
        RadarConstants::Application application;
    };
    const Application applications[] = {{"raw_data", RadarConstants::None},
                                        {"presence", RadarConstants::PresenceSensing},
                                        {"segmentation", RadarConstants::Segmentation}};
    for (const Application& a : applications)
    {
        configuration->guiConfiguration()->setApplication(a.application);
        if (!bench::check(
                configuration->checkApplicationRequirements() && coordinator->applyGuiConfiguration(),
                std::string("the allocations per frame for ") + a.name, "its configuration was not applied"))
            continue;
        if (!coordinator->isAcquisitionActive())
            coordinator->startAcquisition();
        const double perFrame = allocationsPerFrame(harness, pipeline);
        coordinator->stopAcquisition();
        if (perFrame < 0)
            continue;
        std::printf("allocations_per_frame_%s %.2f (acquisition thread, %s; goal 0)\n", a.name, perFrame,
                    sorvan_alloc::counts_c_allocators() ? "all allocators" : "operator new only");
    }

    harness.stop();
    qdx_sim_reset();
    return bench::exitCode();
}
