// The CW view over a simulated board: Apply and Cancel follow the
// difference between the GUI and the device configuration, the frame state
// follows capture and apply, file loading applies once, and the requests
// reach the coordinator, the configuration manager and the firmware source.

#include "CwViewFixture.h"

#include <ISeriesChartData.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

using namespace CwView;

namespace
{
// Exercises the view's C++ interface on a connected simulated board, without any QML. Tests edit
// the GUI configuration, call the view, and compare the GUI and device configurations, while
// signal spies count what the view announces. The graph's coordinator, configuration manager and
// firmware source record the requests they get, which shows where each call ended up. The recorded
// calls and counters build up during a test, so setup steps count too unless they are cleared.
class RadarCWViewTest : public ::testing::Test
{
protected:
    // A failed connection is a fatal failure in SetUp, so the test body is then skipped.
    void SetUp() override { ASSERT_TRUE(graph.connect(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310)); }

    RadarDeviceCWConfig* gui() { return graph.config.guiConfig(); }

    ViewGraph graph;
    // Refers into graph and is therefore declared after it.
    RadarCWView& view = graph.view;
};
} // namespace

TEST_F(RadarCWViewTest, RevertApplyFollowsEveryKindOfGuiEdit)
{
    struct Edit
    {
        const char* name;
        std::function<void(RadarDeviceCWConfig*)> apply;
    };
    // Most edits derive the new value from the current one, so they surely make a difference. The
    // duty cycle is fixed at 40 and relies on another value being applied.
    const std::vector<Edit> edits{
        {"dac", [](RadarDeviceCWConfig* c) { c->params()->setDac(c->params()->dac() + 1); }},
        {"duty cycle", [](RadarDeviceCWConfig* c) { c->params()->setDutyCycle(40); }},
        {"adc", [](RadarDeviceCWConfig* c) { c->params()->setAdcDoubleMSB(!c->params()->adcDoubleMSB()); }},
        {"rx antenna", [](RadarDeviceCWConfig* c) { c->rxAntennas()->set(1, !c->rxAntennas()->get(1)); }},
        {"tx antenna", [](RadarDeviceCWConfig* c) { c->txAntennas()->set(0, !c->txAntennas()->get(0)); }},
    };
    ASSERT_FALSE(view.revertApplyAvailable());
    for (const Edit& edit : edits)
    {
        // A new spy for each edit starts at zero, so the edit must bring the count to one and the
        // revert to two. A repeated signal for the same state would fail.
        QSignalSpy changed(&view, &RadarCWView::revertApplyAvailableChanged);
        edit.apply(gui());
        EXPECT_TRUE(view.revertApplyAvailable()) << edit.name;
        EXPECT_EQ(changed.size(), 1) << edit.name;

        view.revertConfig();
        EXPECT_FALSE(view.revertApplyAvailable()) << edit.name;
        EXPECT_EQ(changed.size(), 2) << edit.name;
    }

    // An apply through the coordinator leaves nothing to apply.
    gui()->params()->setDutyCycle(60);
    ASSERT_TRUE(view.revertApplyAvailable());
    EXPECT_TRUE(view.applyGuiConfig());
    // filter("apply") keeps the calls whose name contains that text, so the single entry proves
    // one apply request and no other kind.
    EXPECT_EQ(graph.coordinator.calls.filter("apply"), QStringList{"applyGuiConfig"});
    EXPECT_FALSE(view.revertApplyAvailable());
    EXPECT_EQ(graph.config.deviceConfig()->params()->dutyCycle(), 60u);

    // The property's own write signals only a change.
    QSignalSpy changed(&view, &RadarCWView::revertApplyAvailableChanged);
    // The property is already false, so this write must stay silent; the following write of true
    // signals once.
    view.setProperty("revertApplyAvailable", false);
    EXPECT_EQ(changed.size(), 0);
    view.setProperty("revertApplyAvailable", true);
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(RadarCWViewTest, FrameIsAvailableFromCaptureUntilTheNextApply)
{
    QSignalSpy available(&view, &RadarCWView::isFrameAvailableChanged);
    QSignalSpy charts(&view, &RadarCWView::chartsDataUpdated);
    QSignalSpy configured(&view, &RadarCWView::radarConfigurationUpdated);
    ASSERT_FALSE(view.isFrameAvailable());

    view.startEmission();
    ASSERT_TRUE(view.isEmissionActive());
    view.captureFrame();
    EXPECT_TRUE(view.isFrameAvailable());
    EXPECT_EQ(available.size(), 1);
    EXPECT_EQ(charts.size(), 1);
    // The view hands out the chart object of the processing itself, not a copy. For a chart that
    // this mode lacks, such as RangeDoppler, it returns null.
    ISeriesChartData* time = view.getChartData(Constants::Chart::TimeDomain);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time, graph.processing.getChartData(Constants::Chart::TimeDomain));
    EXPECT_EQ(view.getChartData(Constants::Chart::RangeDoppler), nullptr);

    // A second frame refreshes the charts but the state stays.
    view.captureFrame();
    EXPECT_EQ(available.size(), 1);
    EXPECT_EQ(charts.size(), 2);

    // Every applied configuration drops the frame, without a chart refresh.
    EXPECT_TRUE(view.applyDefaultConfig());
    EXPECT_FALSE(view.isFrameAvailable());
    // The second signal is the change back to false. The unchanged chart count shows that dropping
    // the frame does not redraw the charts.
    EXPECT_EQ(available.size(), 2);
    EXPECT_EQ(charts.size(), 2);
    EXPECT_EQ(configured.size(), 1);
    EXPECT_EQ(graph.coordinator.calls.filter("apply"), QStringList{"applyDefaultConfig"});
}

