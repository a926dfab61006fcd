// The standard mode's configuration panels in the host: sliders run within
// the board's limits and write the edited configuration in base units, the
// chip decides the antenna panel, two Tx antennas switch MIMO on, and the
// application settings refuse what the board cannot run.

#include "QmlFixture.h"

#include "../QtPrinting.h"

#include <QTemporaryDir>
#include <functional>

using namespace FmcwView;

namespace
{
// The helpers act on QML items the way a user would, by setting the visible state and then raising
// the signal that user input raises. Most of them run the event loop afterwards, so bindings and
// queued updates have settled before a test reads the configuration. In the tests, gui() is the
// edited configuration and applied() is the one in use on the board.
class RadarSPanels : public RadarSQmlTest
{
protected:
    QQuickItem* connectedPanel(const char* uuid, const char* panelId, const char* objectName)
    {
        // The board is connected before the panel is asked for, so the item that comes back
        // already has that chip's limits and values behind it.
        connectBoard(uuid);
        return panel(panelId, objectName);
    }

    // What a user's move of a slider or a typed value does.
    void move(QQuickItem* slider, double value)
    {
        // A failed ASSERT leaves this helper only, and the calling test goes on. A test that reads
        // the item itself afterwards has to check the pointer on its own.
        ASSERT_NE(slider, nullptr);
        // Functions written in QML take their arguments as QVariant, so the value is passed as
        // one; a Q_ARG of double would not match the signature.
        QMetaObject::invokeMethod(slider, "set", Q_ARG(QVariant, value));
        m_harness->processEvents(10);
    }
    void toggle(QQuickItem* box)
    {
        ASSERT_NE(box, nullptr);
        // Qt Quick Controls emit "toggled" for user input and not for a property write, so the
        // signal is raised by hand. The property comes first, because a handler that reads
        // "checked" must see the new state.
        box->setProperty("checked", !box->property("checked").toBool());
        QMetaObject::invokeMethod(box, "toggled");
        m_harness->processEvents(10);
    }
    void choose(QQuickItem* combo, int index)
    {
        ASSERT_NE(combo, nullptr);
        // Same order as in toggle(): the index is in place before "activated" is raised, so a
        // handler may use either its argument or currentIndex.
        combo->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
        m_harness->processEvents(10);
    }
    QQuickItem* item(const char* objectName) { return m_harness->findItem(QLatin1String(objectName)); }
    // Reads a numeric property of the named item. A missing item gives NaN, and since NaN compares
    // unequal to every number, the caller's EXPECT_NEAR or EXPECT_DOUBLE_EQ fails instead of the
    // test crashing on a null pointer.
    double number(const char* objectName, const char* property)
    {
        QQuickItem* found = item(objectName);
        return found ? found->property(property).toDouble() : qQNaN();
    }
    // The segmentation panel's range slider, with a board running the segmentation application.
    QQuickItem* segmentationRangeSlider()
    {
        // The application is set in the edited configuration and must be applied before the
        // settings panel is opened. When the board refuses it the result is null, which the
        // callers catch with an ASSERT.
        connectBoard(ViewGraph::kZR4310);
        gui()->setApplication(RadarConstants::Segmentation);
        if (!m_graph->view.applyGuiConfiguration())
            return nullptr;
        return panel("applicationSettings", "segmentationMaxRange");
    }
    void useCentimetres() { useRangeUnit("rangeCentimeters"); }
    // Chooses the range unit of the converter's property of that name, as the units menu does.
    void useRangeUnit(const char* unit)
    {
        // The assignment is done by a small QML object as soon as it is complete, so the unit can
        // be given by its property name and no C++ value is needed. The name is pasted into the
        // source text and must therefore be an existing property of the converter.
        m_harness->createQml(QByteArrayLiteral("import QtQuick 2.12\nQtObject { Component.onCompleted: "
                                               "coreView.userSettings.unitsConverter.rangeUnit"
                                               " = coreView.userSettings.unitsConverter.") +
                             unit + " }");
        m_harness->processEvents(10);
    }
};
} // namespace

