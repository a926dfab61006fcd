// The standard mode's view over a simulated board: the Apply/Cancel state
// follows every kind of edit, applies and file loads reach the coordinator
// only when they can succeed, the relayed state is the pipeline's, the
// coordinator's and the replay's, and both Tx antennas of the two-Tx chip
// survive an apply.

#include "ViewFixture.h"

#include "../QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace FmcwView;

namespace
{
// Gives each test a ViewGraph of its own, so plugged boards, logged calls and unsaved edits do not
// carry over from one test to the next.
class RadarViewTest : public ::testing::Test
{
protected:
    void SetUp() override { m_graph = std::make_unique<ViewGraph>(); }
    // Destroys the graph explicitly while the temporary folder still exists; left to member order,
    // m_dir would go first because it is declared last.
    void TearDown() override { m_graph.reset(); }

    // Connects the board and brings the view to a known start: nothing to apply and an empty call
    // log. The ASSERT macros return from this helper only, so after a failed connect the test body
    // still runs on.
    void connectBoard(const char* uuid = ViewGraph::kZR4310)
    {
        ASSERT_TRUE(m_graph->connect(uuid));
        // Has the view work out its Apply/Cancel state again after the connect, so that a later
        // true can only come from the edit under test.
        m_graph->view.changeRevertApplyAvailability();
        ASSERT_FALSE(m_graph->view.revertApplyAvailable());
        // Lets the tests compare the complete call list instead of searching it for their own
        // request.
        m_graph->coordinator.calls.clear();
    }

    // Returns the full path inside the temporary folder. The open is checked with EXPECT because
    // ASSERT needs a function returning void. The QFile closes as it leaves scope, so the content
    // is flushed before the caller opens the path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    std::unique_ptr<ViewGraph> m_graph;
    QTemporaryDir m_dir;
};

// One row of the edit table: name labels a failure through SCOPED_TRACE, and apply changes the GUI
// configuration in place.
struct Edit
{
    const char* name;
    std::function<void(RadarDeviceConfiguration&)> apply;
};
} // namespace

// The passes share one board and one graph. Each ends with a revert that has to restore the
// applied values, otherwise the next edit would start with Apply already offered and its count of
// one signal would fail.
TEST_F(RadarViewTest, EveryKindOfEditOffersApplyAndRevertTakesItBack)
{
    const Edit edits[] = {
        {"max range",
         [](RadarDeviceConfiguration& c) { c.metrics()->setMaxRangeM(c.metrics()->maxRangeM() / 2); }},
        {"Tx power",
         [](RadarDeviceConfiguration& c) { c.metrics()->setTxPowerLevel(c.metrics()->txPowerLevel() - 1); }},
        {"Rx antennas",
         [](RadarDeviceConfiguration& c) { c.metrics()->rx()->set(0, !c.metrics()->rx()->get(0)); }},
        {"application",
         [](RadarDeviceConfiguration& c) { c.setApplication(RadarConstants::PresenceSensing); }},
    };
    connectBoard();
    // Created after connectBoard, so signals from the connect itself are not counted.
    QSignalSpy changes(&m_graph->view, &RadarView::revertApplyAvailableChanged);
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        changes.clear();
        edit.apply(*m_graph->gui());
        EXPECT_TRUE(m_graph->view.revertApplyAvailable());
        // The signal marks a flip of the state, not a changed setting: false to true gives 1 here,
        // and the revert's true to false brings the running total to 2.
        EXPECT_EQ(changes.size(), 1);
        m_graph->view.revertConfiguration();
        EXPECT_FALSE(m_graph->view.revertApplyAvailable());
        EXPECT_EQ(changes.size(), 2);
    }
}

// Segmentation is applied first and becomes the running application, so the later edit differs
// from the applied state in the segment list alone.
TEST_F(RadarViewTest, ApplicationSettingsEditsOfTheRunningApplicationOfferApply)
{
    connectBoard();
    m_graph->gui()->setApplication(RadarConstants::Segmentation);
    ASSERT_TRUE(m_graph->view.applyGuiConfiguration());
    ASSERT_FALSE(m_graph->view.revertApplyAvailable());

    SegmentationConfiguration* segmentation = m_graph->gui()->segmentation();
    // Picks a size that differs from the current one, so the setter makes a real change: a list of
    // 1 becomes 2, and a list of 3 would become 1.
    segmentation->setSegmentListSize(segmentation->segmentsDegrees().size() == 1 ? 2 : 1);
    EXPECT_TRUE(m_graph->view.revertApplyAvailable());
    EXPECT_TRUE(m_graph->view.applyGuiConfiguration());
    EXPECT_FALSE(m_graph->view.revertApplyAvailable()) << "a successful apply leaves nothing to apply";
}

