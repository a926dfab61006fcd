// The coordinator's hook for replays, with a replay of our own that feeds
// made-up frames through the pipeline as a recording would; and the module
// object on its own.

#include <Radar/FMCW/Common/IRadarPlayback.h>
#include <Radar/FMCW/StandardMode/RadarS.h>
#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>

#include "StandardModeHost.h"

#include <Core/JSONConfigurationObject.h>
#include <HostServices.h>
#include <IBroker.h>

#include <QJsonObject>
#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <QThread>

#include <atomic>

using namespace StandardMode;

namespace
{
// A replay that loads any path but "missing", and while active hands out
// frames of the applied configuration's geometry.
class FakeReplay : public IRadarPlayback
{
public:
    explicit FakeReplay(IBroker* broker) : m_broker(broker) {}

    bool isSupportedFile(const QString&) const override { return true; }
    bool load(const QUrl& url) override
    {
        // Counted before the path is looked at, so a failed load counts too and a count of 0
        // proves that load was not called.
        ++loads;
        // Holds the state from before this load: true here would mean the coordinator loaded over
        // a replay that was still running.
        activeWhenLoading.push_back(m_active.load());
        if (url.path().endsWith("missing"))
            return false;
        // Set before the signal, so that a slot called directly by it already finds isActive()
        // true and getFrame handing out frames.
        m_active = true;
        emit isActiveChanged(true);
        return true;
    }
    void pause() override {}
    void resume() override {}
    void stop() override
    {
        ++stops;
        // Taking and clearing the flag in one step lets one stop per load announce the end. A stop
        // while idle is still counted, but emits nothing.
        if (!m_active.exchange(false))
            return;
        emit isActiveChanged(false);
    }
    bool isPaused() const override { return false; }
    bool isActive() const override { return m_active; }
    int totalFramesNumber() const override { return 0; }
    // Frames come without end until stop() clears the flag; from then on the pair is false with a
    // null frame. The configuration passed in is neither read nor changed.
    std::pair<bool, SharedFrame> getFrame(RadarDeviceConfiguration&) override
    {
        if (!m_active)
            return {false, nullptr};
        // Paces the source to at most about 200 frames a second, so a caller asking in a loop does
        // not spin.
        QThread::msleep(5);
        std::shared_ptr<qdx_Frame_R_t> frame = m_broker->createFrame(1, 4, 8);
        return {true, frame};
    }

    int loads = 0;
    int stops = 0;
    std::vector<bool> activeWhenLoading;

private:
    IBroker* m_broker;
    // Atomic because getFrame may be asked for frames on another thread than the one that loads
    // and stops.
    std::atomic<bool> m_active{false};
};

// Two coordinators share one pipeline and configuration here: coordinator() is the module's own,
// which takes the board, and m_coordinator is built by the fixture around the fake replay. The
// tests depend on which of the two they call.
class ReplayHook : public InHost
{
protected:
    void SetUp() override
    {
        InHost::SetUp();
        m_replay = std::make_unique<FakeReplay>(getService<IBroker>(m_harness->host().registry()));
        m_coordinator = std::make_unique<RadarSCoordinator>(pipeline(), nullptr, configuration(),
                                                            m_mode->device(), m_replay.get());
        // This is how m_coordinator learns that a replay ended by itself. Without it, stopping the
        // fake would leave the coordinator acquiring and the pipeline with its provider.
        QObject::connect(m_replay.get(), &IPlayback::isActiveChanged, m_coordinator.get(),
                         &RadarSCoordinator::onPlaybackActiveChanged);
    }
    void TearDown() override
    {
        // The coordinator goes first because it was given a bare pointer to the replay. Both go
        // before the host, whose pipeline, configuration, device and broker they were built with.
        m_coordinator.reset();
        m_replay.reset();
        InHost::TearDown();
    }

    std::unique_ptr<FakeReplay> m_replay;
    std::unique_ptr<RadarSCoordinator> m_coordinator;
};
} // namespace

