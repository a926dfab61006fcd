// Replays in the host: a recording of a simulated board, in both of its
// formats, goes back through the module's own playback and the same
// pipeline as the board's frames; the host's pause and resume; the end of
// a replay, a second replay, a board holding the mode and closing the
// module while a replay runs.

#include "StandardModeHost.h"

#include <Radar/FMCW/Common/Config/RadarRecordingUserSettings.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/IPlayback.h>
#include <Core/RecordingUserSettings.h>

#include <Host.h>
#include <PlaybackRegister.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QUrl>

using namespace StandardMode;

namespace
{
constexpr int kRecordedFrames = 12;

class Replay : public InHost
{
protected:
    void SetUp() override
    {
        InHost::SetUp();
        ASSERT_TRUE(m_recordings.isValid());
        RecordingUserSettings* recording = m_harness->host().configuration()->userSettings()->recording();
        recording->setDefaultRecordingPath(QUrl::fromLocalFile(m_recordings.path()));
        recording->setTimeLimitOnRecording(false);
        recording->setIsCustomName(true);
        recording->setCustomName(QStringLiteral("rec"));
        recording->setNumOfFrames(kRecordedFrames);
        QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged,
                         m_scope.get(), [this](bool on) { m_acquisition.push_back(on); });
        QObject::connect(pipeline(), &IRadarDataProcessing::frameNumberChanged, m_scope.get(),
                         [this](int n) { m_framesSeen = std::max(m_framesSeen, n); });
    }

    QString path(const char* suffix) const
    {
        return QDir(m_recordings.path()).filePath(QLatin1String("rec") + suffix);
    }

    // Records the board's frames in both formats and unplugs the board.
    void recordBoard()
    {
        connectBoard();
        configuration()->userSettings()->recording()->setTxtFile(true);
        bool converted = false;
        QObject::connect(pipeline(), &IRadarDataProcessing::isParsingActiveChanged, m_scope.get(),
                         [&](bool on) { converted = !on; });
        pipeline()->startRecording();
        ASSERT_TRUE(runUntil([&] { return converted; }));
        ASSERT_TRUE(QFile::exists(path(".raw.txt")));
        m_harness->disconnectDevice(m_harness->devices().first());
        ASSERT_TRUE(runUntil([&] { return !coordinator()->isConnected(); }));
    }

    // The playback the host picks for a file, as its controls do.
    IPlayback* hostPlaybackFor(const QString& file) const
    {
        return m_harness->host().playbacks()->sourceFor(file);
    }

    // Loads and resumes a replay through the host's playback.
    bool replay(const QString& file)
    {
        IPlayback* playback = hostPlaybackFor(file);
        if (!playback || !playback->load(QUrl::fromLocalFile(file)))
            return false;
        m_framesSeen = 0;
        playback->resume();
        return true;
    }

    QTemporaryDir m_recordings;
    std::vector<bool> m_acquisition;
    int m_framesSeen = 0;
};
} // namespace

TEST_F(Replay, BothFormatsOfARecordingReplayEveryFrameThroughThePipelineAndEndTheAcquisition)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    for (const char* suffix : {".raw.bin", ".raw.txt"})
    {
        SCOPED_TRACE(suffix);
        m_acquisition.clear();
        ASSERT_TRUE(replay(path(suffix)));
        EXPECT_EQ(pipeline()->dataProvider() != nullptr, true);
        ASSERT_TRUE(runUntil([&] { return !m_acquisition.empty() && !m_acquisition.back(); }));
        EXPECT_EQ(m_acquisition.front(), true);
        EXPECT_EQ(m_framesSeen, kRecordedFrames);
        EXPECT_FALSE(coordinator()->isAcquisitionActive());
        EXPECT_EQ(pipeline()->dataProvider(), nullptr);
        EXPECT_FALSE(hostPlaybackFor(path(suffix))->isActive());
    }
}

