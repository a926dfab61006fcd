// The standard mode in the host on simulated boards: connect, frames into
// every chart, the applications, apply and revert, unplug.

#include "StandardModeHost.h"

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/FMCW/Common/Config/PresenceSensingConfig.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>
#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>

#include <cmath>

using namespace StandardMode;

namespace
{
// One person walking straight away from the board and back, 1 m/s.
constexpr const char* kRadialWalker =
    R"({"noise": 0.0005, "targets": [{"type": "walker", "path": [[0.0, 1.2], [0.0, 3.8]], "speed": 1.0}]})";
} // namespace

// Follows one board through a whole connection: the state after connecting, the charts once frames
// arrive, a refused second connect, and the state after disconnecting.
TEST_F(InHost, ConnectingAZr4310StartsAcquisitionAndFillsTheCharts)
{
    // Counted from before the connect, because acquisition starts while connecting and a later
    // subscription would miss the signal.
    int acquisitionOn = 0;
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged, m_scope.get(),
                     [&](bool on) { acquisitionOn += on ? 1 : 0; });
    connectBoard();
    ASSERT_TRUE(coordinator()->isConnected());
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_EQ(acquisitionOn, 1);
    EXPECT_EQ(m_radar->coordinator()->userMode(), "Standard");
    EXPECT_TRUE(coordinator()->hasTemperatureMonitor());
    EXPECT_EQ(pipeline()->dataProvider(), static_cast<IRadarDataProvider*>(m_mode->device()));

    int refreshes = 0;
    QObject::connect(pipeline(), &IRadarDataProcessing::chartsDataUpdated, m_scope.get(),
                     [&] { ++refreshes; });
    // The charts have no guaranteed content until frames have been processed, so their series are
    // looked at only after two refreshes.
    ASSERT_TRUE(runUntil([&] { return refreshes >= 2; }));
    EXPECT_GT(pipeline()->frameNumber(), 0);

    ISeriesChartData* time = pipeline()->getChartData(Constants::Chart::TimeDomain);
    ISeriesChartData* range = pipeline()->getChartData(Constants::Chart::FrequencyDomain);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(range, nullptr);
    // The range chart has exactly one series for each pair of enabled receiver and transmitter: 2
    // receivers and 1 transmitter give 2. The time chart may have more, so it is only checked for
    // a minimum.
    const int pairs =
        applied()->metrics()->rx()->getNumberOfEnabled() * applied()->metrics()->tx()->getNumberOfEnabled();
    EXPECT_GE(time->seriesCount(), pairs);
    EXPECT_EQ(range->seriesCount(), pairs);
    // The caller owns the iterator that the chart hands out, hence the unique_ptr.
    std::unique_ptr<ISeriesChartData::Iterator> spectrum(range->iterator(0));
    ASSERT_TRUE(spectrum && spectrum->hasNext());
    // The range-Doppler map is not offered as a series chart; it has its own accessor,
    // getRangeDopplerChartData. Segmentation has no chart here because no application was switched
    // on.
    EXPECT_EQ(pipeline()->getChartData(Constants::Chart::RangeDoppler), nullptr);
    EXPECT_EQ(pipeline()->getChartData(Constants::Chart::Segmentation), nullptr);

    // A second connect while the board feeds the mode is refused.
    EXPECT_FALSE(coordinator()->connect(coordinator()->uuid(), QDX_SHIELD_TYPE_ZR4310));

    int acquisitionOff = 0;
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged, m_scope.get(),
                     [&](bool on) { acquisitionOff += on ? 0 : 1; });
    // Kept before the disconnect, since the simulator's statistics are looked up by it afterwards.
    const QString uuid = coordinator()->uuid();
    m_harness->disconnectDevice("Radar");
    EXPECT_FALSE(coordinator()->isConnected());
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    // At least one, because only the change to inactive matters here, not how often it is
    // signalled.
    EXPECT_GE(acquisitionOff, 1);
    EXPECT_EQ(pipeline()->dataProvider(), nullptr);
    EXPECT_FALSE(coordinator()->hasTemperatureMonitor());
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(qdx_sim_board_stats(uuid.toLatin1().constData(), &stats), 0u);
    EXPECT_EQ(stats.open_handles, 0u);
}

