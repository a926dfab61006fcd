// Presence sensing on frames of a simulated board.

#include "CalculatorTestSupport.h"

#include <Radar/FMCW/StandardMode/RadarPresenceSensingCalculator.h>

using namespace CalculatorTest;

namespace
{
// Fixture that runs the calculator on frames of the simulated board. Each test calls configure()
// first: it connects the board, loads the scene and sets framePeriodMs, which nextFrame() uses to
// step the clock. The calculator is created after that from the same cfg.
class PresenceSensingCalculator : public SimulatedBoard
{
protected:
    // States of `frames` consecutive frames of the scene.
    QVector<uint32_t> states(RadarPresenceSensingCalculator& calculator, int frames)
    {
        QVector<uint32_t> result;
        for (int i = 0; i < frames; ++i)
        {
            const auto state = calculator.processData(nextFrame());
            EXPECT_TRUE(state) << i;
            // EXPECT_TRUE does not leave the loop, so it has to stop here before the null state is
            // read. The list is then shorter than `frames`, which the callers' size check or
            // comparison reports.
            if (!state)
                break;
            result.append(state->state);
        }
        return result;
    }
};
} // namespace

TEST_F(PresenceSensingCalculator, TurnsOnWithAPersonInRangeAndStaysOffInAnEmptyScene)
{
    configure(RadarConstants::PresenceSensing, kWalkerScene);
    // These two lines tie the default settings to the walker's path from 3 m to 1.5 m. With other
    // defaults the test stops here and not at a puzzling state further down.
    ASSERT_LT(cfg.presencesensing()->minDetectionRange(), 1.5f);
    ASSERT_GT(cfg.presencesensing()->maxDetectionRange(), 3.0f);
    auto calculator = RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, &utils);
    ASSERT_TRUE(calculator);
    const QVector<uint32_t> walker = states(*calculator, 15);
    // Has to be fatal, since first() and last() need a non-empty list.
    ASSERT_EQ(walker.size(), 15);
    EXPECT_EQ(walker.first(), uint32_t(QDX_PRESENCE_SENSING_STATE_ABSENCE)); // needs confirming frames
    EXPECT_EQ(walker.last(), uint32_t(QDX_PRESENCE_SENSING_STATE_PRESENCE));

    char error[128] = {};
    ASSERT_EQ(qdx_sim_scene_load_json(kEmptyScene, error, sizeof(error)), 0u) << error;
    // A new calculator starts without the history of the walker frames, so presence found there
    // cannot carry over into the empty scene.
    auto fresh = RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, &utils);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(states(*fresh, 15), QVector<uint32_t>(15, QDX_PRESENCE_SENSING_STATE_ABSENCE));
}

TEST_F(PresenceSensingCalculator, DetectionRangeOfTheSettingsIsHonoured)
{
    // The walker stays between 1.5 m and 3 m, beyond this range.
    configure(RadarConstants::PresenceSensing, kWalkerScene);
    // Set after configure(), which loads the defaults into cfg, and before the calculator is
    // created from it. The nearest point of the path, 1.5 m, is then 0.7 m beyond the limit.
    cfg.presencesensing()->setMinDetectionRange(0.2f);
    cfg.presencesensing()->setMaxDetectionRange(0.8f);
    auto calculator = RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, &utils);
    ASSERT_TRUE(calculator);
    EXPECT_EQ(states(*calculator, 15), QVector<uint32_t>(15, QDX_PRESENCE_SENSING_STATE_ABSENCE));
}

TEST_F(PresenceSensingCalculator, FailuresGiveNoResultAndTheirLogLines)
{
    configure(RadarConstants::PresenceSensing, kWalkerScene);
    {
        LogCapture log;
        // TestQdx refuses before it reaches the SDK, so no handle exists and `destroyed` stays 0
        // for the count at the end.
        sdk.failCreate = true;
        EXPECT_EQ(RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, &utils), nullptr);
        EXPECT_TRUE(log.contains(QtCriticalMsg,
                                 QStringLiteral("Cannot create Presence Sensing handle create refused")));
        EXPECT_EQ(RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, nullptr, &utils),
                  nullptr);
        EXPECT_EQ(RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, nullptr),
                  nullptr);
        sdk.failCreate = false;
    }
    auto calculator = RadarPresenceSensingCalculator::createPresenceSensingHandle(broker, &cfg, &utils);
    ASSERT_TRUE(calculator);

    // Frames without a first Rx matrix.
    const std::shared_ptr<qdx_Frame_R_t> none(new qdx_Frame_R_t{0, nullptr});
    auto hollow = broker.createFrame(1, 4, 4);
    // Once data is null, this copy of the descriptor holds the only pointer to the samples.
    qdx_Matrix_R_s kept = hollow->mat[0];
    hollow->mat[0].data = nullptr;
    for (const SharedFrame& frame : {SharedFrame(), SharedFrame(none), SharedFrame(hollow)})
    {
        LogCapture log;
        EXPECT_EQ(calculator->processData(frame), nullptr);
        EXPECT_TRUE(log.contains(
            QtCriticalMsg,
            QStringLiteral("Cannot calculate Presence Sensing. Cannot get input data. Data is NULL")));
    }
    hollow->mat[0] = kept; // the broker's deleter releases the samples

    {
        LogCapture log;
        // This frame has samples, so it passes the null check and is turned down only by the run
        // itself.
        const auto wrongSize = broker.createFrame(1, 4, 4);
        EXPECT_EQ(calculator->processData(wrongSize), nullptr); // the SDK refuses another size
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot calculate Presence Sensing result")));
    }
    {
        LogCapture log;
        sdk.failRun = true;
        EXPECT_EQ(calculator->processData(nextFrame()), nullptr);
        EXPECT_TRUE(log.contains(QtCriticalMsg,
                                 QStringLiteral("Cannot calculate Presence Sensing result run refused")));
        sdk.failRun = false;
    }
    {
        LogCapture log;
        // TestQdx releases the handle first and only then reports the error, so nothing leaks
        // here.
        sdk.failDestroy = true;
        calculator.reset();
        EXPECT_EQ(sdk.destroyed, 1);
        EXPECT_TRUE(log.contains(QtCriticalMsg,
                                 QStringLiteral("Cannot destroy Presence Sensing handle: destroy refused")));
    }
}
