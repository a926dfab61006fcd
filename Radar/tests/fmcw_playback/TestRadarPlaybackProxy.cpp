// The playback as the host sees it: operations forwarded to the playback,
// load through the coordinator, and the active state reaching the
// coordinator once per change.

#include "PlaybackTestSupport.h"

#include <Radar/Common/IRadarSCoordinator.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackProxy.h>

#include "../QtPrinting.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace playback_test;

namespace
{
// Records what the proxy tells it; startPlayback loads as the standard
// mode's coordinator does, switching nothing else.
class FakeCoordinator : public IRadarSCoordinator
{
public:
    // The playback is borrowed, not owned: it has to outlive the coordinator, which the fixture
    // ensures by declaring it first.
    explicit FakeCoordinator(RadarPlayback* playback) : m_playback(playback) {}

    // Loads straight into the playback and returns that result, which is also kept in providerSet.
    // A test can so tell a load that failed in the playback from one that never got here, as
    // started holds each URL asked for.
    bool startPlayback(const QUrl& url) override
    {
        started << url;
        providerSet = m_playback->load(url);
        return providerSet;
    }

    // Appended rather than overwritten, so a change reported twice shows up as an extra entry in
    // the list.
    void onPlaybackActiveChanged(bool value) override { activeChanges << value; }
    bool applyDefaultConfiguration() override { return false; }
    bool applyGuiConfiguration() override { return false; }
    int fifoOverflowCounter() const override { return 0; }
    void onRadarEvent(RadarEventCode, QString, QString) override {}
    const QString& name() const override { return m_name; }
    QString uuid() const override { return {}; }
    int shieldType() const override { return 0; }
    bool isConnected() const override { return false; }
    bool connect(const QString&, int) override { return false; }
    void disconnect() override {}
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    QList<QPair<int, QString>> supportedModes() const override { return {}; }

    QList<QUrl> started;
    QList<bool> activeChanges;
    bool providerSet = false;

private:
    RadarPlayback* m_playback;
    QString m_name = QStringLiteral("RadarS");
};

// Wires a real playback and the proxy under test to the fake coordinator. The members are built in
// the order written and destroyed in reverse: the proxy goes before the coordinator and playback
// it points to, and the directory with the recordings goes last.
class PlaybackProxy : public ::testing::Test
{
protected:
    PlaybackProxy()
    {
        // A signal spy can store an argument of this type only once it is registered, which the
        // spy on triggerEvent depends on.
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        playback.setClock(std::make_shared<ManualClock>());
    }

    // Writes a binary recording and its settings file with the same frame count and returns the
    // URL of the recording. The checks are EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    QUrl record(int frames)
    {
        EXPECT_TRUE(writeBin(dir.filePath("rec.raw.bin"), frames));
        EXPECT_TRUE(writeSettings(dir.filePath("rec.json"), frames, 0));
        return QUrl::fromLocalFile(dir.filePath("rec.raw.bin"));
    }

    QTemporaryDir dir;
    TestBroker broker;
    PlaybackConfiguration configuration;
    RadarPlayback playback{&broker, &configuration, nullptr};
    FakeCoordinator coordinator{&playback};
    // The proxy gets its load as a callback, here the coordinator's startPlayback. The callback
    // captures the fixture, so it stays valid as long as the proxy does.
    RadarPlaybackProxy proxy{&playback, &coordinator,
                             [this](const QUrl& url) { return coordinator.startPlayback(url); }};
};
} // namespace