// The coordinator's log tells a refusal by the view from a refusal further down: FakeCoordinator
// logs a request before carrying it out, so an empty list means that the view stopped it.
TEST_F(RadarViewTest, ApplyReachesTheCoordinatorOnlyWhenTheApplicationCanRun)
{
    connectBoard();
    // A new application comes with its own defaults.
    m_graph->gui()->setApplication(RadarConstants::PresenceSensing);
    EXPECT_TRUE(m_graph->view.applyGuiConfiguration());
    EXPECT_EQ(m_graph->coordinator.calls, QStringList{"applyGuiConfiguration"});
    EXPECT_EQ(m_graph->applied()->application(), RadarConstants::PresenceSensing);

    // Presence sensing takes a single Rx antenna.
    m_graph->coordinator.calls.clear();
    // Two enabled antennas break the rule of presence sensing. The applied configuration must keep
    // the single antenna it got with the application's defaults.
    m_graph->gui()->metrics()->rx()->setFromIndexes({1, 3});
    EXPECT_FALSE(m_graph->view.applyGuiConfiguration());
    EXPECT_TRUE(m_graph->coordinator.calls.isEmpty());
    EXPECT_EQ(m_graph->applied()->metrics()->rx()->getNumberOfEnabled(), 1);

    // The log needs no clearing here: the refused apply added nothing, so the one entry expected
    // below belongs to this apply.
    m_graph->gui()->metrics()->rx()->setFromIndexes({1});
    EXPECT_TRUE(m_graph->view.applyGuiConfiguration());
    EXPECT_EQ(m_graph->coordinator.calls, QStringList{"applyGuiConfiguration"});
    EXPECT_EQ(m_graph->applied()->metrics()->rx()->getEnabled(), QVector<int>{1});

    // Only the last entry is compared, since the log still holds the apply before it.
    m_graph->view.applyDefaultConfiguration();
    EXPECT_EQ(m_graph->coordinator.calls.last(), "applyDefaultConfiguration");
}

// Saves the applied state, moves the board away from it and loads it back; then tries files that
// must fail without any request to the coordinator.
TEST_F(RadarViewTest, SavedSettingsLoadBackAndBrokenFilesLeaveTheBoardAlone)
{
    connectBoard();
    const float savedMaxRange = m_graph->applied()->metrics()->maxRangeM();
    const QString saved = m_dir.filePath("settings.json");
    ASSERT_TRUE(m_graph->view.saveConfiguration(saved));

    // Halves the range so that loading the file has something to restore.
    m_graph->gui()->metrics()->setMaxRangeM(savedMaxRange / 2);
    m_graph->gui()->recalcConfig();
    ASSERT_TRUE(m_graph->view.applyGuiConfiguration());
    // Without this guard the load could do nothing and the comparison after it would still pass.
    ASSERT_NE(m_graph->applied()->metrics()->maxRangeM(), savedMaxRange);
    m_graph->coordinator.calls.clear();

    // A loaded file takes the same way as a manual apply, through the coordinator's
    // applyGuiConfiguration, and makes exactly one request.
    EXPECT_TRUE(m_graph->view.applyConfiguration(saved));
    EXPECT_EQ(m_graph->coordinator.calls, QStringList{"applyGuiConfiguration"});
    EXPECT_NEAR(m_graph->applied()->metrics()->maxRangeM(), savedMaxRange, 0.01);

    struct Broken
    {
        const char* name;
        QString path;
    };
    // The three files fail for different reasons: nothing to open, text that does not parse, and
    // well-formed JSON whose type names ZR4330 while a ZR4310 is connected.
    const Broken broken[] = {
        {"missing file", m_dir.filePath("absent.json")},
        {"not JSON", writeFile("garbage.json", "{ this is not json")},
        {"another chip's file",
         writeFile("other.json", R"({"type": "ZR4330_Configuration", "version": "1.0"})")},
    };
    for (const Broken& file : broken)
    {
        SCOPED_TRACE(file.name);
        m_graph->coordinator.calls.clear();
        EXPECT_FALSE(m_graph->view.applyConfiguration(file.path));
        EXPECT_TRUE(m_graph->coordinator.calls.isEmpty())
            << "nothing is applied, the acquisition is not paused";
        EXPECT_NEAR(m_graph->applied()->metrics()->maxRangeM(), savedMaxRange, 0.01);
    }
    // The parent folders do not exist, so the save has to report failure rather than success
    // without a file.
    EXPECT_FALSE(m_graph->view.saveConfiguration(m_dir.filePath("no/such/folder/settings.json")));
}