// Uses two extreme intervals, one that suppresses refreshes altogether and one that does not hold
// them back, so the result does not hinge on exact timing.
TEST_F(InHost, ChartsRefreshAtMostOncePerIntervalAndFollowANewInterval)
{
    CoreUserSettings* core = m_harness->host().configuration()->userSettings();
    // Far longer than the test waits: no chart refresh at all.
    core->setMinimumRefreshInterval(600000);
    int refreshes = 0;
    QObject::connect(pipeline(), &IRadarDataProcessing::chartsDataUpdated, m_scope.get(),
                     [&] { ++refreshes; });
    connectBoard();
    ASSERT_TRUE(runFrames(10));
    // The frames are already through the pipeline; this gives a refresh still waiting in the event
    // loop the chance to show up.
    m_harness->processEvents(50);
    EXPECT_EQ(refreshes, 0);
    // A short interval takes effect at once.
    core->setMinimumRefreshInterval(0);
    ASSERT_TRUE(runUntil([&] { return refreshes >= 3; }));
    // Refreshed only for new frames: a stopped acquisition refreshes nothing.
    coordinator()->stopAcquisition();
    // Taken after the stop, so refreshes up to that point do not count. With the interval at 0, a
    // refresh not tied to a new frame would show during the wait that follows.
    const int stopped = refreshes;
    m_harness->processEvents(100);
    EXPECT_EQ(refreshes, stopped);
}

TEST_F(InHost, TheTemperatureIsKnownFromTheConnectOn)
{
    connectBoard();
    // Read at once, not one polling interval (5 s) later.
    EXPECT_TRUE(applied()->deviceInfo()->deviceTemperature().isValid());
}

// Takes the strongest cell of the map and the peak of the spectrum at the same refresh and
// compares both with the scene's path and speed.
TEST_F(InHost, TheRangeSpectrumAndTheRangeDopplerMapFindTheWalker)
{
    loadScene(kRadialWalker);
    connectBoard();
    RadarRangeDopplerChartData& map =
        *static_cast<RadarRangeDopplerChartData*>(pipeline()->getRangeDopplerChartData());
    ISeriesChartData& spectrum = *pipeline()->getChartData(Constants::Chart::FrequencyDomain);

    // Both charts are refreshed from the same frame: their ranges agree, the
    // map's speed is the walker's, and both lie on the walker's path.
    int checked = 0;
    QObject::connect(pipeline(), &IRadarDataProcessing::chartsDataUpdated, m_scope.get(),
                     [&]
                     {
                         // The shared pointer keeps this matrix alive for the whole scan. It is
                         // null as long as there is no map, and such a refresh is not counted as a
                         // check.
                         std::shared_ptr<const qdx_Matrix_R_s> m = map.matrix();
                         if (!m || checked >= 3)
                             return;
                         uint32_t bestRow = 0, bestCol = 0;
                         // Starts far below the map's values, so that the first cell is taken even
                         // if it is negative.
                         float best = -1e30f;
                         for (uint32_t r = 0; r < m->rows; ++r)
                             for (uint32_t c = 0; c < m->cols; ++c)
                                 if (m->data[r * m->stride + c] > best)
                                 {
                                     // Rows are ranges and columns are speeds. Rows lie stride
                                     // elements apart, which need not equal cols: with a stride of
                                     // 32, row 2 and column 5 are element 69.
                                     best = m->data[r * m->stride + c];
                                     bestRow = r;
                                     bestCol = c;
                                 }
                         const MathAxis& rangeAxis = *applied()->dopplerRangeAxis();
                         const MathAxis& speedAxis = *applied()->dopplerSpeedAxis();
                         // An index becomes a physical value through the axis: with a minimum of 0
                         // and a step of 0.15, row 10 is at 1.5 m.
                         const double mapRange = rangeAxis.min() + bestRow * rangeAxis.step();
                         const double mapSpeed = speedAxis.min() + bestCol * speedAxis.step();
                         const QPointF peak = peakOf(spectrum, 0, 0.6);
                         EXPECT_NEAR(mapRange, peak.x(), 0.35);
                         // The path runs from 1.2 m to 3.8 m; 0.3 m of margin at both ends gives
                         // the limits 0.9 and 4.1.
                         EXPECT_GT(peak.x(), 0.9);
                         EXPECT_LT(peak.x(), 4.1);
                         // The sign depends on whether the walker is going or coming, so only the
                         // magnitude is compared. The tolerance grows with the axis step: a step
                         // of 0.2 allows 0.65, so 0.35 to 1.65 passes.
                         EXPECT_NEAR(std::fabs(mapSpeed), 1.0, 2.5 * std::fabs(speedAxis.step()) + 0.15);
                         ++checked;
                     });
    ASSERT_TRUE(runUntil([&] { return checked >= 3; }));
}

