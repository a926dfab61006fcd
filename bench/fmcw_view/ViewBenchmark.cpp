// GUI-thread costs of the standard mode's view.
//
// Refresh: a whole chart refresh of the standard mode on a simulated ZR4310
// (the pipeline's refresh: time-domain data, range spectra, range-Doppler
// map; then one repaint of the range-Doppler view by its PixmapImage: the
// image resampled and blurred, painted into the item's texture), at the
// board's default map (128 range bins x 256 Doppler bins) and at 512 x 1024
// (both FFT sizes 1024), in an item of a large window (900 x 700) and of the
// window as it opens (490 x 540), and for the default map also on screens
// of 2560 x 1400 and 3840 x 2160, against a plain fill of the item's pixels
// in the same run; beside, the texture's smooth scaled draw over the item
// that the scene graph makes, against such a draw of a fixed image. The
// image alone is also timed as a kernel, blur included, and the blur by
// itself.
//
// Slider: the edits a dragged slider makes (a metric, then recalcConfig,
// which asks the board), on the GUI thread of the host with the standard
// mode running on a simulated ZR4310, paced as a board and in fast mode; the
// longest single edit with the acquisition running against the longest
// without.
#include "../BenchMedian.h"
#include "../BenchReporter.h"
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/PixmapImage.h>
#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>
#include <Radar/FMCW/StandardMode/RadarImageBlur.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>
#include <Radar/FMCW/StandardMode/RadarS.h>
#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>
#include <Radar/Radar.h>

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
#include <string>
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

// The view's blur: radius 8 display pixels, for a map shown kItem large.
constexpr int kBlurRadius = 8;

void RangeDopplerImage(benchmark::State& state)
{
    const auto rows = static_cast<uint32_t>(state.range(0));
    const auto columns = static_cast<uint32_t>(state.range(1));
    RadarRangeDopplerChartData data;
    data.configure(static_cast<int>(columns), static_cast<int>(rows), 90);
    data.setBlur(kBlurRadius, QSize(kItemWidth, kItemHeight));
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
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, kItemWidth, kItemHeight), pixmap);
        benchmark::DoNotOptimize(item.constBits());
    }
}

