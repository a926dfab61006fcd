// Recording throughput: a whole recording (recorder batches, queued hand-over
// to the GUI thread, the writer thread converting every frame to big-endian
// and writing it, the final drain) against writing the same bytes
// sequentially with one write per frame, in the same run. The recording is
// a whole one, as a user makes it: its settings file is saved at the start,
// its frame count after every batch and at the end, each save synced to
// disk, a cost that depends on the disk.
#include "../BenchReporter.h"
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>
#include <vector>

#include <qdx/frame.h>

namespace
{
// Three Rx antennas of 64 chirps x 128 samples: 96 KiB per frame.
constexpr uint32_t kRx = 3;
constexpr uint32_t kChirps = 64;
constexpr uint32_t kSamples = 128;
constexpr int kFrames = 200;
constexpr qint64 kFrameBytes = 4 + 4 * qint64{kRx} * kChirps * kSamples;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A few frames as a board delivers them, reused round robin.
std::vector<SharedFrame> makeFrames()
{
    struct Storage
    {
        qdx_Frame_R_t frame{};
        qdx_Matrix_R_s matrices[kRx]{};
        std::vector<float> data;
    };
    std::vector<SharedFrame> frames;
    for (int f = 0; f < 4; ++f)
    {
        auto storage = std::make_shared<Storage>();
        storage->data.resize(size_t{kRx} * kChirps * kSamples);
        for (size_t i = 0; i < storage->data.size(); ++i)
            storage->data[i] = static_cast<float>((i + static_cast<size_t>(f)) % 4096) / 4096.0f;
        for (uint32_t m = 0; m < kRx; ++m)
            storage->matrices[m] = {storage->data.data() + size_t{m} * kChirps * kSamples, kChirps, kSamples,
                                    kSamples, 0};
        storage->frame.num_rx = kRx;
        storage->frame.mat = storage->matrices;
        frames.emplace_back(storage, &storage->frame);
    }
    return frames;
}

void plainWrite(benchmark::State& state)
{
    const QByteArray header(88, 'h');
    const QByteArray frame(static_cast<int>(kFrameBytes), 'f');
    const QString path = folder().filePath("plain.raw.bin");
    for (auto _ : state)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
        {
            state.SkipWithError("cannot open the file");
            break;
        }
        bool written = file.write(header) == header.size();
        for (int i = 0; i < kFrames; ++i)
            written = file.write(frame) == frame.size() && written;
        file.close();
        if (!written)
        {
            state.SkipWithError("cannot write the file");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (88 + kFrames * kFrameBytes));
}

void recording(benchmark::State& state)
{
    registerRadarRecordingBatchType();
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain(0.0f, 1.0f);
    RadarConfiguration configuration(nullptr, nullptr, nullptr, &rangeSpectrum, &timeDomain);
    RadarDeviceConfiguration* cfg = configuration.deviceConfiguration();
    // A known board: the manager saves the settings file only for one.
    cfg->deviceInfo()->setDeviceName(QStringLiteral("ZR4310"));
    cfg->deviceInfo()->setNumRxAntennas(3);
    cfg->deviceInfo()->setNumTxAntennas(1);
    cfg->metrics()->tx()->setFromIndexes({1});
    cfg->metrics()->rx()->setFromIndexes({1, 2, 3});
    cfg->parameters()->setNumChirpsPerFrame(kChirps);
    cfg->parameters()->setNumSamplesPerChirp(kSamples);
    const std::vector<SharedFrame> frames = makeFrames();
    const QString base = folder().filePath("recording");

    for (auto _ : state)
    {
        RadarRecorder recorder(kFrames, 32);
        RadarFileRecording file(&configuration, nullptr, base + ".raw.bin", base + ".json");
        QObject::connect(&recorder, &RadarRecorder::bufferReady, &file,
                         &RadarFileRecording::collectRadarBuffer);
        QObject::connect(&recorder, &RadarRecorder::finished, &file, &RadarFileRecording::collectingStopped);
        QEventLoop loop;
        QObject::connect(&file, &RadarFileRecording::finished, &loop, &QEventLoop::quit);
        bool failed = false;
        QObject::connect(&file, &RadarFileRecording::errorDetected, &loop, [&failed] { failed = true; });
        QObject::connect(&configuration, &RadarConfiguration::triggerEvent, &loop,
                         [&failed] { failed = true; });
        recorder.start();
        file.start();
        // The acquisition thread hands the frames on as fast as it can.
        std::thread acquisition(
            [&recorder, &frames]
            {
                for (int i = 0; i < kFrames; ++i)
                    recorder.addFrame(frames[static_cast<size_t>(i) % frames.size()], i);
            });
        loop.exec();
        acquisition.join();
        if (failed || file.writtenFrames() != static_cast<uint32_t>(kFrames))
        {
            state.SkipWithError("the recording failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (88 + kFrames * kFrameBytes));
}

} // namespace

BENCHMARK(plainWrite)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->UseRealTime();
BENCHMARK(recording)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    const double plain = reporter.fastest("plainWrite");
    const double recorded = reporter.fastest("recording");
    const double megabytes = static_cast<double>(88 + kFrames * kFrameBytes) / 1e6;
    if (reporter.have(recorded, plain, "the recording throughput against a plain write"))
        std::printf(
            "recording throughput: %.2f of a plain sequential write (%.0f MB/s vs %.0f MB/s, %d frames "
            "of %lld bytes)\n",
            plain / recorded, megabytes / (recorded / 1e3), megabytes / (plain / 1e3), kFrames,
            static_cast<long long>(kFrameBytes));
    return bench::exitCode();
}
