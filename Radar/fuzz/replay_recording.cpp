// Fuzz target: loading a replay, its settings file and its recording both
// from the input, then replaying what loads. Input: one byte 'b' or 't' for
// a ".raw.bin" or ".raw.txt" recording, the settings file's length as four
// bytes (big-endian), the settings file, then the recording. Checked on
// every input: a load that fails says why; a replay delivers at most the
// frames it announced, each of the header's geometry and never beyond what
// the boards make, and it ends.
#include "RecordingFuzzInput.h"
#include "RepeatedJsonKeys.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarPlayback.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackClock.h>
#include <Radar/FMCW/StandardMode/RadarReplayChecks.h>

#include <Broker.h>
#include <QdxKit.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <memory>

// Present when the program runs with LeakSanitizer, null otherwise.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Time moves to every due time at once: the replay runs without sleeping.
class InstantClock : public IRadarPlaybackClock
{
public:
    TimePoint now() override { return m_now; }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint time,
                   const std::function<bool()>& done) override
    {
        if (done())
            return true;
        if (time > m_now)
            m_now = time;
        return false;
    }

private:
    TimePoint m_now{};
};

struct Replay
{
    Replay()
        : utils(&sdk, &broker), device(&sdk, &broker, &utils),
          configuration(&device, &device, &utils, &spectrum, &time), playback(&broker, &configuration, &utils)
    {
        playback.setClock(std::make_shared<InstantClock>());
        QObject::connect(&playback, &IRadarPlayback::triggerEvent,
                         [this](RadarEventCode, const QString&, const QString&) { ++events; });
    }

    QdxKit sdk;
    Broker broker{&sdk};
    RadarConfigurationUtils utils;
    RadarDevice device;
    RangeSpectrumUserSettings spectrum;
    TimeDomainUserSettings time{0.0f, 1.0f};
    RadarConfiguration configuration;
    RadarPlayback playback;
    int events = 0;
};

bool writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using recording_fuzz::fail;
    if (size < 5 || (data[0] != 'b' && data[0] != 't'))
        return 0;
    const size_t jsonSize =
        (size_t{data[1]} << 24) | (size_t{data[2]} << 16) | (size_t{data[3]} << 8) | data[4];
    if (jsonSize > size - 5)
        return 0;
    static int argc = 1;
    static char name[] = "fuzz_replay_recording";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app)

    static const QString base = QDir::temp().filePath(QStringLiteral("replay_fuzz_%1").arg(getpid()));
    const QString recording =
        base + (data[0] == 'b' ? QStringLiteral(".raw.bin") : QStringLiteral(".raw.txt"));
    if (!writeFile(base + QStringLiteral(".json"), data + 5, jsonSize) ||
        !writeFile(recording, data + 5 + jsonSize, size - 5 - jsonSize))
        fail("the scratch files cannot be written");

    Replay replay;
    // The settings file is parsed by Qt's JSON parser, which leaks on a
    // repeated key: leak checking pauses for such loads only.
    const bool pause =
        __lsan_disable && fuzz_json::mayRepeatAKey(QByteArray::fromRawData(
                              reinterpret_cast<const char*>(data + 5), static_cast<int>(jsonSize)));
    if (pause)
        __lsan_disable();
    const bool loaded = replay.playback.load(QUrl::fromLocalFile(recording));
    if (pause)
        __lsan_enable();
    if (!loaded)
    {
        if (replay.events == 0)
            fail("a load failed without a word");
        return 0;
    }
    // A text recording is counted on the reader thread after load; one
    // without frames ends its replay there, with a word.
    for (int wait = 0; wait < 200000 && replay.playback.isOpening(); ++wait)
        QThread::usleep(50);
    if (replay.playback.isOpening())
        fail("the count of a text recording never ended");
    if (!replay.playback.isActive())
    {
        if (replay.events == 0)
            fail("a replay ended at its count without a word");
        return 0;
    }
    const int total = replay.playback.totalFramesNumber();
    if (total <= 0)
        fail("a replay of no frames loaded");
    replay.playback.resume();
    int delivered = 0;
    // Frames come from the reader thread and the pool; a call without one
    // gives them a moment. Bounded, so that a replay that never ends is found.
    for (int call = 0; call < 20000; ++call)
    {
        const std::pair<bool, SharedFrame> result =
            replay.playback.getFrame(*replay.configuration.deviceConfiguration());
        if (!result.first)
            break;
        if (!result.second)
        {
            QThread::usleep(100);
            continue;
        }
        ++delivered;
        const qdx_Frame_R_t& frame = *result.second;
        if (frame.num_rx > RadarReplayChecks::kMaxRxAntennas * RadarReplayChecks::kMaxTxAntennas)
            fail("a frame of more matrices than the boards make");
        for (uint8_t m = 0; m < frame.num_rx; ++m)
            if (frame.mat[m].rows > RadarReplayChecks::kMaxChirpsPerFrame ||
                frame.mat[m].cols > RadarReplayChecks::kMaxSamplesPerChirp)
                fail("a frame larger than the boards make");
    }
    if (delivered > total)
        fail("more frames delivered than announced");
    if (replay.playback.isActive())
        fail("a replay did not end");
    replay.playback.stop();
    return 0;
}