void RangeDopplerBlur(benchmark::State& state)
{
    // Made at the item's size divided by the chart data's scale, whatever
    // the map's size.
    const int scale = RadarRangeDopplerChartData::kBlurScale;
    const auto rows = static_cast<int>(state.range(0)) / scale;
    const auto columns = static_cast<int>(state.range(1)) / scale;
    RadarImageBlur blur;
    const float deviation = (kBlurRadius + 1) / 3.3333f / static_cast<float>(scale);
    const int radius = (kBlurRadius + scale - 1) / scale;
    blur.configure(deviation, radius, deviation, radius);
    std::vector<uint8_t> pixels(static_cast<size_t>(rows) * static_cast<size_t>(columns) * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state)
    {
        blur.apply(pixels.data(), columns, rows);
        benchmark::DoNotOptimize(pixels.data());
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
BENCHMARK(RangeDopplerImage)->Args({128, 256})->Args({512, 1024})->Unit(benchmark::kMicrosecond);
BENCHMARK(RangeDopplerBlur)->Args({kItemHeight, kItemWidth})->Args({540, 490})->Unit(benchmark::kMicrosecond);

// The standard mode in the host with a simulated ZR4310 connected and
// acquiring; ready() false when any step failed.
struct ModeOnBoard
{
    explicit ModeOnBoard(double timeScale)
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        qdx_sim_time_set_scale(timeScale);
        HostOptions options;
        options.showWindow = false;
        harness = std::make_unique<HostHarness>(options);
        auto* radar = static_cast<Radar*>(CreateModule());
        harness->addModule(radar);
        if (!harness->start())
            return;
        for (const auto& submodule : radar->submodules())
            if (auto* standard = dynamic_cast<RadarS*>(submodule.get()))
                mode = standard;
        harness->plugBoard(QDX_SHIELD_TYPE_ZR4310);
        acquiring = mode && harness->waitFor([&] { return !harness->devices().isEmpty(); }, 30000) &&
                    harness->connectDevice(harness->devices().first()) &&
                    harness->waitFor([&] { return mode->dataProcessing()->frameNumber() > 5; }, 60000);
    }
    ~ModeOnBoard()
    {
        harness->stop();
        qdx_sim_reset();
    }
    ModeOnBoard(const ModeOnBoard&) = delete;
    ModeOnBoard& operator=(const ModeOnBoard&) = delete;

    std::unique_ptr<HostHarness> harness;
    RadarS* mode = nullptr;
    bool acquiring = false;
};

struct Refresh
{
    double totalMs = 0;
    double chartsMs = 0;
    double imageMs = 0;
    QSize texture;
    // The texture drawn smoothly scaled over the item, as the scene graph
    // draws it (on the GPU with a hardware scene graph); 0 when the texture
    // is of the item's size.
    double sceneDrawMs = 0;
};

// Median times of whole refreshes of the latest frame, as the GUI thread
// makes them: the pipeline's refresh, then the view's repaint into its
// texture, in item coordinates as the painted item paints.
Refresh wholeRefresh(RadarDataProcessing* pipeline, const QSize& itemSize, int refreshes)
{
    PixmapImage view;
    view.setSize(itemSize);
    view.setBlurRadius(kBlurRadius);
    view.setData(pipeline->getRangeDopplerChartData());
    const QSize texture = view.textureSize().isValid() ? view.textureSize() : itemSize;
    QImage target(texture, QImage::Format_ARGB32_Premultiplied);
    QImage item(itemSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> totals, charts, images, draws;
    QElapsedTimer timer;
    for (int i = 0; i < refreshes; ++i)
    {
        timer.start();
        pipeline->onUpdateChartsData();
        const qint64 chartsNs = timer.nsecsElapsed();
        QPainter painter(&target);
        painter.scale(static_cast<double>(texture.width()) / itemSize.width(),
                      static_cast<double>(texture.height()) / itemSize.height());
        view.paint(&painter);
        painter.end();
        const qint64 totalNs = timer.nsecsElapsed();
        totals.push_back(static_cast<double>(totalNs) / 1e6);
        charts.push_back(static_cast<double>(chartsNs) / 1e6);
        images.push_back(static_cast<double>(totalNs - chartsNs) / 1e6);
        if (texture != itemSize)
        {
            timer.start();
            QPainter scene(&item);
            scene.setRenderHint(QPainter::SmoothPixmapTransform);
            scene.drawImage(QRect(QPoint(0, 0), itemSize), target);
            scene.end();
            draws.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    return {bench::median(totals), bench::median(charts), bench::median(images), texture,
            bench::median(draws)};
}

// The goal of a whole refresh in an item of a large screen.
constexpr double kLargeItemGoalMs = 8.0;

// A smooth scaled draw of a pixmap of the 900 x 700 item's blur image into
// the item: the cost of the pixels the final draw of the view fills.
double scaledDrawMs(const QSize& itemSize, int rounds)
{
    QImage source(kItemWidth / 2, kItemHeight / 2, QImage::Format_RGB888);
    source.fill(Qt::darkRed);
    const QPixmap pixmap = QPixmap::fromImage(source);
    QImage item(itemSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i)
    {
        timer.start();
        QPainter painter(&item);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, 0), itemSize), pixmap);
        painter.end();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

double anchorFillMs(const QSize& itemSize, int rounds)
{
    QImage item(itemSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i)
    {
        timer.start();
        item.fill(static_cast<uint>(i));
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

void refreshAtMapSizes()
{
    ModeOnBoard board(10.0);
    if (!board.acquiring)
    {
        bench::fail("the whole refresh", "the simulated board did not acquire");
        return;
    }
    RadarDataProcessing* pipeline = board.mode->dataProcessing();
    RadarConfiguration* configuration = board.mode->configuration();
    board.mode->standardCoordinator()->stopAcquisition();
    RangeDopplerUserSettings* rangeDoppler = configuration->userSettings()->rangeDoppler();
    struct Size
    {
        const char* name;
        uint32_t rangeFft; // 0: the board's default
        uint32_t dopplerFft;
        double goalMs;
        std::vector<QSize> largeItems; // with the goal of kLargeItemGoalMs
    };
    const Size sizes[] = {{"default", 0, 0, 5.0, {QSize(2560, 1400), QSize(3840, 2160)}},
                          {"512x1024", 1024, 1024, 16.0, {}}};
    for (const Size& size : sizes)
    {
        if (size.rangeFft)
        {
            rangeDoppler->rangeFft()->setSize(size.rangeFft);
            rangeDoppler->dopplerFft()->setSize(size.dopplerFft);
            configuration->applyRangeDopplerMapConfigurationRuntime();
        }
        // A frame of the board to refresh from.
        while (!pipeline->latestFrame() && pipeline->processNextFrame())
        {
        }
        if (!pipeline->latestFrame())
        {
            bench::fail(std::string("the whole refresh of the ") + size.name + " map",
                        "the board gave no frame");
            continue;
        }
        std::vector<QSize> items{QSize(kItemWidth, kItemHeight), QSize(490, 540)};
        items.insert(items.end(), size.largeItems.begin(), size.largeItems.end());
        Refresh reference;
        double referenceDraw = 0;
        for (const QSize& itemSize : items)
        {
            const bool large =
                std::find(size.largeItems.begin(), size.largeItems.end(), itemSize) != size.largeItems.end();
            const double goal = large ? kLargeItemGoalMs : size.goalMs;
            wholeRefresh(pipeline, itemSize, 5); // warm-up
            const Refresh refresh = wholeRefresh(pipeline, itemSize, 40);
            const double anchor = anchorFillMs(itemSize, 40);
            const double draw = scaledDrawMs(itemSize, 40);
            const auto* map = static_cast<RadarRangeDopplerChartData*>(pipeline->getRangeDopplerChartData());
            std::printf("whole_refresh_%s map %ux%u item %dx%d: %.3f ms (charts %.3f ms, image with blur "
                        "%.3f ms into a "
                        "%dx%d texture); share of the %.0f ms goal %.2f; ratio to a fill of the item %.1f; "
                        "the texture's "
                        "scaled draw over the item by the scene graph %.3f ms\n",
                        size.name, map->height(), map->width(), itemSize.width(), itemSize.height(),
                        refresh.totalMs, refresh.chartsMs, refresh.imageMs, refresh.texture.width(),
                        refresh.texture.height(), goal, refresh.totalMs / goal,
                        anchor > 0 ? refresh.totalMs / anchor : 0.0, refresh.sceneDrawMs);
            if (itemSize == QSize(kItemWidth, kItemHeight))
            {
                reference = refresh;
                referenceDraw = draw;
            }
            else if (large)
                std::printf(
                    "  over the %dx%d item: image +%.3f ms, scene graph's draw +%.3f ms; against +%.3f ms "
                    "of a smooth scaled draw filling the extra pixels (goal: no more than that)\n",
                    kItemWidth, kItemHeight, refresh.imageMs - reference.imageMs,
                    refresh.sceneDrawMs - reference.sceneDrawMs, draw - referenceDraw);
        }
    }
}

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
    ModeOnBoard board(timeScale);
    if (!board.acquiring)
    {
        bench::fail("the slider stall at time scale " + std::to_string(timeScale),
                    "the simulated board did not acquire");
        return;
    }
    HostHarness& harness = *board.harness;
    RadarS* mode = board.mode;
    RadarDeviceConfiguration* gui = mode->configuration()->guiConfiguration();
    constexpr int kMoves = 300;
    const int framesBefore = mode->dataProcessing()->frameNumber();
    const Stall acquiring = dragSlider(harness, gui, kMoves);
    // The temperature monitor's read, which needs the board's state.
    double longestRead = 0;
    QElapsedTimer timer;
    for (int i = 0; i < 50; ++i)
    {
        timer.start();
        mode->device()->getTemperature();
        longestRead = std::max(longestRead, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        harness.processEvents(4);
    }
    const int frames = mode->dataProcessing()->frameNumber() - framesBefore;
    harness.stopAcquisition(harness.devices().first());
    harness.processEvents(50);
    const Stall idle = dragSlider(harness, gui, kMoves);
    std::printf(
        "slider drag at time scale %g, %d edits: longest GUI-thread stall %.3f ms while acquiring "
        "(%d frames meanwhile),"
        " %.3f ms idle: ratio %.2f; mean per edit %.3f ms vs %.3f ms; longest of 50 temperature reads "
        "while acquiring %.3f ms (goal for both: under 500 ms)\n",
        timeScale, kMoves, acquiring.longestMs, frames, idle.longestMs,
        idle.longestMs > 0 ? acquiring.longestMs / idle.longestMs : 0.0, acquiring.meanMs, idle.meanMs,
        longestRead);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    refreshAtMapSizes();
    sliderStall(1.0);
    sliderStall(1000.0);
    return bench::exitCode();
}
