// Segmentation and tracking: result reading and mean removal over faked SDK
// outputs, and a track of a walker on a simulated board.

#include "CalculatorTestSupport.h"

#include <Radar/FMCW/Common/Config/SegmentationConfiguration.h>
#include <Radar/FMCW/StandardMode/RadarSegmentationCalculator.h>

#include <cmath>

using namespace CalculatorTest;

namespace
{
// Fixture for a calculator configured by hand for 3 segments, 6 tracks and frames of 4 chirps with
// 8 samples. Tests that set sdk.fake choose what a run writes; with a null fake the real SDK
// processes the frame. sdk.fake and sdk.segmentationInput are plain pointers to locals of a test,
// so those must live as long as frames are processed.
class SegmentationCalculator : public ::testing::Test
{
protected:
    SegmentationCalculator()
    {
        configuration.setSegmentListSize(3);
        configuration.setMaxNumTracks(6);
        // These two sizes have to agree with the 4 x 8 matrices that frame() builds.
        configuration.setNumSamplesPerChirp(8);
        configuration.setNumChirpsPerFrame(4);
        configuration.setBandwidthHz(1e9f);
        configuration.setChirpRepetitionTimeS(0.0005f);
        configuration.setCenterFrequencyHz(60.5e9f);
        configuration.setMaxDetectionRangeM(5.0f);
    }

    // Rows of chirp c of matrix a rise from a + c to a + c + samples - 1.
    std::shared_ptr<qdx_Frame_R_t> frame(uint8_t matrices)
    {
        // The mean of a row is a + c + 3.5, so each row with its mean removed is the same ramp
        // from -3.5 to 3.5.
        auto made = broker.createFrame(matrices, 4, 8);
        for (uint8_t a = 0; a < matrices; ++a)
            for (uint32_t c = 0; c < 4; ++c)
                for (uint32_t s = 0; s < 8; ++s)
                    made->mat[a].data[c * made->mat[a].stride + s] = static_cast<float>(a + c + s);
        return made;
    }

    TestQdx sdk;
    Broker broker{&sdk};
    SegmentationConfiguration configuration;
};

using Row = QVector<float>;
} // namespace