TEST_F(RadarSPanels, RangeAndSpeedSlidersRunWithinTheLimitsAndRecalculate)
{
    QQuickItem* maxRange = connectedPanel(ViewGraph::kZR4310, "rangeConfiguration", "maxRange");
    ASSERT_NE(maxRange, nullptr);
    // The slider's ends are compared with the limits object instead of fixed numbers, so the test
    // holds whatever range the board reports. The tolerance of 1e-4 absorbs the conversion to
    // double.
    MetricsLimits* limits = gui()->limits();
    EXPECT_NEAR(maxRange->property("from").toDouble(), limits->maxRangeMMin(), 1e-4);
    EXPECT_NEAR(maxRange->property("to").toDouble(), limits->maxRangeMMax(), 1e-4);
    EXPECT_NEAR(number("rangeResolution", "from"), limits->rangeResolutionMMin(), 1e-4);
    EXPECT_NEAR(number("rangeResolution", "to"), limits->rangeResolutionMMax(), 1e-4);

    // The sample count is kept from before the move because it serves twice: the edited
    // configuration must differ from it, while the applied one must still have it. Halving the
    // range is a change large enough to alter the count.
    const uint32_t samples = gui()->parameters()->numSamplesPerChirp();
    const double target = gui()->metrics()->maxRangeM() / 2;
    move(maxRange, target);
    EXPECT_NEAR(gui()->metrics()->maxRangeM(), target, 0.05);
    EXPECT_NE(gui()->parameters()->numSamplesPerChirp(), samples) << "the board's parameters follow the edit";
    EXPECT_TRUE(maxRange->property("modified").toBool());
    EXPECT_TRUE(m_graph->view.revertApplyAvailable());
    EXPECT_TRUE(m_harness->findItem("rangeConfiguration")->property("modified").toBool());
    EXPECT_EQ(applied()->parameters()->numSamplesPerChirp(), samples)
        << "nothing reaches the board before Apply";

    // The revert goes through the view and not through the slider, so the cleared mark shows that
    // the slider compares itself with the configuration and does not just remember having been
    // moved.
    m_graph->view.revertConfiguration();
    m_harness->processEvents(10);
    EXPECT_FALSE(maxRange->property("modified").toBool());

    QQuickItem* frameRate = panel("speedConfiguration", "frameRate");
    ASSERT_NE(frameRate, nullptr);
    // The slider shows a rate while the limits are times, so the ends swap: the shortest
    // repetition time gives the highest rate. Moving it to 10 frames per second must accordingly
    // store 1 / 10 = 0.1 s.
    EXPECT_NEAR(frameRate->property("to").toDouble(), 1.0 / limits->frameRepetitionTimeSMin(), 1e-3);
    EXPECT_NEAR(frameRate->property("from").toDouble(), 1.0 / limits->frameRepetitionTimeSMax(), 1e-3);
    move(frameRate, 10.0);
    EXPECT_NEAR(gui()->metrics()->frameRepetitionTimeS(), 0.1, 1e-6);
    EXPECT_TRUE(frameRate->property("enabled").toBool());
    // QML reports a failed binding or an unknown property as a warning and carries on. The empty
    // list is therefore what shows that the panels ran without such errors.
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// A slider shows the edited configuration after every way it can change
// behind the slider's back, also once the user moved it.
TEST_F(RadarSPanels, MovedSlidersShowTheEditedConfigurationAfterCancelDefaultsAndLoad)
{
    connectBoard(ViewGraph::kZR4310);
    // The directory is deleted together with this object, so it has to live until the last reset
    // has loaded the file. The settings are saved before any slider is moved and so hold the state
    // right after connecting.
    QTemporaryDir dir;
    const QString saved = dir.filePath("settings.json");
    ASSERT_TRUE(m_graph->view.saveConfiguration(saved));

    struct Slider
    {
        const char* panelId;
        const char* name;
        // Reads the current value from the configuration in the slider's own unit at every call.
        // In contrast, moveTo is worked out once, when the table is built and nothing has been
        // edited yet.
        std::function<double()> model;
        double moveTo;
    };
    // The lambdas below copy this pointer. The test relies on every reset, loading a file
    // included, changing this Metrics object in place; if it were replaced, the models would read
    // a stale object.
    Metrics* metrics = gui()->metrics();
    const Slider sliders[] = {
        {"rangeConfiguration", "maxRange", [=] { return double(metrics->maxRangeM()); },
         metrics->maxRangeM() / 2},
        {"speedConfiguration", "frameRate", [=] { return 1.0 / metrics->frameRepetitionTimeS(); }, 10.0},
        {"signalConfiguration", "txPower", [=] { return double(metrics->txPowerLevel()); },
         double(gui()->limits()->txPowerLevelMin())},
    };
    struct Reset
    {
        // Names the way back in the failure trace; it plays no part in finding the action.
        const char* what;
        std::function<void()> run;
    };
    const Reset resets[] = {
        {"Cancel", [this] { ASSERT_TRUE(host().actions()->trigger("revert")); }},
        {"Load default settings", [this] { ASSERT_TRUE(host().actions()->trigger("restoreConfiguration")); }},
        {"Load Settings from JSON", [&] { ASSERT_TRUE(m_graph->view.applyConfiguration(saved)); }},
    };
    // All three sliders are moved before each reset, so one reset has to bring back range, rate
    // and power together. The next round starts from the state the previous reset left.
    for (const Reset& reset : resets)
    {
        SCOPED_TRACE(reset.what);
        for (const Slider& s : sliders)
        {
            move(panel(s.panelId, s.name), s.moveTo);
            // Confirms that the move reached the configuration, without which the reset would have
            // nothing to undo. The one tolerance of 0.05 serves metres, frames per second and
            // power levels alike, as a recalculated value need not hit the target exactly.
            EXPECT_NEAR(s.model(), s.moveTo, 0.05) << s.name;
        }
        reset.run();
        m_harness->processEvents(20);
        // Holds for loading from JSON too: the loaded settings are applied, so edited and applied
        // configuration are equal again and there is nothing to revert.
        EXPECT_FALSE(m_graph->view.revertApplyAvailable());
        for (const Slider& s : sliders)
        {
            QQuickItem* slider = panel(s.panelId, s.name);
            ASSERT_NE(slider, nullptr) << s.name;
            // Writing to a QML property from script drops its binding. A slider that lost its
            // binding in the user's move would still stand at moveTo here while the model has gone
            // back, and this comparison would show it.
            EXPECT_NEAR(slider->property("value").toDouble(), s.model(), 1e-3) << s.name;
            // The text field beside the handle is a separate item and can be stale on its own. Its
            // text must be the model value with the slider's number of decimals, so with two
            // decimals a value of 4.8 reads "4.80".
            QObject* field = slider->findChild<QObject*>("valueSliderField");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->property("text").toString(),
                      QString::number(s.model(), 'f', slider->property("decimals").toInt()))
                << s.name;
        }
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSPanels, TheChipDecidesTheAntennaPanel)
{
    struct Case
    {
        const char* board;
        const char* panel;
    };
    const Case cases[] = {{ViewGraph::kZR4310, "antenna4310Configuration"},
                          {ViewGraph::kZR4311P, "antenna4311Configuration"},
                          {ViewGraph::kZR4330, "antenna4330Configuration"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.board);
        QQuickItem* loader = connectedPanel(c.board, "signalConfiguration", "antennaPanelLoader");
        ASSERT_NE(loader, nullptr);
        // A Loader keeps what it has created in "item", which is null when nothing was loaded. The
        // object name then tells which of the three antenna panels was chosen.
        QObject* loaded = loader->property("item").value<QObject*>();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->objectName(), c.panel);
        // The board is disconnected and the events are run before the next chip connects, so the
        // loader of the next round cannot be the one left over from this chip.
        m_graph->coordinator.disconnect();
        m_harness->processEvents(20);
    }
}

