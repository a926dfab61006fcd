// The recording life cycle on its own, without an acquisition thread: the
// test hands the frames on as the acquisition would and turns the event loop
// where the GUI thread would.

#include "../QtPrinting.h"
#include "../fmcw_recording/FakeRadarConfiguration.h"
#include "../fmcw_recording/RecordingTestSupport.h"
#include "../support/EventLoopWait.h"
#include <Radar/Common/IRadarRecordingParts.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecordingLifeCycle.h>

#include <Core/CoreConfiguration.h>
#include <Core/RecordingUserSettings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{
// Drives a recording life cycle from a single thread: a parts factory supplies real recorder, file
// and parsing objects, and a fixture configures them to write into a temporary folder. Each test
// sets the factory's choices before starting, since the parts are made from them, then passes
// numbered frames in and stops, finishes or lets the frame count end the recording. Results are
// read from signal spies, the counters in the user settings and the files on disk. Work that ends
// through the event loop shows up only once a test waits or turns that loop, so the order of these
// calls is part of what is tested.
constexpr uint32_t kChirps = 4;
constexpr uint32_t kSamples = 8;

// Real recording objects, with the choices a test makes: the frame count of
// the recorder, a conversion and a presence log or not.
class TestParts : public IRadarRecordingParts
{
public:
    // Reads framesToRecord when called, so a test that changes it affects only recordings started
    // afterwards.
    std::unique_ptr<RadarRecorder> createRecorder(RecordingUserSettings*, RadarRecordingUserSettings*,
                                                  IRadarConfiguration*) override
    {
        return std::make_unique<RadarRecorder>(framesToRecord, 2);
    }
    std::unique_ptr<RadarFileRecording> createFileRecording(IRadarConfiguration* configuration,
                                                            RadarConfigurationUtils* utils,
                                                            QString base) override
    {
        auto recording =
            std::make_unique<RadarFileRecording>(configuration, utils, base + ".raw.bin", base + ".json");
        // The list watches without owning: the pointer is noted before ownership moves to the
        // caller, and the QPointer turns null when the recording is destroyed. That is how a test
        // sees the release.
        fileRecordings.append(recording.get());
        return recording;
    }
    std::unique_ptr<RadarFileParsing> createFileParsing(IRadarConfiguration* configuration,
                                                        RadarConfigurationUtils* utils, QString base) override
    {
        // Null stands for no conversion; the life cycle then has to finish without parsing signals
        // or a text file.
        if (!convert)
            return nullptr;
        // The binary and JSON names must match those given to the file recording, because the
        // conversion reads what that recording wrote. Only the .raw.txt file is new.
        return std::make_unique<RadarFileParsing>(configuration, utils, base + ".raw.bin", base + ".raw.txt",
                                                  base + ".json");
    }
    std::unique_ptr<RadarPresenceSensingRecorder> createPresenceSensingRecorder(IRadarConfiguration*,
                                                                                QString base) override
    {
        // Null again means the part is not wanted, so frames may carry presence results without a
        // log being written.
        if (!presence)
            return nullptr;
        return std::make_unique<RadarPresenceSensingRecorder>(base);
    }

    uint64_t framesToRecord = 0; // 0: until stopped
    bool convert = false;
    bool presence = false;
    // Each file recording made, null once the life cycle released it.
    QList<QPointer<RadarFileRecording>> fileRecordings;
};

class RecordingLifeCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerRadarRecordingBatchType();
        RadarDeviceConfiguration* cfg = m_configuration.deviceConfiguration();
        // One transmitter, one receiver, 4 chirps and 8 samples: the same shape acquire() gives
        // its frames. Change both together, or the frames no longer fit the configuration.
        m_configuration.setGeometry({1}, {1}, kChirps, kSamples);
        cfg->deviceInfo()->setDeviceName(QStringLiteral("ZR4310"));
        cfg->deviceInfo()->setNumTxAntennas(1);
        cfg->deviceInfo()->setNumRxAntennas(1);
        cfg->parameters()->setFrameRepetitionTimeS(0.1f);
        RecordingUserSettings* host = m_core.userSettings()->recording();
        host->setDefaultRecordingPath(QUrl::fromLocalFile(m_dir.path()));
        // The fixed name makes the output predictable: the tests look for take.raw.txt and
        // take.psdata in the temporary folder.
        host->setIsCustomName(true);
        host->setCustomName(QStringLiteral("take"));
    }

    // What the acquisition thread does with frame n.
    void acquire(int n, bool presenceRan = false)
    {
        // The state alternates between 0 and 1 with the frame number. The local shared pointer
        // outlives the addFrame call, which receives its address, or null when presence sensing
        // did not run.
        const RadarRecordingLifeCycle::PresenceResult result = presenceResult(n % 2);
        lifeCycle.addFrame(recording_test::makeFrame(n, 1, kChirps, kSamples), n,
                           presenceRan ? &result : nullptr);
    }
    static RadarRecordingLifeCycle::PresenceResult presenceResult(int state)
    {
        auto result = std::make_shared<qdx_PresenceSensing_Result_t>();
        result->state = static_cast<decltype(result->state)>(state);
        return result;
    }

    static void turnEventLoop()
    {
        // Several passes, because handling one event can post another. The number is fixed, so a
        // test expecting nothing to happen still ends.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool allFileRecordingsReleased() const
    {
        // An empty list also counts as released, so tests that depend on a recording having been
        // made check the list's size as well.
        for (const QPointer<RadarFileRecording>& recording : parts.fileRecordings)
            if (recording)
                return false;
        return true;
    }
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(name)); }
    int recordedFrames() { return m_configuration.userSettings()->recording()->recordedData(); }
    static int lines(const QString& file)
    {
        QFile f(file);
        // Counts CRLF line ends, so a last line without one is not counted. A file that cannot be
        // opened gives -1, which keeps it apart from an empty file's 0.
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : -1;
    }

    QTemporaryDir m_dir;
    CoreConfiguration m_core;
    FakeRadarConfiguration m_configuration;
    TestParts parts;
    // Declared after the parts, core and configuration whose addresses it takes, so it is built
    // after them and destroyed before them. The spies below need it in turn and must stay after
    // it.
    RadarRecordingLifeCycle lifeCycle{&parts, &m_core, &m_configuration, nullptr};
    QSignalSpy recordingChanges{&lifeCycle, &RadarRecordingLifeCycle::isRecordingActiveChanged};
    QSignalSpy parsingChanges{&lifeCycle, &RadarRecordingLifeCycle::isParsingActiveChanged};
    QSignalSpy events{&lifeCycle, &RadarRecordingLifeCycle::triggerEvent};
};

TEST_F(RecordingLifeCycle, AStoppedRecordingWritesEveryFrameItTookAndIsReleased)
{
    acquire(0); // before the start: not recorded
    lifeCycle.startRecording();
    ASSERT_TRUE(lifeCycle.isRecordingActive());
    lifeCycle.startRecording(); // a second start while one runs does nothing
    for (int n = 1; n <= 5; ++n)
        acquire(n);
    lifeCycle.stopRecording();
    EXPECT_FALSE(lifeCycle.isRecordingActive());
    acquire(6); // after the stop: not recorded

    // Stopping ends the active state at once, but the file may still be being written. The counter
    // is read only after the release, when frames 1 to 5 must give 5.
    ASSERT_TRUE(RadarTest::waitFor([this] { return allFileRecordingsReleased(); }));
    EXPECT_EQ(recordedFrames(), 5);
    EXPECT_EQ(parts.fileRecordings.size(), 1);
    // Exactly two changes, true then false, also show that the second start announced nothing.
    ASSERT_EQ(recordingChanges.size(), 2);
    EXPECT_TRUE(recordingChanges.at(0).at(0).toBool());
    EXPECT_FALSE(recordingChanges.at(1).at(0).toBool());
    EXPECT_EQ(events.size(), 0);
    EXPECT_FALSE(QFile::exists(path("take.raw.txt")));
    EXPECT_EQ(parsingChanges.size(), 0);
}