TEST_F(Replay, PauseHoldsTheFramesAndResumeGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    IPlayback* playback = hostPlaybackFor(path(".raw.bin"));
    ASSERT_NE(playback, nullptr);
    ASSERT_TRUE(playback->load(QUrl::fromLocalFile(path(".raw.bin"))));
    m_framesSeen = 0;
    // A loaded replay waits for the user: nothing flows while it is paused.
    EXPECT_TRUE(playback->isPaused());
    m_harness->waitFor([] { return false; }, 1000);
    EXPECT_EQ(m_framesSeen, 0);

    playback->resume();
    ASSERT_TRUE(runUntil([&] { return m_framesSeen >= 1; }));
    playback->pause();
    const int held = m_framesSeen;
    // A slow machine may reach the end before the pause; otherwise at most
    // the frame already taken arrives while paused.
    if (held < kRecordedFrames && coordinator()->isAcquisitionActive())
    {
        EXPECT_TRUE(playback->isPaused());
        m_harness->waitFor([] { return false; }, 1000);
        EXPECT_LE(m_framesSeen, held + 1);
        EXPECT_TRUE(coordinator()->isAcquisitionActive());
        playback->resume();
    }
    ASSERT_TRUE(runUntil([&] { return !coordinator()->isAcquisitionActive() && !m_acquisition.back(); }));
    EXPECT_EQ(m_framesSeen, kRecordedFrames);
}

TEST_F(Replay, ABoardRefusesAReplayAndASecondReplayEndsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    // The recorded board, still plugged, connected again.
    ASSERT_FALSE(m_harness->devices().isEmpty());
    ASSERT_TRUE(m_harness->connectDevice(m_harness->devices().first()));
    ASSERT_TRUE(runUntil([&] { return coordinator()->isConnected(); }));
    EXPECT_FALSE(hostPlaybackFor(path(".raw.bin"))->load(QUrl::fromLocalFile(path(".raw.bin"))));
    EXPECT_TRUE(coordinator()->isConnected());
    m_harness->disconnectDevice(m_harness->devices().first());
    ASSERT_TRUE(runUntil([&] { return !coordinator()->isConnected(); }));

    ASSERT_TRUE(replay(path(".raw.bin")));
    ASSERT_TRUE(runUntil([&] { return m_framesSeen >= 2; }));
    ASSERT_TRUE(replay(path(".raw.txt")));
    ASSERT_TRUE(runUntil([&] { return !m_acquisition.back(); }));
    // The second replay ran from its first frame to its last.
    EXPECT_EQ(m_framesSeen, kRecordedFrames);
}

TEST_F(Replay, AReplayLoadedBeforeTheLastEndWasAnnouncedRunsToItsOwnEnd)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    ASSERT_TRUE(replay(path(".raw.bin")));
    // The GUI thread is held while the first replay reaches its end, so the
    // end and its reader's end are still on their way when the next loads.
    IPlayback* playback = hostPlaybackFor(path(".raw.bin"));
    QElapsedTimer held;
    held.start();
    while (playback->isActive() && held.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_FALSE(playback->isActive());

    playback = hostPlaybackFor(path(".raw.txt"));
    ASSERT_TRUE(playback->load(QUrl::fromLocalFile(path(".raw.txt"))));
    m_framesSeen = 0;
    // Loaded and paused, its reader waits; the late ends must leave it be.
    m_harness->waitFor([] { return false; }, 500);
    EXPECT_TRUE(playback->isActive());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    playback->resume();
    ASSERT_TRUE(runUntil([&] { return !playback->isActive() && !m_acquisition.back(); }));
    EXPECT_EQ(m_framesSeen, kRecordedFrames);
}