TEST_F(RadarCWViewTest, LoadingAFileAppliesItOnceAndARefusedFileNotAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath("cw.json");
    // The file is written with 70 and the device is then set to 20, so a successful load has to
    // change the applied value visibly.
    gui()->params()->setDutyCycle(70);
    ASSERT_TRUE(view.applyGuiConfig());
    ASSERT_TRUE(view.saveConfig(saved));

    gui()->params()->setDutyCycle(20);
    ASSERT_TRUE(view.applyGuiConfig());
    // The preparation has already applied twice, so the counters are reset to count only what the
    // load causes.
    graph.config.guiApplies = 0;
    graph.coordinator.calls.clear();

    EXPECT_TRUE(view.loadConfig(saved));
    EXPECT_EQ(graph.config.guiApplies, 1);
    EXPECT_EQ(graph.config.deviceConfig()->params()->dutyCycle(), 70u);
    // Applied directly, not with the emission paused by the coordinator.
    EXPECT_TRUE(graph.coordinator.calls.isEmpty()) << graph.coordinator.calls.join(',').toStdString();

    struct Refused
    {
        const char* name;
        QByteArray content;
    };
    // The three files fail at different points: one does not exist, one is not JSON, and one is
    // valid JSON that names another board type. The null QByteArray marks the file that must not
    // be created.
    const std::vector<Refused> refused{
        {"missing.json", QByteArray()},
        {"garbage.json", "{ not json"},
        {"other-board.json", R"({"json_version": {"type": "ZR4330_CW", "version": "1.0"}})"},
    };
    for (const Refused& file : refused)
    {
        const QString path = dir.filePath(file.name);
        if (!file.content.isNull())
        {
            // The file object lives only in this block, so its destructor closes and flushes the
            // file before the view reads it.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.content);
        }
        const int loads = graph.config.loads;
        const int appliesBefore = graph.config.guiApplies;
        EXPECT_FALSE(view.loadConfig(path)) << file.name;
        // A refused file still reaches the configuration manager, exactly once and without a
        // second attempt.
        EXPECT_EQ(graph.config.loads, loads + 1) << file.name;
        // The manager may re-apply its backup itself; the view adds nothing.
        EXPECT_LE(graph.config.guiApplies - appliesBefore, 1) << file.name;
        EXPECT_EQ(graph.config.deviceConfig()->params()->dutyCycle(), 70u) << file.name;
    }
}

