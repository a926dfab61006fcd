// The two Doppler configuration panels in the host's QML engine: they load
// without a warning, show the GUI copy within the board's limits, write the
// user's choices into it and follow it when it changes underneath.

#include "ZD52STestSupport.h"

#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SDeviceConfig.h>

#include <HostHarness.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

// The factory has C linkage, so this hand-written declaration needs the extern "C" too, or the
// linker would look for a mangled name.
extern "C" IModule* CreateModule();

namespace
{
// The part of the mode's view that the panels read.
class PanelView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ZD52SDeviceConfig* guiConfiguration READ guiConfiguration CONSTANT)
    Q_PROPERTY(ZD52SDeviceConfig* deviceConfiguration READ deviceConfiguration CONSTANT)
public:
    // Both properties are CONSTANT because the address of a member does not change. Edits
    // therefore reach QML through the notifications of the configuration itself and not through
    // these getters.
    ZD52SDeviceConfig* guiConfiguration() { return &gui; }
    ZD52SDeviceConfig* deviceConfiguration() { return &device; }
    ZD52SDeviceConfig gui;
    ZD52SDeviceConfig device;
};

// Each test gets a host of its own with the module loaded and no board plugged in. The numbers the
// panels show over the test's view thus come from the record and limits filled in here.
class ZD52SConfigQml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first because it also plugs the simulated boards in again; in the other
        // order the host would start with a board present.
        qdx_sim_reset();
        qdx_sim_unplug_all();
        HostOptions options;
        options.showWindow = false;
        harness = std::make_unique<HostHarness>(options);
        harness->addModule(CreateModule());
        // A fatal failure here ends SetUp, and googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(harness->start());

        // The board's defaults and limits, applied.
        qdx_Velume_Config_t record{};
        // The braces zero the fields that are not named below. The values lie inside the limits,
        // and a gain of 12 is an entry of the chooser.
        record.tx_power_level = 10;
        record.baseband_gain = 12;
        record.frame_repetition_rate = 10.0f;
        record.pulse_repetition_time = 0.0005f;
        record.num_samples = 128;
        // Filled by position, so the order counts: power 1 to 15, gain 3 to 384, samples 16 to
        // 1024, later the pulse time 0.0001 to 0.005 s and the frame time 0.064 to 1 s. The 0.064
        // s are 128 pulses of 0.0005 s.
        const qdx_Velume_Limits_t limits{1, 15, 3, 384, 16, 1024, 0, 0.0001f, 0.005f, 0.064f, 1.0f};
        view.gui.copyFrom(record);
        view.gui.limits()->copyFrom(limits);
        // The device copy starts equal to the GUI copy, so no control counts as modified until a
        // test edits something.
        view.device.assign(view.gui);
    }
    void TearDown() override
    {
        // The order matters: the panels were created in viewContext, and that context hangs below
        // the root context of the harness's engine. So the panels go first, then the context, then
        // the host.
        panels.clear();
        viewContext.reset();
        harness->stop();
        harness.reset();
        qdx_sim_reset();
    }

    // Goes through the harness, so the panel resolves "ZD52SView" in the root context and shows
    // the mode's own view, unlike a panel from loadOverCopies.
    QObject* load(const char* file, const QVariantMap& properties = {})
    {
        return harness->createQml(
            QUrl(QStringLiteral("qrc:/ZD52S/configuration/%1").arg(QLatin1String(file))), properties);
    }
    // A panel in a context of its own whose "ZD52SView" is this test's view,
    // so that the mode's own QML keeps its view.
    QObject* loadOverCopies(const char* file)
    {
        QQmlEngine* engine = harness->host().engine();
        // Made on first use and shared by the panels of one test. A property set on a child
        // context hides the one of the same name in the root context, which itself stays as it is.
        if (!viewContext)
        {
            viewContext = std::make_unique<QQmlContext>(engine->rootContext());
            viewContext->setContextProperty(QStringLiteral("ZD52SView"), &view);
        }
        QQmlComponent component(engine,
                                QUrl(QStringLiteral("qrc:/ZD52S/configuration/%1").arg(QLatin1String(file))));
        // create gives null when the QML does not compile. The loop then turns the errors into
        // test failures, the cast below yields null, and the caller receives the null and has to
        // check for it.
        std::unique_ptr<QObject> panel(component.create(viewContext.get()));
        for (const QQmlError& error : component.errors())
            ADD_FAILURE() << error.toString().toStdString();
        // The parent item gives the panel a place in the window's scene but does not own it; the
        // entry in panels does.
        if (auto* item = qobject_cast<QQuickItem*>(panel.get()))
            item->setParentItem(harness->host().window()->contentItem());
        // Runs the work queued while loading, so that the caller reads settled property values.
        harness->processEvents();
        panels.push_back(std::move(panel));
        return panels.back().get();
    }
    static QObject* child(QObject* panel, const char* name)
    {
        // Searches the whole tree below the panel by objectName. A miss is recorded but does not
        // stop the test, so callers assert on the pointer before using it.
        QObject* found = panel->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // What a user's drag or typed value does.
    static void move(QObject* slider, double value)
    {
        // "set" is found by name at run time, and functions written in QML take untyped arguments
        // as QVariant. The tests see its effect in the configuration, not in a return value.
        QMetaObject::invokeMethod(slider, "set", Q_ARG(QVariant, value));
    }
    QString warnings() const { return harness->qmlWarnings().join('\n'); }

    // Declared first and so destroyed last, since the context and the panels hold pointers into
    // it.
    PanelView view;
    std::unique_ptr<QQmlContext> viewContext;
    std::vector<std::unique_ptr<QObject>> panels;
    std::unique_ptr<HostHarness> harness;
};