TEST_F(Replay, ATruncatedRecordingReplaysItsWholeFramesAndWarns)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    QFile data(path(".raw.bin"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray bytes = data.readAll();
    const QString cut = QDir(m_recordings.path()).filePath("cut.raw.bin");
    QFile cutData(cut);
    ASSERT_TRUE(cutData.open(QIODevice::WriteOnly));
    cutData.write(bytes.left(bytes.size() - 10)); // the last frame loses its end
    cutData.close();
    ASSERT_TRUE(QFile::copy(path(".json"), QDir(m_recordings.path()).filePath("cut.json")));
    const int messagesBefore = m_harness->userMessageTexts().size();

    ASSERT_TRUE(replay(cut));
    ASSERT_TRUE(runUntil([&] { return !m_acquisition.back(); }));
    EXPECT_EQ(m_framesSeen, kRecordedFrames - 1);
    ASSERT_TRUE(runUntil([&] { return m_harness->userMessageTexts().size() > messagesBefore; }));
}

TEST_F(Replay, SettingsLoadedDuringAReplayAreRefusedAndTheReplayCountsOn)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    // The settings the board recorded with.
    const QString settings = QDir(m_recordings.path()).filePath("board.json");
    ASSERT_TRUE(QFile::copy(path(".json"), settings));
    ASSERT_TRUE(replay(path(".raw.bin")));
    ASSERT_TRUE(runUntil([&] { return pipeline()->frameNumber() >= 3; }));
    m_harness->processEvents(100);
    m_harness->userMessageTexts();
    const uint32_t chirps = edited()->parameters()->numChirpsPerFrame();

    bool loaded = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(m_mode->view(), "applyConfiguration", Q_RETURN_ARG(bool, loaded),
                                          Q_ARG(QString, settings)));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(edited()->parameters()->numChirpsPerFrame(), chirps) << "the file was read into the panels";
    // The acquisition was not interrupted: the count goes on to the end.
    ASSERT_TRUE(runUntil([&] { return !m_acquisition.back(); }));
    EXPECT_EQ(m_framesSeen, kRecordedFrames);
    m_harness->processEvents(200);
    const QStringList texts = m_harness->userMessageTexts();
    EXPECT_TRUE(texts.contains("Settings cannot be loaded during a replay"))
        << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.join('\n').contains("metric limits")) << texts.join('\n').toStdString();
}

TEST_F(Replay, TheCoordinatorAppliesNothingDuringAReplayAndTheReplayCountsOn)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    // Loaded, the replay provides the frames and holds them until resumed.
    IPlayback* playback = hostPlaybackFor(path(".raw.bin"));
    ASSERT_NE(playback, nullptr);
    ASSERT_TRUE(playback->load(QUrl::fromLocalFile(path(".raw.bin"))));
    m_framesSeen = 0;
    ASSERT_TRUE(runUntil([&] { return coordinator()->isAcquisitionActive(); }));
    ASSERT_NE(pipeline()->dataProvider(), nullptr);
    // Panels edited away from the recording's settings, applied by a caller
    // that does not ask the view first.
    const uint32_t chirps = applied()->parameters()->numChirpsPerFrame();
    edited()->parameters()->setNumChirpsPerFrame(chirps * 2);
    const size_t switches = m_acquisition.size();
    EXPECT_FALSE(coordinator()->applyGuiConfiguration());
    EXPECT_FALSE(coordinator()->applyDefaultConfiguration());
    EXPECT_EQ(m_acquisition.size(), switches) << "the acquisition was paused for an apply";
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_EQ(applied()->parameters()->numChirpsPerFrame(), chirps);
    playback->resume();
    ASSERT_TRUE(runUntil([&] { return !m_acquisition.back(); }));
    EXPECT_EQ(m_framesSeen, kRecordedFrames);
}

TEST_F(Replay, ClosingTheModuleDuringAReplayReleasesEverything)
{
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    ASSERT_TRUE(replay(path(".raw.bin")));
    ASSERT_TRUE(runUntil([&] { return m_framesSeen >= 1; }));
    const QPointer<QObject> replayCoordinator = coordinator();
    m_scope.reset();
    m_harness->stop();
    // The host's stop returned, and the mode let go of its coordinator.
    EXPECT_TRUE(replayCoordinator.isNull());
}
