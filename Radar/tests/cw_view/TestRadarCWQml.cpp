// The QML module "RadarCW" against the host's QML: every file loads without
// a warning, the connected board gets the mode's workspace (and loses it on
// disconnect), the actions follow the view's state, the panels write the
// GUI configuration and offer what the chip has, and the logging window
// writes only usable settings.

#include "CwViewFixture.h"

#include <Radar/Radar.h>

#include <HostAction.h>
#include <HostActions.h>
#include <HostHarness.h>
#include <HostMenu.h>
#include <ItemAreas.h>
#include <SideToolbar.h>
#include <Workspace.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

// Runs the radar module in a windowless host and joins it to the view of a separate object graph,
// which the QML reaches as the context property radarCWView. A test connects a board through the
// graph's coordinator, lets the event loop run so that the QML can react, and then looks up
// actions, menus, tools and items by their names. User input is imitated by calling QML methods or
// emitting control signals, and its effect is read from the GUI configuration of the same graph.
// Each test ends by requiring that the engine has collected no warnings.
extern "C" IModule* CreateModule();

using namespace CwView;

namespace
{
// RadarCWModule.qml has to stay first, because the load test takes the front entry as the module
// view and detaches it from the board.
const char* const kFiles[] = {
    "RadarCWModule.qml",       "RadarCWTxParameters.qml",       "RadarCWTestSignalGenerator.qml",
    "RadarCWRxParameters.qml", "RadarCWBasebandParameters.qml", "RadarCWADCParameters.qml",
    "RadarCWCSVOptions.qml"};

// These ids must be registered after a connect and gone after a disconnect. The id "acquisition"
// is not among them, since it is tested as disabled and hidden, not as added and removed.
const char* const kModeActions[] = {"cwCsvLogData",    "cwCaptureData", "cwEmission", "applyChanges",
                                    "saveToJson",      "loadFromJson",  "revert",     "restoreConfiguration",
                                    "checkForUpdates", "cwCSVSettings"};

class RadarCWQml : public ::testing::Test
{
protected:
    // The context property is set once the host has started and before a test can connect a board,
    // so the module finds the view when the connection is announced.
    void SetUp() override
    {
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        m_harness->addModule(CreateModule());
        ASSERT_TRUE(m_harness->start());
        // The engine does not take ownership of a context property's object. The view stays part
        // of m_graph, which must therefore outlive the QML.
        m_harness->host().engine()->rootContext()->setContextProperty(QStringLiteral("radarCWView"),
                                                                      &m_graph->view);
        m_harness->processEvents(20);
    }
    // This also runs after a failed assertion in a test, when a board may still be connected. The
    // disconnect comes while the host still runs, and the harness goes before the graph because
    // the QML refers to the view inside it.
    void TearDown() override
    {
        if (m_graph->coordinator.isConnected())
            m_graph->coordinator.disconnect();
        m_harness->stop();
        m_harness.reset();
        m_graph.reset();
    }

    QObject* load(const char* file, const QVariantMap& properties = {})
    {
        return m_harness->createQml(QUrl(QStringLiteral("qrc:/RadarCW/%1").arg(QLatin1String(file))),
                                    properties);
    }
    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }

    // ASSERT_TRUE needs a function that returns void and leaves only this helper. The events that
    // follow give the QML time to build the mode's workspace.
    void connectBoard(const char* uuid, int shieldType)
    {
        ASSERT_TRUE(m_graph->connect(uuid, shieldType));
        m_harness->processEvents(50);
    }

    HostAction* action(const char* id) { return m_harness->host().actions()->get(QLatin1String(id)); }
    // A missing action counts as disabled, so a false result alone does not prove that the action
    // exists.
    bool enabled(const char* id)
    {
        HostAction* a = action(id);
        return a && a->enabled();
    }

    // Opens a side panel and returns its item.
    QQuickItem* panel(const char* panelId, const char* objectName)
    {
        m_harness->host().sideToolbar()->openPanel(QLatin1String(panelId));
        // The lookup comes after the event loop has run, so that the opened panel can finish
        // creating its items.
        m_harness->processEvents(20);
        return m_harness->findItem(QLatin1String(objectName));
    }