// Changes the scene under a connected board with the application left on, so the second case also
// shows that the state changes over from present to absent.
TEST_F(InHost, PresenceSensingTellsAPersonInRangeFromAnEmptyRoom)
{
    struct Case
    {
        const char* scene;
        int state; // 0 present, 1 absent
    };
    const Case cases[] = {
        {R"({"targets": [{"type": "walker", "path": [[0.0, 0.8], [0.0, 1.6]], "speed": 0.6}]})", 0},
        {R"({"noise": 0.0005, "targets": []})", 1},
    };
    connectBoard();
    ASSERT_TRUE(switchApplication(RadarConstants::PresenceSensing));
    ASSERT_EQ(applied()->application(), RadarConstants::PresenceSensing);
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    ISeriesChartData& chart = *pipeline()->getChartData(Constants::Chart::PresenceSensing);

    for (const Case& c : cases)
    {
        loadScene(c.scene);
        // Settled: several frames in a row with the expected state.
        int streak = 0;
        // Frames processed before this point do not count towards the streak.
        int last = pipeline()->frameNumber();
        ASSERT_TRUE(runUntil(
            [&]
            {
                // The condition is polled independently of the frames; without this check one
                // frame could be counted several times.
                if (pipeline()->frameNumber() == last)
                    return false;
                last = pipeline()->frameNumber();
                auto result = pipeline()->presenceResult();
                // A missing result or the other state starts the count again: the states 0, 0, 1,
                // 0 give streaks of 1, 2, 0, 1 when 0 is expected.
                streak = result && static_cast<int>(result->state) == c.state ? streak + 1 : 0;
                return streak >= 5;
            }))
            << c.scene;
        // The chart's latest point says the same (1 present, 0 absent).
        const auto* ring = static_cast<RadarPresenceSensingChartData*>(&chart);
        // Waited for rather than checked at once, because charts are refreshed at their own
        // interval and can lag behind the result. The chart's values run opposite to the state
        // numbers: state 0 is drawn as 1.0.
        EXPECT_TRUE(runUntil([&] { return ring->lastPoint().y() == (c.state == 0 ? 1.0 : 0.0); })) << c.scene;
    }
}

TEST_F(InHost, SegmentationTracksTheWalkersAsTargets)
{
    connectBoard();
    ASSERT_TRUE(switchApplication(RadarConstants::Segmentation));
    ASSERT_EQ(applied()->application(), RadarConstants::Segmentation);
    EXPECT_TRUE(pipeline()->isSegmentationActive());
    // The pipeline must work with the borders of the applied configuration, since the activity
    // below is counted against the same list.
    EXPECT_EQ(pipeline()->segmentBorders(), applied()->segmentation()->segmentsDegrees());

    ASSERT_TRUE(runUntil(
        [&]
        {
            // The result may be null or an empty list until something is tracked, so both are
            // tested, on one local copy of the pointer.
            auto targets = pipeline()->targets();
            return targets && !targets->isEmpty();
        }));
    auto activity = pipeline()->segmentActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->size(), applied()->segmentation()->segmentsDegrees().size());
    for (const auto& target : *pipeline()->targets())
    {
        EXPECT_NE(target.id, 0);
        EXPECT_GT(target.range, 0.0f);
        // Half a metre of tolerance beyond the configured limit: with a limit of 5 m, a target at
        // 5.4 m passes and one at 5.6 m fails.
        EXPECT_LE(target.range, applied()->segmentation()->maxDetectionRangeM() + 0.5f);
    }

    // Back to no application: the segmentation ends with it.
    ASSERT_TRUE(switchApplication(RadarConstants::None));
    EXPECT_FALSE(pipeline()->isSegmentationActive());
    // Checked straight after the switch, so the last targets must be dropped with the application
    // and not linger until another frame.
    EXPECT_FALSE(pipeline()->targets());
}

