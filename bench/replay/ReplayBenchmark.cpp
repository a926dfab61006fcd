// Replay figures, each against an anchor of the same run:
// - pacing: mean and 99th percentile of the time between delivered frames
//   at speeds 1, 2, 4 and 8 against the target period (steady clock, 240
//   frames each, a consumer that only takes the frames);
// - memory: the peak resident size while a long recording replays, against
//   that of a recording a tenth as long (flat when the read-ahead holds);
// - conversion of a ".raw.bin" to ".raw.txt" in MB/s of input, against a
//   bare std::to_chars loop formatting the same values into memory;
// - loading a ".raw.txt": the time load takes on the caller's (the GUI)
//   thread against the time until its frames are counted.
#include "../../Radar/tests/fmcw_playback/PlaybackTestSupport.h"
#include "../BenchMedian.h"
#include "../BenchReporter.h"

#include <Radar/FMCW/StandardMode/RadarFileParsing.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>

using namespace playback_test;

namespace
{
// Measures replay and conversion of recordings it writes itself into one temporary folder. pacing,
// memory and textLoad are plain functions that main runs first, each driving a RadarPlayback and
// printing its own figures. The conversion and its to_chars anchor then run under the benchmark
// library, and main compares their fastest times. Binary recordings come from writeLarge, and the
// settings and geometry used with them must describe the same frame shape. Failures go to the
// bench helpers with the name of the measurement, so one that fails does not stop the next.
QTemporaryDir& folder()
{
    // Created on first use and removed with its contents when the program exits normally, so files
    // left behind by an early return need no cleanup of their own.
    static QTemporaryDir dir;
    return dir;
}

// Three Rx antennas of 64 chirps x 128 samples: 96 KiB per frame.
RadarFileHeader largeHeader()
{
    // Mask 7 has three bits set, one per antenna, and the samples per frame count all three: 3 *
    // 64 * 128 = 24576. kLargeSamples repeats that product and describeLargeFrames the shape, so a
    // change here must reach both.
    RadarFileHeader h = playbackHeader();
    h.Mask_Rx_Antennas = 7;
    h.Chirps_per_Frame = 64;
    h.Samples_per_Chirp = 128;
    h.Samples_per_Frame = 3 * 64 * 128;
    return h;
}
constexpr uint64_t kLargeSamples = 3 * 64 * 128;

// Returns false at the first failed step, which can leave a partial file behind. The caller must
// then not replay it.
bool writeLarge(const QString& path, int frames)
{
    RadarBinFile writer;
    if (!writer.open(path, QIODevice::WriteOnly) || !writer.writeHeader(largeHeader()))
        return false;
    RadarFileFrame frame;
    frame.samples.resize(kLargeSamples);
    for (int f = 0; f < frames; ++f)
    {
        frame.frameNumber = f;
        for (uint64_t i = 0; i < kLargeSamples; ++i)
        {
            // Already big-endian for the writer: any bit pattern of a finite value.
            const float value = static_cast<float>((i * 7 + static_cast<uint64_t>(f)) % 4096) / 4096.0f;
            // The swap is done on an integer and copied back with memcpy, so the swapped pattern
            // is never handled as a float value, which could alter it. On a little-endian machine
            // 0.5, or 0x3F000000, is stored as 0x0000003F.
            uint32_t word = 0;
            std::memcpy(&word, &value, sizeof word);
            word = qToBigEndian(word);
            std::memcpy(&frame.samples[i], &word, sizeof word);
        }
        if (!writer.writeFrame(kLargeSamples, frame))
            return false;
    }
    return true;
}

// Reads the status file word by word until the VmRSS label and takes the number after it, which
// Linux gives in kB. Returns 0 when the file or the label is missing.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        long value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
    }
    return 0;
}

// A recording of largeHeader frames with its settings file; empty when it
// could not be written.
QUrl recording(const QString& base, int frames)
{
    // The settings file is written only if the frames were, and both share the base name. Callers
    // pass the result straight to loadRefusal, which turns the empty URL into a message.
    if (!writeLarge(folder().filePath(base + ".raw.bin"), frames) ||
        !writeSettings(folder().filePath(base + ".json"), frames, 0))
        return {};
    return QUrl::fromLocalFile(folder().filePath(base + ".raw.bin"));
}