// Here the file itself is good and the simulated board fails, so the load gets further than with a
// broken file and has to put the user's edits back.
TEST_F(RadarViewTest, AFileTheBoardRefusesLeavesThePanelsWithTheEditsOfBefore)
{
    connectBoard();
    const float appliedMaxRange = m_graph->applied()->metrics()->maxRangeM();
    const QString saved = m_dir.filePath("settings.json");
    ASSERT_TRUE(m_graph->view.saveConfiguration(saved));
    m_graph->gui()->metrics()->setMaxRangeM(appliedMaxRange / 2);
    m_graph->gui()->recalcConfig();
    // The edited values are read back after recalcConfig, not assumed to be exactly half, because
    // they are what the panels hold when the load starts.
    const float editedMaxRange = m_graph->gui()->metrics()->maxRangeM();
    const uint32_t editedSamples = m_graph->gui()->parameters()->numSamplesPerChirp();
    ASSERT_NE(editedMaxRange, appliedMaxRange);

    // The board refuses the file's metrics ("Cannot translate metrics to
    // config"), then its configuration ("Cannot set device config").
    for (const qdx_Sim_Op_t op : {QDX_SIM_OP_TRANSLATE_METRICS, QDX_SIM_OP_SET_CONFIG})
    {
        SCOPED_TRACE(op);
        // Arms the failure anew in each pass, for one operation on this board. The second pass
        // also relies on the first having left the edits in place, as both compare with the same
        // edited values.
        qdx_sim_inject_error(op, ViewGraph::kZR4310, QDX_ERROR_INVALID_CONFIG, 1);
        EXPECT_FALSE(m_graph->view.applyConfiguration(saved));
        EXPECT_FLOAT_EQ(m_graph->gui()->metrics()->maxRangeM(), editedMaxRange);
        EXPECT_EQ(m_graph->gui()->parameters()->numSamplesPerChirp(), editedSamples);
        EXPECT_FLOAT_EQ(m_graph->applied()->metrics()->maxRangeM(), appliedMaxRange);
        EXPECT_TRUE(m_graph->view.revertApplyAvailable()) << "the edits are still there to apply";
    }
}

TEST_F(RadarViewTest, SuggestedFileNameCarriesTheDeviceNameAndTheSecond)
{
    connectBoard();
    const QString name = m_graph->view.suggestGeneralConfigFileName();
    const QString device = m_graph->gui()->deviceInfo()->deviceName();
    // An empty name would still match a pattern that begins with _Settings_, so it is ruled out
    // first.
    ASSERT_FALSE(device.isEmpty());
    // The whole name must match: device name, _Settings_, eight digits, a hyphen, six digits and
    // .json. The device name is escaped so that characters such as a dot or a bracket count
    // literally.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^%1_Settings_\\d{8}-\\d{6}\\.json$").arg(QRegularExpression::escape(device)))
            .match(name)
            .hasMatch())
        << name.toStdString();
}