// Covers three cases in turn: apply while acquiring, revert of an edit never applied, and apply
// while stopped.
TEST_F(InHost, ApplyPausesTheAcquisitionAndRevertRestoresTheEdits)
{
    connectBoard();
    ASSERT_TRUE(runFrames(3));
    emit m_mode->device()->triggerEvent(RadarEventCode::FifoOverflow, "overflow", "");
    // Brings the counter to 1 first; otherwise the check for 0 after the apply would pass without
    // any reset.
    ASSERT_TRUE(runUntil([&] { return coordinator()->fifoOverflowCounter() == 1; }));

    int stops = 0, starts = 0;
    // The conditional picks one of the two counters and the increment acts on it, so an apply that
    // pauses once leaves exactly 1 in each.
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged, m_scope.get(),
                     [&](bool on) { (on ? starts : stops)++; });
    const float before = applied()->metrics()->frameRepetitionTimeS();
    edited()->metrics()->setFrameRepetitionTimeS(before * 2.0f);
    edited()->recalcConfig();
    ASSERT_TRUE(coordinator()->applyGuiConfiguration());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(coordinator()->isAcquisitionActive());
    EXPECT_EQ(coordinator()->fifoOverflowCounter(), 0);
    // Only a change is required, not exactly twice the old value.
    EXPECT_NE(applied()->metrics()->frameRepetitionTimeS(), before);
    ASSERT_TRUE(runFrames(2));

    // An edit not applied is dropped by revert; the frames keep coming.
    const float appliedPeriod = applied()->metrics()->frameRepetitionTimeS();
    edited()->metrics()->setFrameRepetitionTimeS(appliedPeriod * 1.5f);
    configuration()->revertConfiguration();
    // If 0.2 s is applied and 0.3 s edited, the edited value must read 0.2 s again.
    EXPECT_FLOAT_EQ(edited()->metrics()->frameRepetitionTimeS(), appliedPeriod);
    EXPECT_TRUE(runFrames(2));

    // With acquisition stopped, apply only applies.
    coordinator()->stopAcquisition();
    // The stop just above was counted too, so both counters start afresh before the apply.
    stops = starts = 0;
    ASSERT_TRUE(coordinator()->applyGuiConfiguration());
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
}

// Goes from the loss of the board to a new connection, to show that the loss leaves nothing behind
// that blocks the next board.
TEST_F(InHost, UnpluggingTheBoardDuringAcquisitionClosesItOnceAndTellsTheUser)
{
    const QString uuid = connectBoard();
    ASSERT_TRUE(runFrames(3));
    int disconnects = 0;
    QObject::connect(coordinator(), &IRadarSubmoduleCoordinator::isConnectedChanged, m_scope.get(),
                     [&](bool connected) { disconnects += connected ? 0 : 1; });
    const QList<UserMessage> messages = unplugAndCollectMessages(uuid);
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    EXPECT_EQ(pipeline()->dataProvider(), nullptr);
    // One message: the board that is gone is not asked anything more.
    ASSERT_EQ(messages.size(), 1) << textsOf(messages);
    EXPECT_EQ(messages.first().type(), Constants::UserMessageType::Error);
    // The loss can be noticed through a failed call or through repeated timeouts, so either text
    // is accepted.
    EXPECT_TRUE(messages.first().message().contains("Communication with device failed") ||
                messages.first().message().contains("Too many timeouts"))
        << messages.first().message().toStdString();

    // The board comes back: it connects again.
    m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4310);
    // A plugged board has to appear in the device list before first() may be called on it. A size
    // of exactly 1 also shows that the lost board has left the list.
    ASSERT_TRUE(runUntil([&] { return m_harness->devices().size() == 1; }));
    EXPECT_TRUE(m_harness->connectDevice(m_harness->devices().first()));
    EXPECT_TRUE(runFrames(2));
}

