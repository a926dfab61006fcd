// A recording of a simulated board made by the recorder, converted to text
// by the conversion, and replayed from both files through the real
// configuration manager: the same frames come back, at the recorded pace.

#include "../support/SimulatedBoards.h"
#include "PlaybackTestSupport.h"

#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>

#include "../QtPrinting.h"

#include "qdx/sim.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace playback_test;

namespace
{
// The recorder's capacity, the acquisition loop and the expected counts of the conversion and the
// replay all use this number, so they agree by construction.
constexpr int kRecorded = 8;
constexpr const char* kBoard = "playback-zr4310";

// The recorded frames stay in memory as the reference for both replays. They exist only once
// record() has run, so a test calls it before it looks at frames or loads a file.
class PlaybackOfARecording : public ::testing::Test
{
protected:
    PlaybackOfARecording()
    {
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        registerRadarRecordingBatchType();
        // The board has to be plugged before record() connects, since connectDevice asks for the
        // same type and the same kBoard name.
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kBoard}});
        // Faster than real time, so that a loaded machine stays inside the fetch budget.
        qdx_sim_time_set_scale(10.0);
    }
    ~PlaybackOfARecording() override { qdx_sim_reset(); }

    // The recording, its text conversion and the settings file differ only in their endings. The
    // replay finds its settings through this shared stem.
    QString base() const { return dir.filePath("ZR4310_rec"); }

    // Records kRecorded frames of the board and keeps them.
    void record()
    {
        // A failed ASSERT leaves only this helper. The test has to wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or it would go on without files.
        ASSERT_TRUE(device.connectDevice(QString::fromLatin1(kBoard), QDX_SHIELD_TYPE_ZR4310));
        device.updateDeviceInfo(*config.guiConfiguration()->deviceInfo());
        ASSERT_TRUE(config.applyDefaultConfiguration());
        RadarRecorder recorder(kRecorded, 32);
        RadarFileRecording recording(&config, &utils, base() + ".raw.bin", base() + ".json");
        // Both connections are made before either side starts, so no filled buffer and no finish
        // can be missed.
        QObject::connect(&recorder, &RadarRecorder::bufferReady, &recording,
                         &RadarFileRecording::collectRadarBuffer);
        QObject::connect(&recorder, &RadarRecorder::finished, &recording,
                         &RadarFileRecording::collectingStopped);
        QSignalSpy finished(&recording, &RadarFileRecording::finished);
        recorder.start();
        recording.start();
        while (frames.size() < static_cast<size_t>(kRecorded))
        {
            // A true first with a null frame means that nothing is ready yet. The loop then asks
            // again without counting, and only real frames reach the recorder.
            const std::pair<bool, SharedFrame> frame = device.getFrame(*config.deviceConfiguration());
            ASSERT_TRUE(frame.first);
            if (frame.second)
            {
                // The size is read before the frame is appended, so the frames are numbered 0 to
                // 7.
                recorder.addFrame(frame.second, static_cast<int>(frames.size()));
                frames.push_back(frame.second);
            }
        }
        // The signal may already have come during the loop above. The count is tested first
        // because wait() only reacts to a further emission and would run into its 30 s.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
        device.disconnectDevice();

        RadarFileParsing parsing(&config, &utils, base() + ".raw.bin", base() + ".raw.txt", base() + ".json");
        QSignalSpy converted(&parsing, &RadarFileParsing::finished);
        parsing.start();
        ASSERT_TRUE(converted.count() == 1 || converted.wait(30000));
        ASSERT_EQ(parsing.convertedFrames(), static_cast<uint64_t>(kRecorded));
        QTest::qWait(50); // the conversion's count reaches the settings queued
    }

    // The largest difference between a replayed and a recorded frame; -1
    // when their shapes differ.
    static double difference(const SharedFrame& replayed, const SharedFrame& recorded)
    {
        // The count of antennas is compared before the matrices are visited, so the loop never
        // indexes past the replayed frame.
        if (!replayed || replayed->num_rx != recorded->num_rx)
            return -1.0;
        double most = 0.0;
        for (unsigned m = 0; m < recorded->num_rx; ++m)
        {
            const qdx_Matrix_R_s& a = replayed->mat[m];
            const qdx_Matrix_R_s& b = recorded->mat[m];
            if (a.rows != b.rows || a.cols != b.cols)
                return -1.0;
            // Each row begins at r * stride. The two matrices may have different strides, and any
            // padding between rows stays out of the comparison.
            for (uint32_t r = 0; r < b.rows; ++r)
                for (uint32_t c = 0; c < b.cols; ++c)
                    most = std::max(most, std::fabs(static_cast<double>(a.data[r * a.stride + c]) -
                                                    static_cast<double>(b.data[r * b.stride + c])));
        }
        return most;
    }

    // Members are built in this order and destroyed in reverse: the objects below take pointers to
    // those above them, and the folder outlives everything that writes into it.
    QTemporaryDir dir;
    QdxKit sdk;
    Broker broker{&sdk};
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{0.0f, 1.0f};
    RadarConfiguration config{&device, &device, &utils, &rangeSpectrum, &timeDomain};
    std::vector<SharedFrame> frames;
};
} // namespace

TEST_F(PlaybackOfARecording, ReplaysTheRecordedFramesFromBothFiles)
{
    ASSERT_NO_FATAL_FAILURE(record());
    // The cast drops any fraction of a millisecond. The exact comparison after the load therefore
    // also requires the configured period to be a whole number of milliseconds.
    const long long period =
        static_cast<long long>(config.deviceConfiguration()->metrics()->frameRepetitionTimeS() * 1000.0f);
    // Binary samples come back bit for bit; text ones as "%f" keeps them
    // (half the sixth decimal, plus the rounding to single precision).
    const struct
    {
        const char* ending;
        double tolerance;
    } files[] = {{".raw.bin", 0.0}, {".raw.txt", 6e-7}};
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.ending);
        // The settings used while recording are reset before each load, so that the period checked
        // below has to come from the settings file.
        config.resetConfiguration();
        RadarPlayback playback(&broker, &config, &utils);
        auto clock = std::make_shared<ManualClock>();
        playback.setClock(clock);
        RadarTest::EventLog events;
        events.watch(&playback);
        ASSERT_TRUE(playback.load(QUrl::fromLocalFile(base() + file.ending)));
        // A text recording is counted on the reader thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !playback.isOpening(); }, 30000));
        EXPECT_EQ(playback.totalFramesNumber(), kRecorded);
        EXPECT_EQ(config.deviceConfiguration()->metrics()->frameRepetitionTimeS() * 1000.0f,
                  static_cast<float>(period));
        playback.resume();
        const std::vector<SharedFrame> replayed = drain(playback, *config.deviceConfiguration());
        ASSERT_EQ(replayed.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const double d = difference(replayed[i], frames[i]);
            // A difference of -1 would pass the tolerance check, so another shape needs this check
            // of its own.
            EXPECT_GE(d, 0.0) << "frame " << i << " has another shape";
            EXPECT_LE(d, file.tolerance) << "frame " << i;
        }
        const std::vector<long long> due = clock->dueTimes();
        // The clock notes a due time per wait, and the call that finds the end may add one, hence
        // at least as many as frames.
        ASSERT_GE(due.size(), frames.size());
        for (size_t i = 1; i < due.size(); ++i)
            ASSERT_EQ(due[i] - due[i - 1], period) << i;
        EXPECT_TRUE(events.events().isEmpty());
    }
}