TEST_F(PlaybackProxy, LoadGoesThroughTheCoordinatorAndTheRestToThePlayback)
{
    // Created before the load, because loading already reports the first pause change.
    QSignalSpy paused(&proxy, &IPlayback::isPausedChanged);
    const QUrl file = record(6);
    ASSERT_TRUE(proxy.load(file));
    EXPECT_EQ(coordinator.started, QList<QUrl>{file});
    EXPECT_TRUE(proxy.isActive());
    EXPECT_TRUE(proxy.isPaused());
    EXPECT_EQ(proxy.totalFramesNumber(), 6);
    EXPECT_TRUE(proxy.isSupportedFile("x.raw.txt"));
    EXPECT_FALSE(proxy.isSupportedFile("x.json"));
    proxy.resume();
    EXPECT_FALSE(playback.isPaused());
    proxy.pause();
    EXPECT_TRUE(playback.isPaused());
    // Three changes so far: true from the load, false from resume, true from pause. Index 1 is
    // therefore the resume.
    ASSERT_EQ(paused.count(), 3);
    EXPECT_EQ(paused[1][0].toBool(), false);
    proxy.resume();
    const std::pair<bool, SharedFrame> first = proxy.getFrame(*configuration.deviceConfiguration());
    EXPECT_TRUE(first.first);
    proxy.stop();
    EXPECT_FALSE(playback.isActive());
    // One entry from the load and one from the stop; pausing and resuming in between add none.
    EXPECT_EQ(coordinator.activeChanges, (QList<bool>{true, false}));
}

TEST_F(PlaybackProxy, AnUnsupportedFileFailsAndLeavesNoProvider)
{
    // The settings file really exists, so the load fails for its type and not for a missing file.
    ASSERT_TRUE(writeSettings(dir.filePath("rec.json"), 1, 1));
    EXPECT_FALSE(proxy.load(QUrl::fromLocalFile(dir.filePath("rec.json"))));
    EXPECT_FALSE(coordinator.providerSet);
    EXPECT_FALSE(proxy.isActive());
    // The playback never became active, so there is no change to report, not even a false.
    EXPECT_TRUE(coordinator.activeChanges.isEmpty());
}

TEST_F(PlaybackProxy, TheEndOfAReplayReachesTheCoordinatorOnce)
{
    // Changes are counted at the playback, at the proxy and in the coordinator, so a lost or
    // doubled one can be placed.
    QSignalSpy fromPlayback(&playback, &IPlayback::isActiveChanged);
    QSignalSpy fromProxy(&proxy, &IPlayback::isActiveChanged);
    // Signals the proxy does not pass on.
    QSignalSpy finished(&proxy, &IRadarPlayback::finished);
    QSignalSpy total(&proxy, &IRadarPlayback::totalFramesNumberChanged);
    QSignalSpy events(&proxy, &IRadarPlayback::triggerEvent);
    ASSERT_TRUE(proxy.load(record(4)));
    proxy.resume();
    EXPECT_EQ(drain(playback, *configuration.deviceConfiguration()).size(), 4u);
    // The end of the replay may be reported after the last frame was handed out, so events are
    // processed until the second change arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.activeChanges.size() == 2; }, 30000));
    EXPECT_EQ(fromPlayback.count(), 2);
    EXPECT_EQ(fromProxy.count(), 2);
    EXPECT_EQ(coordinator.activeChanges, (QList<bool>{true, false}));
    // Signals still queued get 20 ms to arrive; without the pause the zero counts below could pass
    // too early.
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(total.count(), 0);
    EXPECT_EQ(events.count(), 0);
}

TEST_F(PlaybackProxy, TheOpeningOfATextRecordingIsPassedOn)
{
    ASSERT_TRUE(writeTxt(dir.filePath("rec.raw.txt"), 3));
    // For a text recording the frame count goes into the last argument, where record() passes 0,
    // and the binary count is 0.
    ASSERT_TRUE(writeSettings(dir.filePath("rec.json"), 0, 3));
    // The spy has to exist before the load, or the first of the two changes, true, could be
    // missed.
    QSignalSpy opening(&proxy, &IRadarPlayback::isOpeningChanged);
    ASSERT_TRUE(proxy.load(QUrl::fromLocalFile(dir.filePath("rec.raw.txt"))));
    // Opened once counted: the proxy says so, and the length is known then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening.count() == 2; }, 30000));
    EXPECT_TRUE(opening[0][0].toBool());
    EXPECT_FALSE(opening[1][0].toBool());
    EXPECT_FALSE(proxy.isOpening());
    EXPECT_EQ(proxy.totalFramesNumber(), 3);
    proxy.stop();
}