// Loads the recording; the reason of a refusal (empty when it loaded).
std::string loadRefusal(RadarPlayback& playback, const QUrl& file)
{
    if (file.isEmpty())
        return "its recording could not be written in " + folder().path().toStdString();
    QString reason;
    // Without a receiver object the lambda runs directly in the emitting thread, so no event loop
    // is needed to collect the reason. If several errors arrive during the load, the last one
    // stays.
    const QMetaObject::Connection connection =
        QObject::connect(&playback, &RadarPlayback::triggerEvent,
                         [&reason](RadarEventCode code, const QString& message, const QString& details)
                         {
                             if (code == RadarEventCode::Error)
                                 reason = message + QStringLiteral(" (") + details + QStringLiteral(")");
                         });
    const bool loaded = playback.load(file);
    // The lambda refers to the local reason, while playback lives on after this function. Left
    // connected, a later error would write to a dead variable.
    QObject::disconnect(connection);
    if (loaded)
        return {};
    return "the replay refused its recording: " +
           (reason.isEmpty() ? std::string("no reason given") : reason.toStdString());
}

// The playback settings of largeHeader's frames, as its settings file describes them.
void describeLargeFrames(PlaybackConfiguration& configuration)
{
    configuration.setGeometry({1}, {1, 2, 3}, 64, 128);
}

// Frames per speed of the pacing (REPLAY_PACING_FRAMES, default 240).
int pacingFrames()
{
    // Text that is not a number becomes 0 through atoi and falls back to 240, as do 0, 1 and
    // negative numbers. Two frames are the least that give an interval to measure.
    const char* value = std::getenv("REPLAY_PACING_FRAMES");
    const int frames = value ? std::atoi(value) : 0;
    return frames >= 2 ? frames : 240;
}