TEST_F(InHost, ABoardLostWhileAnApplicationRunsIsOnlyClosed)
{
    // Switching the application off would reconfigure a board that is gone
    // and add its failures ("Failed to get metric limits") to the loss.
    for (const RadarConstants::Application application :
         {RadarConstants::PresenceSensing, RadarConstants::Segmentation})
    {
        SCOPED_TRACE(static_cast<int>(application));
        const QString uuid = connectBoard();
        ASSERT_TRUE(switchApplication(application));
        ASSERT_TRUE(runFrames(3));
        const QList<UserMessage> messages = unplugAndCollectMessages(uuid);
        ASSERT_EQ(messages.size(), 1) << textsOf(messages);
        EXPECT_EQ(messages.first().type(), Constants::UserMessageType::Error);
        // The applied configuration must return to no application even though the board can no
        // longer be reconfigured.
        EXPECT_EQ(applied()->application(), RadarConstants::None);
        // The lost board must be out of the list before the next round connects a new one.
        ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
    }
}

// Both modes use the same physical board, so the one being left must release it before the other
// can open it.
TEST_F(InHost, TheUserModeSwitchesAConnectedBoardBetweenStandardAndCw)
{
    const QString uuid = connectBoard();
    ASSERT_TRUE(runFrames(2));
    RadarCoordinator* radar = m_radar->coordinator();
    IRadarSubmoduleCoordinator* cw = nullptr;
    for (const auto& submodule : m_radar->submodules())
        if (submodule->moduleInfo().first == "RadarCW")
            cw = submodule->coordinator();
    // The CW submodule is found by its module name; without it the checks below would dereference
    // a null pointer.
    ASSERT_NE(cw, nullptr);

    radar->setUserMode(QStringLiteral("CW"));
    EXPECT_EQ(radar->userMode(), "CW");
    EXPECT_FALSE(coordinator()->isConnected());
    EXPECT_FALSE(coordinator()->isAcquisitionActive());
    EXPECT_TRUE(cw->isConnected());
    // The same uuid shows that the board was handed over and not replaced by another.
    EXPECT_EQ(cw->uuid(), uuid);

    radar->setUserMode(QStringLiteral("Standard"));
    EXPECT_EQ(radar->userMode(), "Standard");
    EXPECT_FALSE(cw->isConnected());
    ASSERT_TRUE(coordinator()->isConnected());
    EXPECT_TRUE(runFrames(2));
    qdx_Sim_Board_Stats_t stats{};
    ASSERT_EQ(qdx_sim_board_stats(uuid.toLatin1().constData(), &stats), 0u);
    // Exactly one handle, the standard mode's: 0 would mean the board is not open, and 2 that the
    // CW mode had kept its own.
    EXPECT_EQ(stats.open_handles, 1u);
    EXPECT_EQ(stats.cw_controllers, 0u);
}

TEST_F(InHost, RuntimeSpectrumChangesFollowTheFramesNotTheUnappliedEdits)
{
    connectBoard();
    ASSERT_TRUE(runFrames(2));
    const uint32_t samples = applied()->parameters()->numSamplesPerChirp();
    // An edit that changes the samples per chirp, not applied.
    edited()->metrics()->setMaxRangeM(applied()->metrics()->maxRangeM() * 2.0f);
    edited()->recalcConfig();
    // Guards the premise: if both configurations had the same sample count, the window sizes below
    // could not tell which one was used.
    ASSERT_NE(edited()->parameters()->numSamplesPerChirp(), samples);

    configuration()->applyRangeSpectrumConfigurationRuntime();
    const RangeSpectrumUserSettings* spectrum = configuration()->userSettings()->rangeSpectrum();
    // The window needs one coefficient for each sample of the incoming chirps. With 64 samples
    // applied and 128 edited, it must stay at 64 as long as the board delivers 64.
    EXPECT_EQ(spectrum->fftConfig()->window()->size(), samples);
    ASSERT_TRUE(configuration()->applyRangeDopplerMapConfigurationRuntime());
    EXPECT_EQ(configuration()->userSettings()->rangeDoppler()->rangeFft()->window()->size(), samples);
    // The charts go on with the applied geometry.
    int refreshes = 0;
    QObject::connect(pipeline(), &IRadarDataProcessing::chartsDataUpdated, m_scope.get(),
                     [&] { ++refreshes; });
    // Counting began after both runtime changes, so these refreshes were made with the new
    // settings.
    ASSERT_TRUE(runUntil([&] { return refreshes >= 2; }));
    std::unique_ptr<ISeriesChartData::Iterator> it(
        pipeline()->getChartData(Constants::Chart::FrequencyDomain)->iterator(0));
    ASSERT_TRUE(it && it->hasNext());
}