TEST_F(SegmentationCalculator, ReadsSegmentsByTruncationAndTargetsUpToTheFirstZeroId)
{
    auto calculator = RadarSegmentationCalculator::create(broker, configuration);
    ASSERT_TRUE(calculator);
    // TestQdx records -1 when the configuration carries no segment list, so 3 shows that the list
    // reached the SDK.
    EXPECT_EQ(sdk.segmentsAtCreate, 3);
    EXPECT_EQ(calculator->maxTracks(), 6u);
    EXPECT_EQ(calculator->numSegments(), 3u);

    struct Case
    {
        const char* name;
        FakeSegmentation output;
        QVector<int> activity;
        QVector<int> ids;
    };
    // Segment values are cut, not rounded: 0.9 gives 0 and 1.99 gives 1, and the id 2.7 gives 2. A
    // row with id 0 ends the list even if a filled row follows, as row 2 does in the first case.
    // The full table has no such row, so there the reading has to stop at the 6 tracks.
    const Case cases[] = {
        {"no targets", {{Row{0, 1, 2, 3}, Row{2, 1, 2, 3}}, {0.0f, 0.9f, 1.0f}}, {0, 0, 1}, {}},
        {"fifth row ends the list",
         {{Row{1, 1.5f, -10, 0.2f}, Row{2.7f, 2, 0, 0}, Row{3, 3, 5, 0}, Row{4, 4, 20, 0}, Row{0, 9, 9, 9},
           Row{6, 6, 6, 6}},
          {2.0f, 0.0f, 1.99f}},
         {2, 0, 1},
         {1, 2, 3, 4}},
        {"full table",
         {{Row{1, 1, 1, 1}, Row{2, 1, 1, 1}, Row{3, 1, 1, 1}, Row{4, 1, 1, 1}, Row{5, 1, 1, 1},
           Row{6, 1, 1, 1}},
          {1, 1, 1}},
         {1, 1, 1},
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        // One calculator serves all the cases, so values left from an earlier frame would show up
        // in a later one.
        sdk.fake = &c.output;
        const auto result = calculator->processData(*frame(3));
        EXPECT_EQ(result.segmentActivity, c.activity) << c.name;
        QVector<int> ids;
        for (const auto& target : result.targets)
            ids.append(target.id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }

    // The fields of a target, and no leftovers of the previous frame.
    FakeSegmentation one{{Row{7.9f, 2.5f, -12.5f, 0.75f}}, {0, 0, 0}};
    // The fake writes only row 0. The last case filled all six rows, so unless the calculator
    // clears its table before the run, the ids 2 to 6 would appear as five more targets. The id
    // 7.9 is cut to 7.
    sdk.fake = &one;
    const auto result = calculator->processData(*frame(3));
    ASSERT_EQ(result.targets.size(), 1);
    EXPECT_EQ(result.targets[0].id, 7);
    EXPECT_FLOAT_EQ(result.targets[0].range, 2.5f);
    EXPECT_FLOAT_EQ(result.targets[0].angle, -12.5f);
    EXPECT_FLOAT_EQ(result.targets[0].fourth, 0.75f);
}

TEST_F(SegmentationCalculator, RemovesEveryChirpsMeanOnItsOwnCopyOfTheFrame)
{
    auto calculator = RadarSegmentationCalculator::create(broker, configuration);
    ASSERT_TRUE(calculator);
    FakeSegmentation nothing{{}, {0, 0, 0}};
    sdk.fake = &nothing;
    qdx_Cube_R_s seen{};
    // TestQdx copies the cube's descriptor, not its samples: seen.data points into the
    // calculator's own buffer and is valid only while that buffer exists.
    sdk.segmentationInput = &seen;

    const auto input = frame(2);
    const auto before = frame(2);
    calculator->processData(*input);
    // Fatal, because without a run `seen` stays zeroed and its null data would be read below.
    ASSERT_EQ(sdk.segmentationRuns, 1);
    ASSERT_EQ(seen.slices, 2u);
    ASSERT_EQ(seen.rows, 4u);
    ASSERT_EQ(seen.cols, 8u);
    // For example, chirp 2 of antenna 1 holds 3 to 10 with mean 6.5, which leaves -3.5 to 3.5.
    // Subtracting one mean for the whole matrix would leave a different offset in each chirp.
    for (uint32_t a = 0; a < 2; ++a)
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t s = 0; s < 8; ++s)
                EXPECT_FLOAT_EQ(seen.data[a * seen.slice_stride + c * seen.stride + s], s - 3.5f)
                    << a << ' ' << c << ' ' << s;
    // The frame that charts and recordings share stays as it was.
    for (uint32_t a = 0; a < 2; ++a)
        for (uint32_t i = 0; i < 32; ++i)
            EXPECT_EQ(input->mat[a].data[i], before->mat[a].data[i]);
}

TEST_F(SegmentationCalculator, FailedRowViewLeavesTheFrameUnprocessedButVisitsEveryAntenna)
{
    auto calculator = RadarSegmentationCalculator::create(broker, configuration);
    ASSERT_TRUE(calculator);
    FakeSegmentation some{{Row{1, 1, 1, 1}}, {1, 1, 1}};
    sdk.fake = &some;
    ASSERT_FALSE(calculator->processData(*frame(2)).targets.isEmpty()); // sizes the calculator's buffers

    // Row views of the first antenna's slice in the calculator's copy fail.
    qdx_Cube_R_s seen{};
    // This second run only reveals where the buffer lies. The first run has already sized it, so a
    // third frame of the same shape is expected at the same address.
    sdk.segmentationInput = &seen;
    calculator->processData(*frame(2));
    sdk.segmentationInput = nullptr;
    // TestQdx compares the data pointer of the matrix with this address. It matches the first
    // antenna's slice only, since the second one starts a slice stride later.
    sdk.failRowViewOf = seen.data;
    sdk.subtractions = 0;
    // The two runs above are already counted, so the check below compares against this number and
    // not against 0.
    const int runs = sdk.segmentationRuns;

    LogCapture log;
    const auto result = calculator->processData(*frame(2));
    // The fake would still deliver an active segment and a target, so empty lists show that no
    // output was read.
    EXPECT_TRUE(result.segmentActivity.isEmpty());
    EXPECT_TRUE(result.targets.isEmpty());
    // 8 would mean that the failed views were used, 0 that the loop gave up at the first antenna.
    EXPECT_EQ(sdk.subtractions, 4); // the second antenna's four chirps
    EXPECT_EQ(sdk.segmentationRuns, runs);
    EXPECT_TRUE(log.contains(
        QtCriticalMsg,
        QStringLiteral("Failed to get rowview value from qdx_mat_get_rowview_r method: row view refused")));
}

TEST_F(SegmentationCalculator, RunFailureGivesTheEmptyResult)
{
    auto calculator = RadarSegmentationCalculator::create(broker, configuration);
    ASSERT_TRUE(calculator);
    sdk.failRun = true;
    LogCapture log;
    const auto result = calculator->processData(*frame(3));
    // A failure gives no segments at all, while a quiet scene gives three segments of value 0.
    // Callers can tell the two apart by the size.
    EXPECT_TRUE(result.segmentActivity.isEmpty());
    EXPECT_TRUE(result.targets.isEmpty());
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             QStringLiteral("Failed to process Segmentation calculations: run refused")));

    const qdx_Frame_R_t none{0, nullptr};
    EXPECT_TRUE(calculator->processData(none).segmentActivity.isEmpty());
}