TEST_F(RadarSPanels, SignalPanelWritesPowerGainAndRxAntennas)
{
    QQuickItem* power = connectedPanel(ViewGraph::kZR4310, "signalConfiguration", "txPower");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->property("to").toUInt(), gui()->limits()->txPowerLevelMax());
    move(power, gui()->limits()->txPowerLevelMin());
    EXPECT_EQ(gui()->metrics()->txPowerLevel(), gui()->limits()->txPowerLevelMin());

    // Index 0 is the first entry of the gain list, 18 dB. The same list is written out further
    // down, where its order matters.
    choose(item("ifGain"), 0);
    EXPECT_EQ(gui()->metrics()->ifGainDB(), 18u);
    EXPECT_TRUE(item("ifGain")->property("modified").toBool());

    // The rest of the test builds on Rx3 alone being enabled, hence the ASSERT. The list holds
    // antenna numbers counted from 1, so ticking Rx1 turns {3} into {1, 3}, and only the box that
    // differs from the applied state is marked.
    ASSERT_EQ(gui()->metrics()->rx()->getEnabled(), QVector<int>{3});
    toggle(item("rx1"));
    EXPECT_EQ(gui()->metrics()->rx()->getEnabled(), (QVector<int>{1, 3}));
    EXPECT_TRUE(item("rx1")->property("modified").toBool());
    EXPECT_FALSE(item("rx3")->property("modified").toBool());
    m_graph->view.revertConfiguration();
    m_harness->processEvents(10);
    EXPECT_FALSE(item("rx1")->property("checked").toBool()) << "the boxes follow a revert";
    // The expected index is the position of the applied gain in the list of gains, for example 4
    // for 33 dB. The gain is cast to int because the list entries are ints and the search compares
    // variants.
    EXPECT_EQ(item("ifGain")->property("currentIndex").toInt(),
              QVariantList({18, 23, 28, 30, 33, 35, 38, 40, 43, 45, 48, 50, 55, 60})
                  .indexOf(QVariant(static_cast<int>(applied()->metrics()->ifGainDB()))));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSPanels, BothTxAntennasOfTheTwoTxChipSwitchMimoOn)
{
    QQuickItem* tx2 = connectedPanel(ViewGraph::kZR4330, "signalConfiguration", "tx2");
    ASSERT_NE(tx2, nullptr);
    QQuickItem* mimo = item("mimoMode");
    ASSERT_NE(mimo, nullptr);
    // With a single Tx antenna there is no MIMO to choose, so the selector starts hidden. The
    // pointer stays in use below, where it must appear and vanish without the panel being opened
    // again.
    EXPECT_FALSE(mimo->property("visible").toBool());

    struct Step
    {
        const char* box;
        QVector<int> tx;
        const char* mimoMode;
    };
    // Each step starts from the result of the one before, so the rows cannot be reordered. From
    // Tx1 alone the states are {1, 2}, {2}, {2} again because the switch-off is refused, and {1,
    // 2}.
    const Step steps[] = {
        {"tx2", {1, 2}, "tdm"},
        {"tx1", {2}, "off"},
        // The last Tx antenna stays on.
        {"tx2", {2}, "off"},
        {"tx1", {1, 2}, "tdm"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.box);
        toggle(item(step.box));
        EXPECT_EQ(gui()->metrics()->tx()->getEnabled(), step.tx);
        EXPECT_EQ(gui()->parameters()->mimoMode(), step.mimoMode);
        EXPECT_EQ(mimo->property("visible").toBool(), QLatin1String(step.mimoMode) == QLatin1String("tdm"));
        // In the refused step toggle() has itself cleared the box of Tx2 while the antenna stays
        // on. Comparing both boxes with the expected antennas shows that the panel ticks it again.
        EXPECT_TRUE(item("tx1")->property("checked").toBool() == step.tx.contains(1));
        EXPECT_TRUE(item("tx2")->property("checked").toBool() == step.tx.contains(2));
    }
    EXPECT_TRUE(m_graph->view.revertApplyAvailable());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSPanels, PresenceRangeFieldsValidateInTheUsersUnit)
{
    connectBoard(ViewGraph::kZR4310);
    gui()->setApplication(RadarConstants::PresenceSensing);
    ASSERT_TRUE(m_graph->view.applyGuiConfiguration());
    useCentimetres();
    // This changes the edited configuration only, after the application was applied. 5 m becomes
    // the 500.0 of the interval text below, in centimetres and with one decimal.
    gui()->metrics()->setMaxRangeM(5.0f);
    QQuickItem* minField = panel("applicationSettings", "minDetectionRange");
    QQuickItem* maxField = item("maxDetectionRange");
    ASSERT_NE(minField, nullptr);
    ASSERT_NE(maxField, nullptr);
    QQuickItem* settings = item("presenceSensingSettings");
    ASSERT_NE(settings, nullptr);
    // The text is kept because the range errors quote it word for word; the messages in the table
    // are built from it.
    const QString interval = settings->property("interval").toString();
    EXPECT_EQ(interval, "[20.0 - 500.0]");

    struct Case
    {
        const char* minText;
        const char* maxText;
        QString minError;
        QString maxError;
    };
    // Exponents are refused although they are numbers: "1e2" would be 100 and inside the range.
    // "10" is well formed but below 20, "600" is above 500, and equal bounds of 150 put an error
    // on both fields. A trailing point as in "30." is accepted.
    const Case cases[] = {
        {"50", "300", "", ""},
        {".5e1", "300", "Text must be valid number", ""},
        {"1e2", "300", "Text must be valid number", ""},
        {"", "300", "Value cannot be empty", ""},
        {"10", "300", "Value must be in range " + interval, ""},
        {"50", "600", "", "Value must be in range " + interval},
        {"150", "150", "Value must be smaller than maximum range", "Value must be larger than minimum range"},
        {"25.5", "30.", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.minText) + " / " + c.maxText);
        // After this line the new minimum is briefly checked against the maximum of the previous
        // row. The errors are read only once both texts are set, so a field must check itself
        // again when the other one changes.
        minField->setProperty("text", QString::fromLatin1(c.minText));
        maxField->setProperty("text", QString::fromLatin1(c.maxText));
        EXPECT_EQ(minField->property("errorText").toString(), c.minError);
        EXPECT_EQ(maxField->property("errorText").toString(), c.maxError);
    }

    // An accepted value is stored in metres and shown again in the unit.
    minField->setProperty("text", QStringLiteral("50"));
    maxField->setProperty("text", QStringLiteral("300"));
    // Setting the text only validates it; the value is stored when editing finishes, so that
    // signal is raised by hand. 50 cm must arrive as 0.5 m and 300 cm as 3.0 m, and the field then
    // rewrites "50" as "50.0".
    QMetaObject::invokeMethod(minField, "editingFinished");
    QMetaObject::invokeMethod(maxField, "editingFinished");
    EXPECT_NEAR(gui()->presencesensing()->minDetectionRange(), 0.5, 1e-5);
    EXPECT_NEAR(gui()->presencesensing()->maxDetectionRange(), 3.0, 1e-5);
    EXPECT_EQ(minField->property("text").toString(), "50.0");
    EXPECT_TRUE(minField->property("modified").toBool());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// Imperial units do not fall on whole metres, so the segmentation range shows decimals in them.