// The spies are created before the connect because the test counts the signals that the connect
// causes.
TEST_F(RadarViewTest, StateIsRelayedFromThePipelineCoordinatorAndReplay)
{
    RadarView& view = m_graph->view;
    QSignalSpy active(&view, &RadarView::isActiveChanged);
    QSignalSpy connected(&view, &RadarView::isConnectedChanged);
    QSignalSpy recording(&view, &RadarView::isRecordingActiveChanged);
    QSignalSpy parsing(&view, &RadarView::isParsingActiveChanged);
    QSignalSpy fifo(&view, &RadarView::fifoOverflowCounterChanged);
    QSignalSpy messages(&view, &RadarView::enqueueUserMessage);
    QSignalSpy total(&view, &RadarView::totalFramesNumberChanged);
    QSignalSpy type(&view, &RadarView::radarTypeChanged);

    EXPECT_FALSE(view.isActive());
    connectBoard();
    EXPECT_TRUE(view.isActive());
    EXPECT_TRUE(view.isConnected());
    EXPECT_EQ(view.radarType(), RadarConstants::ZR4310);
    EXPECT_GE(type.size(), 1);
    EXPECT_EQ(connected.size(), 1);
    // The coordinator emits both isConnectedChanged and isAcquisitionActiveChanged while
    // connecting, yet the view may announce its activity only once.
    EXPECT_EQ(active.size(), 1);

    view.startRecording();
    EXPECT_TRUE(view.isRecordingActive());
    view.stopRecording();
    // One signal for the start and one for the stop, both emitted by the pipeline's setRecording
    // and passed on by the view.
    EXPECT_EQ(recording.size(), 2);
    EXPECT_EQ(m_graph->processing.calls, (QStringList{"startRecording", "stopRecording"}));

    // Emits the signal directly; the fake's parsing flag stays false, so this checks the relay and
    // not the getter.
    emit m_graph->processing.isParsingActiveChanged(true);
    EXPECT_EQ(parsing.size(), 1);
    m_graph->coordinator.setFifoOverflows(3);
    EXPECT_EQ(fifo.size(), 1);
    EXPECT_EQ(view.fifoOverflowCounter(), 3);
    emit m_graph->coordinator.enqueueUserMessage(Constants::UserMessageType::Error, "m", "d");
    EXPECT_EQ(messages.size(), 1);

    m_graph->coordinator.disconnect();
    EXPECT_FALSE(view.isActive());

    // A replay without a board keeps the mode active and announces its length.
    m_graph->playback.total = 42;
    // The total is set first because setActive emits the only signal this replay sends; the view
    // has to announce the new length in response to it.
    m_graph->playback.setActive(true);
    EXPECT_TRUE(view.isActive());
    EXPECT_TRUE(view.isPlaybackActive());
    EXPECT_EQ(view.totalFramesNumber(), 42);
    EXPECT_GE(total.size(), 1);
}

// No board is needed, as the chart data belongs to the pipeline. The pointers must be those of the
// fake's own members, not of copies, and a chart the fake has no data for, such as Segmentation,
// gives null.
TEST_F(RadarViewTest, ChartDataReachesQmlAsObjectsWhereTheyHaveProperties)
{
    RadarView& view = m_graph->view;
    EXPECT_EQ(view.chartDataObject(Constants::Chart::PresenceSensing), &m_graph->processing.presence);
    EXPECT_EQ(view.getChartData(Constants::Chart::TimeDomain), &m_graph->processing.timeDomain);
    EXPECT_EQ(view.getRangeDopplerChartData(), &m_graph->processing.rangeDoppler);
    EXPECT_EQ(view.chartDataObject(Constants::Chart::Segmentation), nullptr);
}

TEST_F(RadarViewTest, FirmwareCheckAsksWithTheBoardsVersion)
{
    connectBoard();
    m_graph->firmware.offered = QStringLiteral("9.9.9");
    EXPECT_EQ(m_graph->view.checkIfNewFirmwareIsAvailable(), "9.9.9");
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(m_graph->firmware.asked.size(), 1);
    EXPECT_EQ(m_graph->firmware.asked.first(), m_graph->device.getFirmwareVersion());
}

TEST_F(RadarViewTest, BothTxAntennasSurviveTheApplyOnTheTwoTxChip)
{
    connectBoard(ViewGraph::kZR4330);
    // set() counts antennas from 0 while getEnabled() lists them from 1, so index 1 switches on
    // antenna 2 and the result is {1, 2}.
    m_graph->gui()->metrics()->tx()->set(1, true);
    ASSERT_EQ(m_graph->gui()->metrics()->tx()->getEnabled(), (QVector<int>{1, 2}));
    m_graph->gui()->parameters()->setMimoMode(QStringLiteral("tdm"));
    EXPECT_TRUE(m_graph->view.revertApplyAvailable());
    ASSERT_TRUE(m_graph->view.applyGuiConfiguration());
    // Both sides are checked because an apply could lose the second antenna in the applied
    // configuration or in the GUI one.
    EXPECT_EQ(m_graph->applied()->metrics()->tx()->getEnabled(), (QVector<int>{1, 2}));
    EXPECT_EQ(m_graph->gui()->metrics()->tx()->getEnabled(), (QVector<int>{1, 2}));
    EXPECT_FALSE(m_graph->view.revertApplyAvailable());
}