// As in the other modes, a load is whole or nothing: when the file or the
// board refuses it, the panels show the edits the user had made before.
TEST_F(RadarCWViewTest, ARefusedLoadLeavesThePanelsWithTheEditsOfBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath("cw.json");
    // Three different values tell the sources apart: 70 in the file, 20 on the device, and later
    // 35 as the pending edit.
    gui()->params()->setDutyCycle(70);
    ASSERT_TRUE(view.applyGuiConfig());
    ASSERT_TRUE(view.saveConfig(saved));
    gui()->params()->setDutyCycle(20);
    ASSERT_TRUE(view.applyGuiConfig());
    const QString garbage = dir.filePath("garbage.json");
    {
        QFile out(garbage);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{ not json");
    }

    struct Case
    {
        const char* name;
        QString path;
        bool boardRefuses;
    };
    for (const Case& c :
         {Case{"the file is refused", garbage, false}, Case{"the board refuses it", saved, true}})
    {
        SCOPED_TRACE(c.name);
        gui()->params()->setDutyCycle(35);
        ASSERT_TRUE(view.revertApplyAvailable());
        // Here the file is good and the simulated board rejects the DAC setting, so the load fails
        // only after the file's values have been taken over.
        if (c.boardRefuses)
            qdx_sim_inject_error(QDX_SIM_OP_CW_SET_DAC, ViewGraph::kZR4310, QDX_ERROR_INVALID_CONFIG, 1);
        EXPECT_FALSE(view.loadConfig(c.path));
        // The edit must be back at 35. A value of 70 would come from the file, and 20 from the
        // device.
        EXPECT_EQ(gui()->params()->dutyCycle(), 35u);
        EXPECT_EQ(graph.config.deviceConfig()->params()->dutyCycle(), 20u);
        EXPECT_TRUE(view.revertApplyAvailable()) << "the edit is still there to apply";
        // An injected error that was not used up would otherwise reach later steps, so it is
        // cleared in both cases.
        qdx_sim_clear_error(QDX_SIM_OP_CW_SET_DAC);
    }
}

TEST_F(RadarCWViewTest, RequestsReachTheirOwnersAndSignalsAreRelayed)
{
    QSignalSpy emission(&view, &RadarCWView::isEmissionActiveChanged);
    view.startEmission();
    EXPECT_TRUE(view.isEmissionActive());
    view.stopEmission();
    EXPECT_FALSE(view.isEmissionActive());
    EXPECT_EQ(emission.size(), 2);
    // The complete call list is compared, so each request must arrive once, in this order and with
    // nothing in between.
    EXPECT_EQ(graph.coordinator.calls, (QStringList{"startEmission", "stopEmission"}));

    // This request goes to the configuration manager, whose counter shows that it arrived once.
    view.applyRangeSpectrumConfigurationRuntime();
    EXPECT_EQ(graph.config.runtimeUpdates, 1);

    QSignalSpy messages(&view, &RadarCWView::enqueueUserMessage);
    // The message is emitted on the coordinator, and the view must pass on its type, text and
    // details unchanged and in the same order.
    emit graph.coordinator.enqueueUserMessage(Constants::UserMessageType::Warning, "msg", "details");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).value<Constants::UserMessageType>(), Constants::UserMessageType::Warning);
    EXPECT_EQ(messages.at(0).at(1).toString(), "msg");
    EXPECT_EQ(messages.at(0).at(2).toString(), "details");

    // The connection state is the device's, announced by the coordinator.
    QSignalSpy connected(&view, &RadarCWView::isConnectedChanged);
    EXPECT_TRUE(view.isConnected());
    graph.coordinator.disconnect();
    EXPECT_EQ(connected.size(), 1);
    EXPECT_FALSE(view.isConnected());
}

TEST_F(RadarCWViewTest, DeviceNamesTheRadarTypeAndTheSuggestedFile)
{
    EXPECT_EQ(view.radarType(), RadarConstants::ZR4310);
    // QML reads the type through the property system, so the property must agree with the C++
    // getter.
    EXPECT_EQ(view.property("radarType").toInt(), static_cast<int>(RadarConstants::ZR4310));
    EXPECT_EQ(view.deviceInfo(), graph.config.deviceInfo());
    EXPECT_EQ(view.guiConfig(), graph.config.guiConfig());
    EXPECT_EQ(view.deviceConfig(), graph.config.deviceConfig());
    EXPECT_EQ(view.userSettings(), graph.config.userSettings());

    const QString name = view.suggestGeneralConfigFileName();
    // The name starts with the board's name, followed by eight digits for the date, a dash and six
    // digits for the time. The pattern limits hours, minutes and seconds only loosely.
    EXPECT_TRUE(
        QRegularExpression(R"(^ZR4310_Settings_20\d{6}-[0-2]\d[0-5]\d[0-5]\d\.json$)").match(name).hasMatch())
        << name.toStdString();

    QSignalSpy type(&view, &RadarCWView::radarTypeChanged);
    // The radar type is derived from the device name, so renaming the device must change the type
    // and signal it once.
    graph.config.deviceInfo()->setDeviceName("ZR4311P");
    EXPECT_EQ(type.size(), 1);
    EXPECT_EQ(view.radarType(), RadarConstants::ZR4311P);
}

TEST_F(RadarCWViewTest, FirmwareCheckAsksWithTheBoardsVersion)
{
    // The firmware source answers with this text and records the version it was asked with.
    graph.firmware.offered = "2.5.0";
    EXPECT_EQ(view.checkIfNewFirmwareIsAvailable(), "2.5.0");
    ASSERT_EQ(graph.firmware.asked.size(), 1);
    EXPECT_EQ(graph.firmware.asked.at(0), graph.device.getFirmwareVersion());
    // Rules out that the comparison above succeeds merely because both versions are empty.
    EXPECT_FALSE(graph.firmware.asked.at(0).isEmpty());

    // Without a firmware source in the registry nothing is offered.
    RadarCWView bare(&graph.device, &graph.config, &graph.controller, &graph.processing, &graph.coordinator,
                     nullptr);
    // The second view shares the graph's objects but has a null firmware source, and has to answer
    // with an empty string.
    EXPECT_EQ(bare.checkIfNewFirmwareIsAvailable(), QString());
}