TEST_F(RecordingLifeCycle, ARecordingEndsByItselfAtItsCountAndOnlyItsFramesGetAPresenceLine)
{
    parts.framesToRecord = 3;
    parts.presence = true;
    lifeCycle.startRecording();
    // Six frames are offered against a count of 3, with no event loop turn in between. Frames 0 to
    // 2 are taken; 3 to 5 carry presence results too, yet must add neither a frame nor a log line.
    for (int n = 0; n < 6; ++n)
        acquire(n, true);
    // Presence sensing that did not run for a frame writes no line.
    acquire(6, false);

    ASSERT_TRUE(
        RadarTest::waitFor([this] { return !lifeCycle.isRecordingActive() && allFileRecordingsReleased(); }));
    EXPECT_EQ(recordedFrames(), 3);
    EXPECT_EQ(lines(path("take.psdata")), 3);
    EXPECT_EQ(recordingChanges.size(), 2);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RecordingLifeCycle, TheLateEndReportOfAnOlderRecordingLeavesTheNewerOneRunning)
{
    parts.framesToRecord = 2;
    lifeCycle.startRecording();
    acquire(0);
    acquire(1); // the count is reached: the end report is on its way
    lifeCycle.stopRecording();
    // No event loop turn may come between reaching the count and this start; otherwise the old
    // report would arrive before the newer recording exists and the test would prove nothing.
    lifeCycle.startRecording();
    ASSERT_TRUE(lifeCycle.isRecordingActive());

    turnEventLoop(); // the first recording's end report arrives now
    EXPECT_TRUE(lifeCycle.isRecordingActive());
    acquire(2);
    acquire(3); // the second recording reaches its own count
    ASSERT_TRUE(
        RadarTest::waitFor([this] { return !lifeCycle.isRecordingActive() && allFileRecordingsReleased(); }));
    EXPECT_EQ(parts.fileRecordings.size(), 2);
    // true, false for the first; true, false for the second.
    EXPECT_EQ(recordingChanges.size(), 4);
}

TEST_F(RecordingLifeCycle, AFinishedRecordingIsConvertedToTextAfterItsFileIsComplete)
{
    parts.convert = true;
    lifeCycle.startRecording();
    for (int n = 0; n < 3; ++n)
        acquire(n);
    lifeCycle.stopRecording();

    // Waits for the second signal rather than for isParsingActive() to be false, which already
    // holds before the conversion begins.
    ASSERT_TRUE(RadarTest::waitFor([this] { return parsingChanges.size() == 2; }));
    EXPECT_TRUE(parsingChanges.at(0).at(0).toBool());
    EXPECT_FALSE(parsingChanges.at(1).at(0).toBool());
    EXPECT_FALSE(lifeCycle.isParsingActive());
    EXPECT_GT(lines(path("take.raw.txt")), 0);
    // The parsed count equals the three frames acquired, so the conversion read a complete file.
    EXPECT_EQ(m_configuration.userSettings()->recording()->parsedData(), 3);
    EXPECT_EQ(events.size(), 0);
}

TEST_F(RecordingLifeCycle, FinishingNowWritesWhatWasTakenAndStartsNoConversion)
{
    parts.convert = true;
    lifeCycle.startRecording();
    for (int n = 0; n < 3; ++n)
        acquire(n);
    lifeCycle.finishRecordingNow();

    EXPECT_FALSE(lifeCycle.isRecordingActive());
    // Checked without waiting: all three frames have to be written by the time
    // finishRecordingNow() returns, unlike after stopRecording().
    EXPECT_EQ(recordedFrames(), 3);
    // Gives a wrongly queued conversion the chance to start, so that the absence of parsing
    // signals means something.
    turnEventLoop();
    EXPECT_EQ(parsingChanges.size(), 0);
    EXPECT_FALSE(QFile::exists(path("take.raw.txt")));
}

TEST_F(RecordingLifeCycle, ADataFileThatCannotBeWrittenStartsNothingAndSaysWhy)
{
    parts.convert = true;
    // The folder is never created, so the data file cannot be opened. Conversion stays switched on
    // to show that a failed start does not lead to one.
    m_core.userSettings()->recording()->setDefaultRecordingPath(QUrl::fromLocalFile(path("no such folder")));
    lifeCycle.startRecording();

    EXPECT_FALSE(lifeCycle.isRecordingActive());
    EXPECT_EQ(recordingChanges.size(), 0);
    // At least one event has to report the failure; the exact number is left open.
    EXPECT_GE(events.size(), 1);
    // A frame arriving after the failed start must be ignored, as it is when no recording was ever
    // started.
    acquire(0);
    turnEventLoop();
    EXPECT_EQ(parsingChanges.size(), 0);
}
} // namespace