    RadarDeviceCWConfig* gui() { return m_graph->config.guiConfig(); }

    // Built with the fixture, so the view exists before SetUp publishes it. Being declared before
    // the harness, it is also destroyed after it.
    std::unique_ptr<ViewGraph> m_graph = std::make_unique<ViewGraph>();
    std::unique_ptr<HostHarness> m_harness;
};
} // namespace

// The first round loads the files while no board is connected, so their bindings have to cope with
// that state. The second round repeats the panels with a board present.
TEST_F(RadarCWQml, EveryFileLoadsWithoutAndWithABoard)
{
    std::vector<QObject*> loaded;
    for (const char* file : kFiles)
    {
        loaded.push_back(load(file));
        // EXPECT lets the loop go on, so one run names each file that fails to load.
        EXPECT_NE(loaded.back(), nullptr) << file;
    }
    // Bindings and delayed work can still warn after an object has been created, so the events run
    // before the warnings are read.
    m_harness->processEvents(50);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
    // The radar module's own CW view is the one that reacts to the board.
    loaded.front()->setProperty("view", QVariant::fromValue<QObject*>(nullptr));

    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    for (const char* file : kFiles)
    {
        if (QLatin1String(file) != QLatin1String("RadarCWModule.qml")) // one module view per window
        {
            EXPECT_NE(load(file), nullptr) << file;
        }
    }
    m_harness->processEvents(50);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// Follows one host through connect, disconnect and a second connect. The module object itself
// exists from the start; what comes and goes is what it adds to the host.
TEST_F(RadarCWQml, ConnectedBoardGetsTheWorkspaceAndLosesItOnDisconnect)
{
    Host& host = m_harness->host();
    ASSERT_NE(m_harness->findObject("radarCWModule"), nullptr);
    EXPECT_FALSE(host.actions()->contains("cwEmission"));

    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    for (const char* id : kModeActions)
        EXPECT_TRUE(host.actions()->contains(QLatin1String(id))) << id;
    // The mode keeps this action disabled. The next step enables it from outside and expects it to
    // be switched off again.
    EXPECT_FALSE(enabled("acquisition"));
    action("acquisition")->setEnabled(true); // as the host does after a connection change
    EXPECT_FALSE(enabled("acquisition"));
    // mid(1, 2) takes the second and third entries, which fixes both the order of the two actions
    // and their place directly after the first entry.
    EXPECT_EQ(host.menu()->children("device").mid(1, 2), (QStringList{"cwEmission", "cwCaptureData"}));
    // value(1) yields an empty string when the list is too short, so a missing entry fails the
    // comparison without an invalid access.
    EXPECT_EQ(host.menu()->children("recordAndPlayback").value(1), "cwCsvLogData");
    EXPECT_TRUE(host.menu()->children("helpMenu").contains("checkForUpdates"));
    EXPECT_EQ(host.menu()->children("settings").value(1), "cwCSVSettings");
    for (const char* hidden : {"playbackSeparator", "startPlayback", "acquisition"})
        EXPECT_FALSE(host.menu()->isVisible(QLatin1String(hidden))) << hidden;
    EXPECT_TRUE(host.toolbar()->contains("cwCsvLogDataButton"));
    EXPECT_TRUE(host.toolbar()->ids(1).contains("cwEmissionButton"));
    EXPECT_TRUE(host.toolbar()->ids(1).contains("cwCaptureDataButton"));
    EXPECT_TRUE(host.toolbar()->ids(2).contains("cwCsvLogDataButton"));
    // The whole list is compared, so the order of the tools and the absence of others are part of
    // the check.
    EXPECT_EQ(host.sideToolbar()->actionTools(),
              (QStringList{"saveToJson", "loadFromJson", "restoreConfiguration", "revert", "applyChanges"}));
    for (const char* open :
         {"txParameters", "testSignalGenerator", "rxParameters", "basebandParameters", "adcParameters"})
        EXPECT_TRUE(host.sideToolbar()->isPanelOpen(QLatin1String(open))) << open;
    // The device panel must be offered but stay closed, unlike the five parameter panels above.
    EXPECT_TRUE(host.sideToolbar()->hasPanel("deviceInfo"));
    EXPECT_FALSE(host.sideToolbar()->isPanelOpen("deviceInfo"));
    EXPECT_TRUE(host.workspace()->isOpen("timeDomain"));
    EXPECT_TRUE(host.workspace()->isOpen("frequency"));
    EXPECT_EQ(host.workspace()->viewName("frequency"), "Frequency Domain");
    QQuickItem* status = m_harness->findItem("cwDeviceNameStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), "ZR4310");
    QQuickItem* firmware = m_harness->findItem("cwFirmwareStatus");
    ASSERT_NE(firmware, nullptr);
    EXPECT_TRUE(firmware->property("text").toString().startsWith("(FW: "));
    QQuickItem* temperature = m_harness->findItem("cwTemperatureStatus");
    ASSERT_NE(temperature, nullptr);
    // No temperature has been set on the device information yet, and the text says so instead of
    // showing a number.
    EXPECT_EQ(temperature->property("text").toString(), "T: N/A");
    m_graph->config.deviceInfo()->setDeviceTemperature(QVariant(41.26));
    // The text must follow without another turn of the event loop. Only the prefix and the end of
    // "N/A" are checked, which leaves the rounding of 41.26 open.
    EXPECT_TRUE(temperature->property("text").toString().startsWith("T: "))
        << temperature->property("text").toString().toStdString();
    EXPECT_NE(temperature->property("text").toString(), "T: N/A");

    // The series carry the names of the CSV columns.
    gui()->rxAntennas()->setFromIndexes({1, 3});
    QObject* module = m_harness->findObject("radarCWModule");
    QVariant labels;
    // Functions written in QML take and return QVariant, so the antenna sets travel as QObject
    // pointers inside variants. With Tx1 enabled and Rx indexes 1 and 3, the labels are "Tx1Rx1"
    // and "Tx1Rx3"; setFromIndexes thus counts antennas from one, while get() counts from zero.
    QMetaObject::invokeMethod(module, "createAntennaLabels", Q_RETURN_ARG(QVariant, labels),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(gui()->txAntennas())),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(gui()->rxAntennas())));
    EXPECT_EQ(labels.toStringList(), (QStringList{"Tx1Rx1", "Tx1Rx3"}));
    // The legends show these names whole, without the standard mode's prefix.
    for (const char* id : {"timeDomain", "frequency"})
    {
        QQuickItem* view = host.workspace()->view(QLatin1String(id));
        ASSERT_NE(view, nullptr) << id;
        // findChild searches all levels below the view, so the plot may be nested at any depth.
        QObject* plot = view->findChild<QObject*>(QStringLiteral("seriesPlot"));
        ASSERT_NE(plot, nullptr) << id;
        EXPECT_EQ(plot->property("seriesPrefix").toString(), "") << id;
        EXPECT_EQ(plot->property("seriesNames").toStringList().value(0), "Tx1Rx1") << id;
    }

    m_graph->coordinator.disconnect();
    m_harness->processEvents(50);
    // Removal is checked entry by entry, because an id left behind would remain in the host
    // without its mode.
    for (const char* id : kModeActions)
        EXPECT_FALSE(host.actions()->contains(QLatin1String(id))) << id;
    // These entries were only hidden during the connection and have to be visible again.
    for (const char* shown : {"playbackSeparator", "startPlayback", "acquisition"})
        EXPECT_TRUE(host.menu()->isVisible(QLatin1String(shown))) << shown;
    EXPECT_FALSE(host.toolbar()->contains("cwEmissionButton"));
    EXPECT_FALSE(host.toolbar()->contains("cwCsvLogDataButton"));
    EXPECT_FALSE(host.statusBar()->contains("cwDeviceNameStatus"));
    EXPECT_FALSE(host.sideToolbar()->hasPanel("txParameters"));
    EXPECT_TRUE(host.sideToolbar()->actionTools().isEmpty());
    // The view type itself must be gone, which is more than a closed view.
    EXPECT_FALSE(host.workspace()->hasViewType("timeDomain"));

    // A second connection builds it again.
    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    EXPECT_TRUE(host.actions()->contains("cwEmission"));
    EXPECT_TRUE(host.workspace()->isOpen("timeDomain"));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// The steps build on each other: each one starts from the emission, frame and configuration state
// that the previous one left, so they cannot be reordered freely.
TEST_F(RadarCWQml, ActionsFollowEmissionDutyCycleAntennasAndFrame)
{
    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    // Capture needs both running emission and an applied duty cycle of 100. This precondition
    // makes the missing emission the reason why capture is off below.
    ASSERT_EQ(m_graph->config.deviceConfig()->params()->dutyCycle(), 100u);
    EXPECT_FALSE(enabled("cwCsvLogData"));
    EXPECT_FALSE(enabled("cwCaptureData")); // not emitting
    EXPECT_TRUE(enabled("cwEmission"));
    EXPECT_EQ(action("cwEmission")->text(), "Start Emission");
    EXPECT_FALSE(enabled("applyChanges"));
    EXPECT_FALSE(enabled("revert"));
    // Saving is offered while the GUI and the device agree. It goes off at the later edit, when
    // apply and revert come on.
    EXPECT_TRUE(enabled("saveToJson"));
    QQuickItem* captureButton = m_harness->findItem("cwCaptureDataButton");
    ASSERT_NE(captureButton, nullptr);
    // While capture is off, the tooltip tells what is required. Once emission runs it shrinks to
    // the plain name of the action.
    EXPECT_TRUE(
        captureButton->property("toolTipText").toString().startsWith("Capturing ADC data requires to:"));

    ASSERT_TRUE(m_harness->triggerAction("cwEmission"));
    m_harness->processEvents(20);
    EXPECT_TRUE(m_graph->view.isEmissionActive());
    EXPECT_EQ(captureButton->property("toolTipText").toString(), "Capture Data");
    EXPECT_EQ(action("cwEmission")->text(), "Stop Emission");
    EXPECT_TRUE(enabled("cwCaptureData"));
    // The shortcut is set while emission runs and is expected to be empty after the stop further
    // down.
    EXPECT_EQ(action("cwCaptureData")->shortcut(), "Ctrl+Space");

    ASSERT_TRUE(m_harness->triggerAction("cwCaptureData"));
    m_harness->processEvents(20);
    EXPECT_TRUE(m_graph->view.isFrameAvailable());
    // Logging needs a captured frame, so it becomes available only now although emission was
    // already running.
    EXPECT_TRUE(enabled("cwCsvLogData"));

    // A duty cycle below 100 keeps capture off even while emitting; the
    // apply also drops the frame.
    gui()->params()->setDutyCycle(50);
    m_harness->processEvents(20);
    EXPECT_TRUE(enabled("applyChanges"));
    EXPECT_TRUE(enabled("revert"));
    EXPECT_FALSE(enabled("saveToJson"));
    ASSERT_TRUE(m_harness->triggerAction("applyChanges"));
    m_harness->processEvents(20);
    // The apply must leave emission running, so the disabled capture below is due to the duty
    // cycle of 50 and not to a stop.
    EXPECT_TRUE(m_graph->view.isEmissionActive());
    EXPECT_FALSE(enabled("cwCaptureData"));
    EXPECT_FALSE(enabled("cwCsvLogData"));
    EXPECT_FALSE(enabled("applyChanges"));

    // No Tx antenna applied: emission cannot be started.
    ASSERT_TRUE(m_harness->triggerAction("cwEmission"));
    m_harness->processEvents(20);
    // Emission is stopped before the antennas are cleared, so the action now stands for a start,
    // which is what has to be refused.
    EXPECT_FALSE(m_graph->view.isEmissionActive());
    EXPECT_EQ(action("cwCaptureData")->shortcut(), "");
    gui()->txAntennas()->setFromIndexes({});
    ASSERT_EQ(gui()->txAntennas()->getNumberOfEnabled(), 0);
    ASSERT_TRUE(m_graph->view.applyGuiConfig());
    m_harness->processEvents(20);
    // The action follows the applied set, so the test first makes sure that the empty selection
    // has reached the device configuration.
    ASSERT_EQ(m_graph->config.deviceConfig()->txAntennas()->getNumberOfEnabled(), 0);
    EXPECT_FALSE(enabled("cwEmission"));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// Covers both directions of the bindings: a control writes its value, and a later change of the
// configuration must still show in that control.
TEST_F(RadarCWQml, PanelsWriteTheGuiConfigurationAndFollowIt)
{
    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    QQuickItem* tx = panel("txParameters", "radarCWTxParameters");
    ASSERT_NE(tx, nullptr);
    const int txCount = m_graph->config.deviceInfo()->numTxAntennas();
    ASSERT_GE(txCount, 1);
    QQuickItem* tx1 = m_harness->findItem("cwTxAntenna1");
    ASSERT_NE(tx1, nullptr);
    EXPECT_EQ(tx1->property("checked").toBool(), gui()->txAntennas()->get(0));
    // The boxes are numbered from one, so the number after the last antenna must not exist. A chip
    // with one antenna, for example, has no "cwTxAntenna2".
    EXPECT_EQ(m_harness->findItem(QStringLiteral("cwTxAntenna%1").arg(txCount + 1)), nullptr);

    // A user's click writes the set; a change elsewhere shows in the box.
    const bool before = gui()->txAntennas()->get(0);
    // toggle() changes the check state, but Qt Quick Controls emits toggled only for user
    // interaction. The test therefore emits it afterwards, when the handler can read the new
    // state.
    QMetaObject::invokeMethod(tx1, "toggle");
    QMetaObject::invokeMethod(tx1, "toggled");
    EXPECT_EQ(gui()->txAntennas()->get(0), !before);
    EXPECT_TRUE(tx->property("modified").toBool());
    m_graph->view.revertConfig();
    m_harness->processEvents(20);
    // The box has to follow the configuration again even though its state was changed directly
    // before.
    EXPECT_EQ(tx1->property("checked").toBool(), before);
    EXPECT_FALSE(tx->property("modified").toBool());

    // Tx power is shown only while emitting.
    QQuickItem* power = m_harness->findItem("cwTxPower1");
    ASSERT_NE(power, nullptr);
    // The power is known from here on, yet the text must stay empty until emission starts. Then
    // 3.14159 is shown with three decimals as 3.142.
    m_graph->config.deviceInfo()->setDeviceTxPower({3.14159f});
    EXPECT_EQ(power->property("text").toString(), "");
    m_graph->view.startEmission();
    m_harness->processEvents(20);
    EXPECT_EQ(power->property("text").toString(), "P: 3.142 [dBm]");

    // Sliders write scaled values.
    QQuickItem* dutyCycle = m_harness->findItem("cwDutyCycle");
    ASSERT_NE(dutyCycle, nullptr);
    QMetaObject::invokeMethod(dutyCycle, "set", Q_ARG(QVariant, 35));
    EXPECT_EQ(gui()->params()->dutyCycle(), 35u);
    QQuickItem* rf = m_harness->findItem("cwRfCenterFrequency");
    ASSERT_NE(rf, nullptr);
    // The slider's unit is 1e9 times that of the configuration, so the chip's limit is divided
    // before the comparison.
    const double rfMin = gui()->limits()->rfCenterFrequencyMin() / 1e9;
    // The lower end may be rounded up by less than 0.01 but must not lie below the chip's minimum.
    // The 1e-9 only absorbs floating point error.
    EXPECT_GE(rf->property("from").toDouble(), rfMin - 1e-9);
    EXPECT_LT(rf->property("from").toDouble(), rfMin + 0.01);
    const double target = rf->property("from").toDouble() + 0.5;
    QMetaObject::invokeMethod(rf, "set", Q_ARG(QVariant, target));
    // A slider value 0.5 above its lower end must arrive multiplied by 1e9. The tolerance of 1e4
    // equals 0.00001 on the slider's scale.
    EXPECT_NEAR(gui()->params()->rfCenterFrequency(), target * 1e9, 1e4);

    // ADC: a choice and the check box.
    QQuickItem* adc = panel("adcParameters", "radarCWADCParameters");
    ASSERT_NE(adc, nullptr);
    QQuickItem* conversions = m_harness->findItem("cwAdcConversionsCombo");
    ASSERT_NE(conversions, nullptr);
    EXPECT_EQ(conversions->property("count").toInt(), 4);
    // Emitting activated imitates a choice but does not move the selection itself. That
    // currentIndex becomes 3 shows that it is derived from the written "7 conversions".
    QMetaObject::invokeMethod(conversions, "activated", Q_ARG(int, 3));
    EXPECT_EQ(gui()->params()->adcNumOfConversions(), "7 conversions");
    EXPECT_EQ(conversions->property("currentIndex").toInt(), 3);
    EXPECT_TRUE(adc->property("modified").toBool());
    gui()->params()->setAdcNumOfConversions("1 conversion");
    EXPECT_EQ(conversions->property("currentIndex").toInt(), 1);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// Both boards are connected in turn to the same host, so the second round also shows that nothing
// chip specific remains from the first.
TEST_F(RadarCWQml, ChipDecidesTheTestModesAndTheAntiAliasFilter)
{
    // One row holds a board and what its panels must offer: the number of test modes, whether the
    // filter is shown, and the number of high pass cutoffs.
    struct Case
    {
        const char* uuid;
        int shieldType;
        int modes;
        bool antiAlias;
        int highPassCutoffs;
    };
    const Case cases[] = {{ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310, 2, false, 4},
                          {ViewGraph::kZR4311P, QDX_SHIELD_TYPE_ZR4311P, 5, true, 5}};
    for (const Case& c : cases)
    {
        connectBoard(c.uuid, c.shieldType);
        panel("testSignalGenerator", "radarCWTestSignalGenerator");
        // The items are looked up again in each round, since the disconnect takes the panels away
        // and pointers from the previous board must not be reused.
        QQuickItem* modes = m_harness->findItem("cwTestSignalModeCombo");
        ASSERT_NE(modes, nullptr) << c.uuid;
        EXPECT_EQ(modes->property("count").toInt(), c.modes) << c.uuid;
        QMetaObject::invokeMethod(modes, "activated", Q_ARG(int, 1));
        EXPECT_EQ(gui()->params()->testSignalMode(), "Baseband Test") << c.uuid;

        panel("basebandParameters", "radarCWBasebandParameters");
        QQuickItem* antiAlias = m_harness->findItem("cwAntiAliasCutoff");
        ASSERT_NE(antiAlias, nullptr) << c.uuid;
        // The control exists for both chips and is merely hidden for one, so its visibility is
        // tested and not its presence.
        EXPECT_EQ(antiAlias->isVisible(), c.antiAlias) << c.uuid;
        QQuickItem* cutoffs = m_harness->findItem("cwHighPassCutoffCombo");
        ASSERT_NE(cutoffs, nullptr) << c.uuid;
        EXPECT_EQ(cutoffs->property("count").toInt(), c.highPassCutoffs) << c.uuid;
        // Index 2 stands for 70 on both chips, although their lists have different lengths.
        QMetaObject::invokeMethod(cutoffs, "activated", Q_ARG(int, 2));
        EXPECT_EQ(gui()->params()->basebandHpCutoffFreq(), 70u) << c.uuid;

        m_graph->coordinator.disconnect();
        m_harness->processEvents(50);
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarCWQml, TypedSampleCountsAreValidatedBeforeTheyAreWritten)
{
    connectBoard(ViewGraph::kZR4310, QDX_SHIELD_TYPE_ZR4310);
    QQuickItem* rx = panel("rxParameters", "radarCWRxParameters");
    ASSERT_NE(rx, nullptr);
    EXPECT_NE(m_harness->findItem("cwRxAntenna1"), nullptr);
    QQuickItem* combo = m_harness->findItem("cwNumSamples");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("count").toInt(), 11);

    // An empty error text marks input that must be accepted and written.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Each text is meant to fail one rule only: 0 and 4096 are even but out of range, while 101 is
    // in range but odd. A minus sign already fails as a number. 4094 shows that the upper bound
    // itself is allowed.
    const Case cases[] = {{"", "Value cannot be empty"},
                          {"12a", "Text must be valid number"},
                          {"-4", "Text must be valid number"},
                          {"0", "Value must be between 2 and 4094"},
                          {"4096", "Value must be between 2 and 4094"},
                          {"101", "Value must be an even number"},
                          {"4094", ""},
                          {"100", ""}};
    for (const Case& c : cases)
    {
        // Starting each case from 64 makes a refusal visible: "101" must leave 64 in place,
        // whereas "100" must replace it with 100.
        gui()->params()->setRxNumSamples(64);
        QVariant written;
        QMetaObject::invokeMethod(rx, "submitNumSamples", Q_RETURN_ARG(QVariant, written),
                                  Q_ARG(QVariant, QString::fromLatin1(c.text)));
        EXPECT_EQ(rx->property("numSamplesErrorText").toString(), QLatin1String(c.error)) << c.text;
        EXPECT_EQ(written.toBool(), *c.error == '\0') << c.text;
        EXPECT_EQ(gui()->params()->rxNumSamples(), *c.error == '\0' ? QString(c.text).toUInt() : 64u)
            << c.text;
    }

    // Picking from the list writes at once.
    const int pick = m_graph->config.deviceConfig()->params()->rxNumSamples() == 256u ? 8 : 7;
    // Entry 7 is 256 and entry 8 is 512. The pick avoids the value already applied to the device,
    // because otherwise the panel would not count as modified.
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, pick));
    EXPECT_EQ(gui()->params()->rxNumSamples(), pick == 7 ? 256u : 512u);
    EXPECT_TRUE(rx->property("modified").toBool());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarCWQml, LoggingWindowWritesOnlyAPathAndAName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LoggingConfiguration* logging = m_graph->config.userSettings()->loggingConfiguration();
    logging->setLoggingPath(dir.path());
    logging->setLoggingFileName("CWmode_datalog");
    // The window is given the settings object directly as a property, so this test needs no
    // connected board.
    QObject* window =
        load("RadarCWCSVOptions.qml", {{"loggingConfiguration", QVariant::fromValue<QObject*>(logging)}});
    ASSERT_NE(window, nullptr);
    QMetaObject::invokeMethod(window, "open");
    m_harness->processEvents(20);
    QObject* name = window->findChild<QObject*>("cwFileNameTextField");
    ASSERT_NE(name, nullptr);
    // The window starts with the stored name and path, which are valid together, so OK is enabled
    // before any edit.
    EXPECT_EQ(name->property("text").toString(), "CWmode_datalog");
    EXPECT_EQ(window->property("path").toString(), dir.path());
    EXPECT_TRUE(window->property("okEnabled").toBool());
    EXPECT_EQ(window->property("title").toString(), "Logging Settings");

    struct Case
    {
        QString path;
        QString name;
        bool written;
    };
    const QString other = dir.filePath("other");
    // The accepted case must come last. It overwrites the stored settings, while the refused cases
    // expect the original path and name.
    const Case cases[] = {{QString(), "prefix", false}, {other, QString(), false}, {other, "prefix", true}};
    for (const Case& c : cases)
    {
        // Only the window's own fields change here; the settings must stay as they are until
        // applySettings runs.
        window->setProperty("path", c.path);
        name->setProperty("text", c.name);
        EXPECT_EQ(window->property("okEnabled").toBool(), c.written) << c.name.toStdString();
        QVariant written;
        // Called directly, the function does its own check and does not rely on the OK button
        // being disabled.
        QMetaObject::invokeMethod(window, "applySettings", Q_RETURN_ARG(QVariant, written));
        EXPECT_EQ(written.toBool(), c.written);
        EXPECT_EQ(logging->loggingPath(), c.written ? other : dir.path());
        EXPECT_EQ(logging->loggingFileName(), c.written ? "prefix" : "CWmode_datalog");
        QObject* dialog = window->property("validationErrorDialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("visible").toBool(), !c.written);
        // Closing the dialog resets its visibility, so the next case does not see the message of
        // this one.
        QMetaObject::invokeMethod(dialog, "close");
        m_harness->processEvents(10);
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}