// Replays one recording at each speed with a fresh RadarPlayback and times the gaps between the
// frames that getFrame hands over. The recorded frame period is 20 ms, and the speed is set before
// the playback is created. A speed that fails is reported and skipped, so the others are still
// measured.
void pacing()
{
    const int frames = pacingFrames();
    const QUrl file = recording("pacing", frames);
    TestBroker broker;
    PlaybackConfiguration configuration;
    describeLargeFrames(configuration);
    configuration.deviceConfiguration()->metrics()->setFrameRepetitionTimeS(0.02f);
    for (int speed : {1, 2, 4, 8})
    {
        const std::string measurement = "the pacing at speed " + std::to_string(speed);
        configuration.setSpeed(speed);
        RadarPlayback playback(&broker, &configuration, nullptr);
        const std::string refusal = loadRefusal(playback, file);
        if (!refusal.empty())
        {
            bench::fail(measurement, refusal);
            continue;
        }
        playback.resume();
        std::vector<double> gaps;
        // The zero time point means that no frame has arrived yet. The first frame only starts the
        // clock, so 240 frames give 239 gaps.
        auto last = std::chrono::steady_clock::time_point{};
        for (;;)
        {
            const std::pair<bool, SharedFrame> result =
                playback.getFrame(*configuration.deviceConfiguration());
            if (!result.first)
                break;
            // A true first with no frame means the replay goes on but had nothing to deliver this
            // time. Such calls add no gap, and the wait counts towards the next frame.
            if (!result.second)
                continue;
            const auto now = std::chrono::steady_clock::now();
            if (last != std::chrono::steady_clock::time_point{})
                gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        const double target = static_cast<double>(20 / speed);
        // One gap fewer than frames is expected. Since pacingFrames gives at least 2, passing this
        // check also means gaps is not empty, which the mean and the percentile below rely on.
        if (!bench::check(gaps.size() + 1 == static_cast<size_t>(frames), measurement,
                          "the replay delivered " + std::to_string(gaps.empty() ? 0 : gaps.size() + 1) +
                              " of its " + std::to_string(frames) + " frames"))
            continue;
        const double mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
        std::sort(gaps.begin(), gaps.end());
        // Needs the sorted order from the line above. With 239 gaps the index is 239 * 99 / 100 =
        // 236, the third largest gap.
        const double p99 = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
        std::printf("pacing at speed %d: target %.1f ms, mean %.3f ms (%.4f of target), p99 %.3f ms (%.3f of "
                    "target), %zu intervals\n",
                    speed, target, mean, mean / target, p99, p99 / target, gaps.size());
    }
}

// Peak resident size above the start of the replay, sampled per frame; -1
// when the replay did not run.
long replayPeakKiB(const QUrl& file)
{
    TestBroker broker;
    PlaybackConfiguration configuration;
    configuration.deviceConfiguration()->metrics()->setFrameRepetitionTimeS(0.0f); // as fast as it goes
    describeLargeFrames(configuration);
    RadarPlayback playback(&broker, &configuration, nullptr);
    // Taken before the load, so memory the load itself claims counts as growth.
    const long before = residentKiB();
    const std::string refusal = loadRefusal(playback, file);
    if (!refusal.empty())
    {
        bench::fail("the peak memory of a replay", refusal);
        return -1;
    }
    playback.resume();
    // Starting from the level before the load keeps the result at zero or above, which leaves -1
    // free to mean failure.
    long peak = before;
    int delivered = 0;
    for (int i = 0;; ++i)
    {
        const std::pair<bool, SharedFrame> result = playback.getFrame(*configuration.deviceConfiguration());
        if (!result.first)
            break;
        delivered += result.second ? 1 : 0;
        // Memory is read on every fourth call, counting calls that brought no frame, so that
        // parsing the status file does not dominate the loop. A peak between two readings can be
        // missed.
        if (i % 4 == 0)
            peak = std::max(peak, residentKiB());
    }
    if (delivered == 0)
    {
        bench::fail("the peak memory of a replay", "the replay delivered no frame");
        return -1;
    }
    return peak - before;
}

// Loads the same text file five times, each with a new RadarPlayback. Both times start from the
// same moment, so the counting time includes the load. Any failure ends the whole measurement,
// since medians of fewer rounds would not compare with the plain reads.
void textLoad()
{
    constexpr int kFrames = 50000;
    const QString file = folder().filePath("load.raw.txt");
    const char* const measurement = "the load of a text recording";
    if (!bench::check(writeTxt(file, kFrames) && writeSettings(folder().filePath("load.json"), 0, kFrames),
                      measurement, "its recording could not be written in " + folder().path().toStdString()))
        return;
    TestBroker broker;
    PlaybackConfiguration configuration;
    std::vector<double> loads, counts;
    for (int round = 0; round < 5; ++round)
    {
        RadarPlayback playback(&broker, &configuration, nullptr);
        const auto start = std::chrono::steady_clock::now();
        const std::string refusal = loadRefusal(playback, QUrl::fromLocalFile(file));
        if (!refusal.empty())
        {
            bench::fail(measurement, refusal);
            return;
        }
        const auto loaded = std::chrono::steady_clock::now();
        // Polling every 100 microseconds limits how finely the end of the count is seen; a sleep
        // may overshoot by a little more.
        while (playback.isOpening())
            QThread::usleep(100);
        const auto counted = std::chrono::steady_clock::now();
        // A count that refused the recording ends the replay.
        if (!bench::check(playback.isActive() && playback.totalFramesNumber() == kFrames, measurement,
                          "the count found " + std::to_string(playback.totalFramesNumber()) + " of its " +
                              std::to_string(kFrames) + " frames"))
            return;
        loads.push_back(std::chrono::duration<double, std::milli>(loaded - start).count());
        counts.push_back(std::chrono::duration<double, std::milli>(counted - start).count());
    }
    // The anchor of the count: the same file read in the count's blocks.
    std::vector<double> reads;
    // Each round opens the file anew and stops at the first empty block. The bytes are summed and
    // passed to DoNotOptimize so that the result counts as used.
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        QFile plain(file);
        if (!bench::check(plain.open(QIODevice::ReadOnly), measurement, "its recording cannot be read"))
            return;
        qint64 bytes = 0;
        for (QByteArray block; !(block = plain.read(4 * 1024 * 1024)).isEmpty();)
            bytes += block.size();
        benchmark::DoNotOptimize(bytes);
        reads.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The medians keep one slow round out of five from shifting the figures. A load of 2 ms with a
    // count after 200 ms prints a ratio of 0.010; the zero checks below avoid dividing by a time
    // of 0.
    const double load = bench::median(loads);
    const double count = bench::median(counts);
    const double read = bench::median(reads);
    std::printf(
        "text recording of %.1f MB: load on the calling thread %.3f ms, counted after %.3f ms; "
        "ratio %.3f (the count runs on the reader thread); the count against a plain read of the file "
        "(%.3f ms) %.2f\n",
        static_cast<double>(QFileInfo(file).size()) / 1e6, load, count, count > 0 ? load / count : 0.0, read,
        read > 0 ? count / read : 0.0);
    QFile::remove(file);
}

// Compares the growth for 2000 frames with that for 200; a read-ahead of bounded size should make
// the two similar.
void memory()
{
    // A first replay warms up the allocator's arenas of the pool threads.
    const QUrl shortFile = recording("short", 200);
    // The result is dropped on purpose. Without this run the short replay would carry the one-time
    // warm-up growth and the difference from the long one would look too small.
    replayPeakKiB(shortFile);
    const long shortPeak = replayPeakKiB(shortFile);
    // The recording is written before the call begins, so the starting level inside replayPeakKiB
    // is read after the writing. A failed write arrives as an empty URL and comes back as -1.
    const long longPeak = replayPeakKiB(recording("long", 2000));
    // The long file takes about 197 MB (2000 * 98308 bytes) and is not needed again, so it goes at
    // once instead of at exit.
    QFile::remove(folder().filePath("long.raw.bin"));
    if (shortPeak < 0 || longPeak < 0)
        return;
    // One frame is 98304 bytes, or 0.09375 MiB. Multiplied by 1024 below it is 96 KiB, so a
    // difference of 960 KiB prints as 10 frames' worth.
    const double frameMiB = static_cast<double>(kLargeSamples * 4) / (1024.0 * 1024.0);
    std::printf(
        "peak memory growth of a replay: %ld KiB for 2000 frames (%.0f MiB of samples) vs %ld KiB for 200 "
        "frames (%.0f MiB); difference %ld KiB, %.2f frames' worth\n",
        longPeak, 2000 * frameMiB, shortPeak, 200 * frameMiB, longPeak - shortPeak,
        static_cast<double>(longPeak - shortPeak) / (frameMiB * 1024.0));
}

// Shared by the recording main writes, the check in conversion and the values of toCharsLoop; the
// throughput comparison holds only while all of them use the same count.
constexpr int kConvertFrames = 100;

// Needs the "convert" recording that main writes before the benchmarks start. Each iteration
// converts the whole file again to the same output path, and the size main prints is that of the
// text left there at the end.
void conversion(benchmark::State& state)
{
    const QString source = folder().filePath("convert.raw.bin");
    PlaybackConfiguration configuration;
    for (auto _ : state)
    {
        RadarFileParsing parsing(&configuration, nullptr, source, folder().filePath("convert.raw.txt"),
                                 folder().filePath("convert.json"));
        // Atomic because the finished handler has no receiver object and runs in whichever thread
        // emits the signal, while this thread polls. The polling step can add about 200
        // microseconds to each iteration.
        std::atomic<bool> done{false};
        QObject::connect(&parsing, &RadarFileParsing::finished, [&done] { done = true; });
        parsing.start();
        while (!done)
            QThread::usleep(200);
        if (parsing.convertedFrames() != kConvertFrames)
        {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}

// The same values formatted as the text format writes them ("%f" and a line
// end), frame by frame into one reused buffer, without reading or writing files.
void toCharsLoop(benchmark::State& state)
{
    std::vector<float> values(kLargeSamples * kConvertFrames);
    // Gives the same values as writeLarge although i runs across frames here. A frame has 24576
    // samples, a multiple of 4096, so earlier frames add nothing to i * 7 modulo 4096, and i /
    // kLargeSamples is the frame number.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>((i * 7 + i / kLargeSamples) % 4096) / 4096.0f;
    std::string out;
    for (auto _ : state)
    {
        char text[64];
        for (size_t frame = 0; frame < kConvertFrames; ++frame)
        {
            // Clearing a string keeps its capacity in practice, so after the first frame the loop
            // measures formatting and appending rather than allocation.
            out.clear();
            for (size_t i = frame * kLargeSamples; i < (frame + 1) * kLargeSamples; ++i)
            {
                // Fixed notation with six decimals matches "%f". The values are below 1, so each
                // takes 8 characters: 7 / 4096 becomes 0.001709, far within the 64 bytes. With the
                // line end that makes 10 bytes a sample.
                const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(values[i]),
                                                  std::chars_format::fixed, 6);
                out.append(text, result.ptr);
                out.append("\r\n");
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// Wall-clock time is needed for the comparison: conversion mostly sleeps on this thread while it
// waits, so this thread's CPU time would hide the work.
BENCHMARK(toCharsLoop)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(conversion)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt needs the type registered by name before it can carry it in a queued signal between
    // threads, so this comes before the first playback.
    qRegisterMetaType<RadarEventCode>("RadarEventCode");
    pacing();
    memory();
    textLoad();

    // Must come before runBenchmarks, as conversion only reads this file. A failure is reported,
    // but the benchmarks still run.
    if (recording("convert", kConvertFrames).isEmpty())
        bench::fail("the conversion to text", "its recording could not be written");
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    // An 88-byte header and 100 frames of a 4-byte number plus 98304 bytes of samples make about
    // 9.83 MB. Both speeds use this input size, including the to_chars loop, which reads no file.
    const double megabytes = static_cast<double>(88 + kConvertFrames * (4 + 4 * kLargeSamples)) / 1e6;
    const double converted = reporter.fastest("conversion");
    const double formatted = reporter.fastest("toCharsLoop");
    const qint64 textBytes = QFileInfo(folder().filePath("convert.raw.txt")).size();
    std::printf("text file of the conversion: %lld bytes\n", static_cast<long long>(textBytes));
    // The times are in milliseconds, hence the division by 1e3. The last figure is the
    // conversion's speed as a share of the bare loop's: 100 ms for the loop and 200 ms for the
    // conversion print 0.50.
    if (reporter.have(converted, formatted, "the conversion to text against a bare to_chars loop"))
        std::printf(
            "conversion to text: %.0f MB/s of input vs %.0f MB/s for a bare to_chars loop (%.2f of it)\n",
            megabytes / (converted / 1e3), megabytes / (formatted / 1e3), formatted / converted);
    return bench::exitCode();
}