TEST_F(RadarSPanels, SegmentationRangeShowsDecimalsInImperialUnits)
{
    QQuickItem* range = segmentationRangeSlider();
    ASSERT_NE(range, nullptr);

    struct Case
    {
        const char* unit;
        int decimals;
    };
    // One metre is 3.281 ft or 39.370 in, but exactly 100 cm, so only the imperial units need
    // decimals. The unit changes while the panel is open, and the slider has to follow without
    // being created anew.
    for (const Case& c :
         {Case{"rangeFoot", 3}, Case{"rangeInch", 3}, Case{"rangeCentimeters", 0}, Case{"rangeMeters", 0}})
    {
        useRangeUnit(c.unit);
        EXPECT_EQ(range->property("decimals").toInt(), c.decimals) << c.unit;
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSPanels, SegmentationSlidersFollowRangeAndSegmentCount)
{
    QQuickItem* range = segmentationRangeSlider();
    ASSERT_NE(range, nullptr);

    struct RangeCase
    {
        float maxRangeM;
        // The upper end is the maximum range cut to whole metres and held between 1 and 7: 9.6
        // gives 7, 3.9 gives 3, and 0.8 would give 0 but is raised to 1, where both ends of the
        // slider meet.
        double to;
    };
    for (const RangeCase& c : {RangeCase{9.6f, 7}, RangeCase{3.9f, 3}, RangeCase{0.8f, 1}})
    {
        gui()->metrics()->setMaxRangeM(c.maxRangeM);
        m_harness->processEvents(10);
        EXPECT_DOUBLE_EQ(range->property("from").toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(range->property("to").toDouble(), c.to) << c.maxRangeM;
        EXPECT_LE(gui()->segmentation()->maxDetectionRangeM(), c.to)
            << "the detection range follows a smaller bound";
    }

    // The box starts at one segment, so index 2 means three. The size is asserted because the list
    // is read by position below.
    choose(item("segmentCount"), 2);
    ASSERT_EQ(gui()->segmentation()->segmentsDegrees().size(), 3);
    for (const char* name : {"segment1", "segment2", "segment3"})
    {
        EXPECT_DOUBLE_EQ(number(name, "from"), 15.0) << name;
        EXPECT_DOUBLE_EQ(number(name, "to"), 40.0) << name;
    }
    // The sliders are numbered from 1 and the list from 0, so "segment2" writes entry 1.
    move(item("segment2"), 25);
    EXPECT_FLOAT_EQ(gui()->segmentation()->segmentsDegrees().at(1), 25.0f);

    QQuickItem* high = item("detectionSensitivityHigh");
    ASSERT_NE(high, nullptr);
    // Only the signal is raised here and "checked" is not touched. That the button shows as
    // checked, and the one for low sensitivity does not, must therefore come back from the
    // configuration.
    QMetaObject::invokeMethod(high, "clicked");
    EXPECT_EQ(gui()->segmentation()->detectionSensitivity(), RadarConstants::High);
    EXPECT_TRUE(high->property("checked").toBool());
    EXPECT_FALSE(item("detectionSensitivityLow")->property("checked").toBool());
    QMetaObject::invokeMethod(item("hysteresisEnabled"), "clicked");
    EXPECT_TRUE(gui()->segmentation()->enableHysteresis());
    EXPECT_TRUE(m_graph->view.revertApplyAvailable());

    QQuickItem* frameRate = panel("speedConfiguration", "frameRate");
    ASSERT_NE(frameRate, nullptr);
    EXPECT_FALSE(frameRate->property("enabled").toBool()) << "segmentation runs at a fixed frame rate";
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}