// Frames the SDK refuses for the configuration (here three antennas where
// it takes two) come at the frame rate: the log says so once, and again only
// for another error or after a frame went through.
TEST_F(SegmentationCalculator, ARunRefusedFrameAfterFrameIsLoggedOnce)
{
    auto calculator = RadarSegmentationCalculator::create(broker, configuration);
    ASSERT_TRUE(calculator);
    const QString refused = QStringLiteral("Failed to process Segmentation calculations:");
    // Counts by the common start of the line, whatever error follows it, so the totals below grow
    // over the whole test in a single log.
    auto failures = [&](const LogCapture& log)
    {
        int n = 0;
        for (const QString& line : log.messages(QtCriticalMsg))
            n += line.contains(refused) ? 1 : 0;
        return n;
    };

    LogCapture log;
    // No fake is set, so the refusal comes from the SDK itself.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(calculator->processData(*frame(3)).segmentActivity.isEmpty());
    EXPECT_EQ(failures(log), 1) << log.messages(QtCriticalMsg).join('\n').toStdString();
    EXPECT_TRUE(log.contains(QtCriticalMsg, refused + QStringLiteral(" Numerical operation not possible")));

    // The flag is tested ahead of the SDK, so even frames with two antennas now fail, with the
    // text "run refused". The first of them adds a line and the second adds none, which makes 2.
    sdk.failRun = true;
    calculator->processData(*frame(2));
    calculator->processData(*frame(2));
    EXPECT_EQ(failures(log), 2) << "another error is reported";
    sdk.failRun = false;

    FakeSegmentation some{{Row{1, 1, 1, 1}}, {1, 0, 0}};
    sdk.fake = &some;
    // The faked run succeeds and so ends the series of failures.
    ASSERT_FALSE(calculator->processData(*frame(2)).segmentActivity.isEmpty());
    // Back to the real SDK, which refuses three antennas again. Of the two failures that follow
    // only the first is logged, which makes 3.
    sdk.fake = nullptr;
    calculator->processData(*frame(3));
    calculator->processData(*frame(3));
    EXPECT_EQ(failures(log), 3) << "a failure after a good frame is reported again";
}

TEST_F(SegmentationCalculator, RefusedCreationGivesNoCalculatorAndTheHandleIsReleasedOnce)
{
    {
        LogCapture log;
        sdk.failCreate = true;
        EXPECT_EQ(RadarSegmentationCalculator::create(broker, configuration), nullptr);
        EXPECT_TRUE(log.contains(
            QtCriticalMsg,
            QStringLiteral("Failed to create Segmentation calculations handle: create refused")));
        // Cleared so that the next block can create a calculator. The refused attempt made no
        // handle, hence the 0 expected there.
        sdk.failCreate = false;
    }
    {
        LogCapture log;
        EXPECT_EQ(sdk.destroyed, 0);
        auto calculator = RadarSegmentationCalculator::create(broker, configuration);
        ASSERT_TRUE(calculator);
        // Set only after the creation. TestQdx counts and releases before it reports the error, so
        // a second attempt to release after the error would show as 2.
        sdk.failDestroy = true;
        calculator.reset();
        EXPECT_EQ(sdk.destroyed, 1);
        EXPECT_TRUE(log.contains(
            QtCriticalMsg,
            QStringLiteral("Failed to release Segmentation calculations handle: destroy refused")));
    }
}

namespace
{
// Gives the board test a suite of its own, since TEST_F takes the suite name from the fixture
// class and the fixture above has no board.
class SegmentationCalculatorOnABoard : public SimulatedBoard
{
};
} // namespace

TEST_F(SegmentationCalculatorOnABoard, TracksAWalkerNearWhereHeIs)
{
    configure(RadarConstants::Segmentation, kWalkerScene);
    SegmentationConfiguration* settings = cfg.segmentation();
    // The settings belong to cfg and follow the configured device, so they are updated after
    // configure() and before create() receives them.
    settings->updateFromDeviceConfiguration(cfg);
    settings->setBandwidthHz(RadarConfigurationUtils::calculateBandwidth(*cfg.parameters()));
    auto calculator = RadarSegmentationCalculator::create(broker, *settings);
    ASSERT_TRUE(calculator);

    // The walker goes from (0.3, 3.0) towards (0.3, 1.5): range 3 m to
    // 1.5 m, 6 to 11 degrees to the right, approaching at 0.4 m/s.
    int framesOnTheWalker = 0;
    // The path of 1.5 m takes 3.75 s at 0.4 m/s. The walker approaches throughout as long as 40.5
    // frame periods, including the half period from configure(), fit into that time.
    for (int i = 0; i < 40; ++i)
    {
        const SharedFrame frame = nextFrame();
        ASSERT_TRUE(frame);
        const auto result = calculator->processData(*frame);
        // Failed processing gives an empty list, so this also stops the test at the first frame
        // that was not processed.
        ASSERT_EQ(result.segmentActivity.size(), settings->segmentsDegrees().size());
        bool onTheWalker = false;
        for (const auto& target : result.targets)
        {
            EXPECT_GT(target.id, 0);
            // The window leaves 0.1 m around the path and a few degrees around its angles, and
            // asks for at least half the walking speed towards the board. One matching target is
            // enough, and several in a frame still count as one.
            onTheWalker = onTheWalker || (target.range > 1.4f && target.range < 3.1f && target.angle > 2.0f &&
                                          target.angle < 15.0f && target.fourth < -0.2f);
        }
        if (onTheWalker)
            ++framesOnTheWalker;
    }
    // The track needs a few frames to be confirmed; after that it stays on
    // the walker, since the clock moves by exactly one frame per fetch.
    EXPECT_GE(framesOnTheWalker, 20);
}