const char* const kPanels[] = {"ZD52Config.qml", "ZD52Frame.qml"};
} // namespace

TEST_F(ZD52SConfigQml, PanelsLoadOverTheModesViewAndOverGivenCopies)
{
    // By default the panels show the copies of the mode's view.
    QObject* modeView = harness->host()
                            .engine()
                            ->rootContext()
                            ->contextProperty(QStringLiteral("ZD52SView"))
                            .value<QObject*>();
    ASSERT_NE(modeView, nullptr);
    for (const char* file : kPanels)
    {
        QObject* panel = load(file);
        ASSERT_NE(panel, nullptr) << file;
        // Compares object identity and not values: a panel bound to an equal copy would pass a
        // comparison of values and still write to the wrong object.
        EXPECT_EQ(panel->property("guiConfig").value<QObject*>(),
                  modeView->property("guiConfiguration").value<QObject*>())
            << file;
        EXPECT_EQ(panel->property("deviceConfig").value<QObject*>(),
                  modeView->property("deviceConfiguration").value<QObject*>())
            << file;
    }
    for (const char* file : kPanels)
    {
        QObject* panel = loadOverCopies(file);
        ASSERT_NE(panel, nullptr) << file;
        EXPECT_FALSE(panel->property("modified").toBool()) << file;
    }
    EXPECT_EQ(load("ZD52Config.qml")->property("title").toString(), "Pulse Configuration");
    EXPECT_EQ(load("ZD52Frame.qml")->property("title").toString(), "Frame Configuration");
    // Events run once more before the check, so that warnings raised after loading are counted as
    // well.
    harness->processEvents(50);
    EXPECT_TRUE(harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(ZD52SConfigQml, PulsePanelEditsTheGuiCopy)
{
    QObject* panel = loadOverCopies("ZD52Config.qml");
    ASSERT_NE(panel, nullptr);
    // A reference into the GUI copy, so the test sees what the panel writes and can change the
    // same object behind the panel's back.
    ZD52SPulseConfigParams& pulse = *view.gui.pulseConfigParams();

    QObject* power = child(panel, "zd52TxPowerSlider");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->property("from").toInt(), 1);
    EXPECT_EQ(power->property("to").toInt(), 15);
    EXPECT_EQ(power->property("value").toInt(), 10);
    move(power, 12);
    EXPECT_EQ(pulse.txPowerLevel(), 12);
    EXPECT_TRUE(power->property("modified").toBool());
    EXPECT_TRUE(panel->property("modified").toBool());
    pulse.setTxPowerLevel(5); // e.g. revert: the slider follows again
    EXPECT_EQ(power->property("value").toInt(), 5);
    // Lowering the limit from 15 to 8 keeps the current 5 in range, so just the upper end has to
    // move.
    view.gui.limits()->setMaxTxPowerLevel(8);
    EXPECT_EQ(power->property("to").toInt(), 8);

    QObject* gain = child(panel, "zd52GainChooser");
    ASSERT_NE(gain, nullptr);
    // The gains checked below fit a doubling from 3: index 2 is 3 x 4 = 12, index 5 is 3 x 32 = 96
    // and index 7 is 3 x 128 = 384.
    EXPECT_EQ(gain->property("count").toInt(), 8);
    EXPECT_EQ(gain->property("currentIndex").toInt(), 2); // "12 / 22dB"
    // A signal can be invoked by name like a method, which emits it as a choice from the list
    // would.
    QMetaObject::invokeMethod(gain, "activated", Q_ARG(int, 5));
    EXPECT_EQ(pulse.abbGain(), 96);
    pulse.setAbbGain(384);
    EXPECT_EQ(gain->property("currentIndex").toInt(), 7);
    EXPECT_EQ(gain->property("currentText").toString(), "384 / 52dB");
    pulse.setAbbGain(100); // no entry of the chooser
    EXPECT_EQ(gain->property("currentIndex").toInt(), -1);

    QObject* first = child(panel, "zd52Channel1Button");
    QObject* second = child(panel, "zd52Channel2Button");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->property("checked").toBool());
    EXPECT_FALSE(second->property("checked").toBool());
    // Setting the property does not emit clicked, so both steps are needed, in the order of a real
    // click: the state changes first, then the signal follows.
    second->setProperty("checked", true); // the user's click
    QMetaObject::invokeMethod(second, "clicked");
    // Antennas count from 1 and setChannel counts from 0, so the second button stands for channel
    // 1 and antenna 2. One click has to write both the Rx and the Tx set, as they must agree.
    EXPECT_EQ(pulse.rx().getEnabled(), QVector<int>{2});
    EXPECT_EQ(pulse.tx().getEnabled(), QVector<int>{2});
    EXPECT_TRUE(second->property("checked").toBool());
    EXPECT_FALSE(first->property("checked").toBool());
    EXPECT_TRUE(second->property("modified").toBool());
    // The buttons follow the Tx set when it changes underneath.
    pulse.setChannel(0);
    EXPECT_TRUE(first->property("checked").toBool());
    EXPECT_FALSE(second->property("checked").toBool());
    // The device copy still holds channel 0, so going back to it clears the mark without any
    // revert.
    EXPECT_FALSE(first->property("modified").toBool());

    // Power is 5 and gain 100 at this point, against 10 and 12 in the device copy. Copying the
    // device values back is what has to clear the mark of the whole panel.
    view.gui.assign(view.device);
    EXPECT_FALSE(panel->property("modified").toBool());
    EXPECT_TRUE(harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(ZD52SConfigQml, FramePanelEditsTheGuiCopyInItsUnits)
{
    QObject* panel = loadOverCopies("ZD52Frame.qml");
    ASSERT_NE(panel, nullptr);
    ZD52SFrameParams& frame = *view.gui.frameParams();

    QObject* samples = child(panel, "zd52SamplesSlider");
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->property("from").toInt(), 16);
    EXPECT_EQ(samples->property("to").toInt(), 1024);
    EXPECT_EQ(samples->property("value").toInt(), 128);
    move(samples, 256);
    EXPECT_EQ(frame.numOfSamples(), 256);
    EXPECT_TRUE(samples->property("modified").toBool());
    view.gui.limits()->setMaxNumOfSamples(512);
    EXPECT_EQ(samples->property("to").toInt(), 512);

    // Microseconds on screen, seconds in the configuration.
    QObject* pulseTime = child(panel, "zd52PulseTimeSlider");
    ASSERT_NE(pulseTime, nullptr);
    // 0.0001 s times 1,000,000 gives 100 microseconds. The limits are floats and not exact in
    // decimal, hence the tolerance.
    EXPECT_NEAR(pulseTime->property("from").toDouble(), 100.0, 1e-3);
    EXPECT_NEAR(pulseTime->property("to").toDouble(), 5000.0, 1e-3);
    EXPECT_NEAR(pulseTime->property("value").toDouble(), 500.0, 1e-3);
    // The way back divides: 800 microseconds become 0.0008 s in the configuration.
    move(pulseTime, 800);
    EXPECT_FLOAT_EQ(frame.pulseRepetitionTime(), 0.0008f);
    EXPECT_TRUE(pulseTime->property("modified").toBool());
    frame.setPulseRepetitionTime(0.00025f);
    EXPECT_NEAR(pulseTime->property("value").toDouble(), 250.0, 1e-3);

    // Rates from the repetition-time limits, lowest first.
    QObject* rate = child(panel, "zd52FrameRateSlider");
    ASSERT_NE(rate, nullptr);
    // A rate is one over a time, so the ends swap: the longest frame time of 1 s gives the lowest
    // rate 1, and the shortest of 0.064 s gives the highest, 1 / 0.064 = 15.625.
    EXPECT_NEAR(rate->property("from").toDouble(), 1.0, 1e-6);
    EXPECT_NEAR(rate->property("to").toDouble(), 15.625, 1e-3);
    EXPECT_NEAR(rate->property("value").toDouble(), 10.0, 1e-6);
    move(rate, 12.5);
    EXPECT_FLOAT_EQ(frame.frameRepetitionRate(), 12.5f);
    EXPECT_TRUE(panel->property("modified").toBool());

    view.gui.assign(view.device);
    EXPECT_FALSE(panel->property("modified").toBool());
    // The samples stood at 256 after the drag, so 128 shows that the slider itself followed the
    // assignment and not just the modified flag.
    EXPECT_EQ(samples->property("value").toInt(), 128);
    EXPECT_TRUE(harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

#include "TestZD52SConfigQml.moc"
