// GUI-thread costs of the standard mode's view.
//
// Refresh: one repaint of the range-Doppler view as PixmapImage does it
// (the chart data turns the newest map into the image, which is drawn
// scaled into the item), at the default map of a ZR4310 (64 range bins x 64
// Doppler bins) and at 512 x 1024; the anchor is a plain fill of the item's
// pixels in the same run.
//
// Slider: the edits a dragged slider makes (a metric, then recalcConfig,
// which asks the board), on the GUI thread of the host with the standard
// mode running on a simulated ZR4310, paced as a board and in fast mode; the
// longest single edit with the acquisition running against the longest
// without.
#include "Radar.h"
#include "RadarConfiguration.h"
#include "RadarDataProcessing.h"
#include "RadarDeviceConfiguration.h"
#include "RadarRangeDopplerChartData.h"
#include "RadarS.h"

#include <HostHarness.h>

#include <qdx/sim.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" IModule* CreateModule();

namespace
{
// The item the map is drawn into, as a window shows it.
constexpr int kItemWidth = 900;
constexpr int kItemHeight = 700;

struct Map
{
    qdx_Matrix_R_s matrix{};
    std::vector<float> values;
};

// A map in dB below its peak, with a peak and some structure.
std::shared_ptr<const qdx_Matrix_R_s> makeMap(uint32_t rows, uint32_t columns)
{
    auto map = std::make_shared<Map>();
    map->values.resize(size_t{rows} * columns);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            map->values[size_t{r} * columns + c] = -60.0f + 20.0f * std::sin(0.1f * static_cast<float>(r)) *
                                                                std::cos(0.07f * static_cast<float>(c));
    map->values[size_t{rows / 2} * columns + columns / 3] = 0.0f;
    map->matrix = {map->values.data(), rows, columns, columns, 0};
    return std::shared_ptr<const qdx_Matrix_R_s>(map, &map->matrix);
}

void RangeDopplerRefresh(benchmark::State& state)
{
    const auto rows = static_cast<uint32_t>(state.range(0));
    const auto columns = static_cast<uint32_t>(state.range(1));
    RadarRangeDopplerChartData data;
    data.configure(static_cast<int>(columns), static_cast<int>(rows), 90);
    const auto maps =
        std::vector<std::shared_ptr<const qdx_Matrix_R_s>>{makeMap(rows, columns), makeMap(rows, columns)};
    QPixmap pixmap;
    QImage item(kItemWidth, kItemHeight, QImage::Format_ARGB32_Premultiplied);
    size_t next = 0;
    for (auto _ : state)
    {
        // A new map per refresh, as the worker hands one over per frame.
        data.update(maps[next++ % maps.size()]);
        QPainter painter(&item);
        data.updatePixmap(&pixmap);
        painter.drawPixmap(QRect(0, 0, kItemWidth, kItemHeight), pixmap);
        benchmark::DoNotOptimize(item.constBits());
    }
}

void AnchorItemFill(benchmark::State& state)
{
    QImage item(kItemWidth, kItemHeight, QImage::Format_ARGB32_Premultiplied);
    uint32_t colour = 0;
    for (auto _ : state)
    {
        item.fill(colour++);
        benchmark::DoNotOptimize(item.constBits());
    }
}

BENCHMARK(AnchorItemFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(RangeDopplerRefresh)->Args({64, 64})->Args({512, 1024})->Unit(benchmark::kMicrosecond);

// The longest and the mean GUI-thread time of edits as a dragged slider
// makes them, in milliseconds.
struct Stall
{
    double longestMs = 0;
    double meanMs = 0;
};

Stall dragSlider(HostHarness& harness, RadarDeviceConfiguration* gui, int moves)
{
    QElapsedTimer timer;
    Stall stall;
    double total = 0;
    const float low = gui->limits()->maxRangeMMin();
    const float high = gui->limits()->maxRangeMMax();
    for (int i = 0; i < moves; ++i)
    {
        const float value = low + (high - low) * static_cast<float>(i % 20) / 20.0f;
        timer.start();
        gui->metrics()->setMaxRangeM(value);
        gui->recalcConfig();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        stall.longestMs = std::max(stall.longestMs, ms);
        total += ms;
        // Mouse moves arrive a few milliseconds apart.
        harness.processEvents(4);
    }
    stall.meanMs = total / moves;
    return stall;
}

// timeScale 1 paces the frames as a board does; a large one runs the board
// in fast mode, frames as fast as its model allows.
void sliderStall(double timeScale)
{
    qdx_sim_reset();
    qdx_sim_unplug_all();
    qdx_sim_time_set_scale(timeScale);
    HostOptions options;
    options.showWindow = false;
    HostHarness harness(options);
    auto* radar = static_cast<Radar*>(CreateModule());
    harness.addModule(radar);
    if (!harness.start())
    {
        std::printf("slider stall: the host did not start\n");
        return;
    }
    RadarS* mode = nullptr;
    for (const auto& submodule : radar->submodules())
        if (auto* standard = dynamic_cast<RadarS*>(submodule.get()))
            mode = standard;
    harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    if (!mode || !harness.waitFor([&] { return !harness.devices().isEmpty(); }, 30000) ||
        !harness.connectDevice(harness.devices().first()) ||
        !harness.waitFor([&] { return mode->dataProcessing()->frameNumber() > 5; }, 60000))
    {
        std::printf("slider stall: the board did not acquire\n");
        harness.stop();
        return;
    }
    RadarDeviceConfiguration* gui = mode->configuration()->guiConfiguration();
    constexpr int kMoves = 300;
    const int framesBefore = mode->dataProcessing()->frameNumber();
    const Stall acquiring = dragSlider(harness, gui, kMoves);
    const int frames = mode->dataProcessing()->frameNumber() - framesBefore;
    harness.stopAcquisition(harness.devices().first());
    harness.processEvents(50);
    const Stall idle = dragSlider(harness, gui, kMoves);
    std::printf("slider drag at time scale %g, %d edits: longest GUI-thread stall %.3f ms while acquiring "
                "(%d frames meanwhile),"
                " %.3f ms idle: ratio %.2f; mean per edit %.3f ms vs %.3f ms\n",
                timeScale, kMoves, acquiring.longestMs, frames, idle.longestMs,
                idle.longestMs > 0 ? acquiring.longestMs / idle.longestMs : 0.0, acquiring.meanMs,
                idle.meanMs);
    harness.stop();
    qdx_sim_reset();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sliderStall(1.0);
    sliderStall(1000.0);
    return 0;
}