TEST_F(ReplayHook, AReplayFeedsThePipelineAndItsEndRestoresTheIdleMode)
{
    std::vector<bool> acquisition;
    QObject::connect(m_coordinator.get(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged,
                     m_scope.get(), [&](bool on) { acquisition.push_back(on); });
    ASSERT_TRUE(m_coordinator->startPlayback(QUrl::fromLocalFile("/recordings/a.raw.bin")));
    EXPECT_EQ(pipeline()->dataProvider(), static_cast<IRadarDataProvider*>(m_replay.get()));
    EXPECT_TRUE(m_coordinator->isAcquisitionActive());
    ASSERT_TRUE(runFrames(3));

    // A board cannot take the mode while the replay feeds it.
    EXPECT_FALSE(m_coordinator->connect(QStringLiteral("any"), QDX_SHIELD_TYPE_ZR4310));

    // Loading again ends the running replay first.
    ASSERT_TRUE(m_coordinator->startPlayback(QUrl::fromLocalFile("/recordings/b.raw.bin")));
    // The first load finds the fake idle. The second gives false only if startPlayback stopped the
    // first replay beforehand; otherwise the list would be {false, true}.
    EXPECT_EQ(m_replay->activeWhenLoading, (std::vector<bool>{false, false}));
    ASSERT_TRUE(runFrames(3));

    // Stopped on the replay itself, as at the end of a recording. The signal is delivered within
    // this call, so the checks below need no waiting.
    m_replay->stop();
    EXPECT_FALSE(m_coordinator->isAcquisitionActive());
    EXPECT_EQ(pipeline()->dataProvider(), nullptr);
    ASSERT_FALSE(acquisition.empty());
    EXPECT_FALSE(acquisition.back()); // the host never shows acquiring after a replay
}

TEST_F(ReplayHook, AReplayIsRefusedWhileABoardHoldsTheModeAndAFailedLoadLeavesNoSource)
{
    connectBoard();
    // Refused with a word to the user, not in silence.
    QSignalSpy told(coordinator(), &RadarSCoordinator::enqueueUserMessage);
    EXPECT_FALSE(coordinator()->startPlayback(QUrl::fromLocalFile("/recordings/a.raw.bin")));
    ASSERT_EQ(told.count(), 1);
    // Argument 0 is the message type, 1 the title and 2 the text, which names the file without its
    // folder.
    EXPECT_EQ(told[0][1].toString(),
              QStringLiteral("A recording cannot be replayed while a board is connected"));
    EXPECT_EQ(told[0][2].toString(), QStringLiteral("Disconnect the board to replay a.raw.bin."));
    EXPECT_FALSE(m_coordinator->startPlayback(QUrl::fromLocalFile("/recordings/a.raw.bin")));
    // Both coordinators refused before reaching the fake, and the board's acquisition goes on
    // undisturbed.
    EXPECT_EQ(m_replay->loads, 0);
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    m_harness->disconnectDevice(m_harness->devices().first());

    // With the board gone the request reaches the fake, hence one load. This path fails without
    // any isActiveChanged, so the coordinator itself has to leave the pipeline without a provider.
    EXPECT_FALSE(m_coordinator->startPlayback(QUrl::fromLocalFile("/recordings/missing")));
    EXPECT_EQ(m_replay->loads, 1);
    EXPECT_EQ(pipeline()->dataProvider(), nullptr);
    EXPECT_FALSE(m_coordinator->isAcquisitionActive());
}

TEST(RadarSModuleObject, BuildsItsGraphRegistersItsTypesAndReleasesEverything)
{
    // Built without a host: the graph exists only between init and shutdown, and the accessors
    // return null outside that span.
    RadarS module;
    EXPECT_EQ(module.moduleInfo(), qMakePair(QStringLiteral("RadarS"), QStringLiteral("1.0")));
    EXPECT_EQ(module.coordinator(), nullptr);

    ServiceRegistry registry;
    module.init(registry);
    ASSERT_NE(module.coordinator(), nullptr);
    EXPECT_EQ(module.coordinator()->name(), "RadarS");
    EXPECT_EQ(module.coordinator()->supportedModes(),
              (QList<QPair<int, QString>>{{512, "Standard"}, {513, "Standard"}, {514, "Standard"}}));

    module.registerTypes();
    // Looked up by name at run time, as queued signals and QML do; a type left unregistered gives
    // UnknownType instead of a compile error.
    for (const char* name : {"RadarDeviceConfiguration*", "IRadarUserSettings*",
                             "std::shared_ptr<std::vector<std::pair<int,SharedFrame> > >", "RadarEventCode",
                             "IRangeDopplerChartData*"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;

    QQmlEngine engine;
    module.setContextProperties(&engine);
    EXPECT_EQ(engine.rootContext()->contextProperty("radarView").value<QObject*>(), module.view());

    JSONConfigurationObject root;
    module.userSettings(root);
    QJsonObject written;
    root.writeChildrenToJson(written);
    // A missing key turns into an empty object here, so a wrong nesting fails the check instead of
    // crashing.
    EXPECT_TRUE(written.value("radar").toObject().value("standard_mode").isObject());

    // An event of the configuration reaches the coordinator once, queued.
    int messages = 0;
    QObject::connect(module.standardCoordinator(), &IRadarSCoordinator::enqueueUserMessage,
                     [&](Constants::UserMessageType, QString, QString) { ++messages; });
    emit static_cast<IRadarConfiguration*>(module.configuration())
        ->triggerEvent(RadarEventCode::Warning, "w", "");
    // Still 0 because delivery waits for the event loop. After processEvents, exactly 1 shows that
    // the event was not connected twice.
    EXPECT_EQ(messages, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, 1);

    module.shutdown();
    EXPECT_EQ(module.coordinator(), nullptr);
    EXPECT_EQ(module.dataProcessing(), nullptr);
    EXPECT_EQ(module.view(), nullptr);
    // The module's name does not depend on the graph, so it can still be asked for after shutdown.
    EXPECT_EQ(module.moduleInfo().first, "RadarS");
}
