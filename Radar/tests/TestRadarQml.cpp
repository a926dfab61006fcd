// Every QML file of the module "Radar" loads against the host's QML without
// a warning, alone and over a mode's view; the option windows write what
// the user applied, and refuse invalid input.

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarAntennas.h>
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Common/RadarTimeDomainChartData.h>
#include <Radar/Radar.h>

#include <HostHarness.h>

#include <Core/Constants.h>

#include "QtPrinting.h"
#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <qdx/sim.h>

// Declared by hand with C linkage, so the name links to the module's plain, unmangled entry point.
// SetUp calls it directly, without loading a plugin.
extern "C" IModule* CreateModule();

namespace
{
// Both values are CONSTANT properties without a notify signal, so a binding that has read one is
// not told of a later change. A test that needs other numbers has to set them before it loads QML.
class FakeParameters : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int numSamplesPerChirp MEMBER numSamplesPerChirp CONSTANT)
    Q_PROPERTY(int numChirpsPerFrame MEMBER numChirpsPerFrame CONSTANT)
public:
    int numSamplesPerChirp = 64;
    int numChirpsPerFrame = 16;
};

// The antennas are real objects held by value and handed out by pointer, so they live exactly as
// long as the fake view around them. Their properties are CONSTANT, which fixes the pointer but
// not the contents behind it.
class FakeMetrics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RadarAntennas* rx READ rx CONSTANT)
    Q_PROPERTY(RadarAntennas* tx READ tx CONSTANT)
public:
    RadarAntennas* rx() { return &m_rx; }
    RadarAntennas* tx() { return &m_tx; }
    RadarAntennas m_rx;
    RadarAntennas m_tx;
};

// Parameters and metrics are exposed as plain QObject pointers, so QML finds their properties by
// name at run time and the fakes can replace the real types. The device info and the axis keep
// their own types.
class FakeConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* parameters READ parameters CONSTANT)
    Q_PROPERTY(QObject* metrics READ metrics CONSTANT)
    Q_PROPERTY(DeviceInfo* deviceInfo READ deviceInfo CONSTANT)
    Q_PROPERTY(MathAxis* frequencyDomainAxis READ frequencyDomainAxis CONSTANT)
public:
    QObject* parameters() { return &m_parameters; }
    QObject* metrics() { return &m_metrics; }
    DeviceInfo* deviceInfo() { return &m_deviceInfo; }
    MathAxis* frequencyDomainAxis() { return &m_axis; }
    FakeParameters m_parameters;
    FakeMetrics m_metrics;
    DeviceInfo m_deviceInfo;
    MathAxis m_axis;
};

// The chirp text and the number derived from it share one notify signal, so bindings to either are
// refreshed by the same change.
class FakeUserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RangeSpectrumUserSettings* rangeSpectrum READ rangeSpectrum CONSTANT)
    Q_PROPERTY(TimeDomainUserSettings* timeDomain READ timeDomain CONSTANT)
    Q_PROPERTY(
        QString timeDomainCurrentChirps READ timeDomainCurrentChirps NOTIFY timeDomainCurrentChirpsChanged)
    Q_PROPERTY(int timeDomainChirpsDisplayedNum READ timeDomainChirpsDisplayedNum NOTIFY
                   timeDomainCurrentChirpsChanged)
public:
    RangeSpectrumUserSettings* rangeSpectrum() { return &m_rangeSpectrum; }
    TimeDomainUserSettings* timeDomain() { return &m_timeDomain; }
    QString timeDomainCurrentChirps() const { return m_chirps; }
    // Counts the comma-separated entries, not the chirps: "1,3-5,16" gives 3, because the range
    // 3-5 is one entry.
    int timeDomainChirpsDisplayedNum() const { return m_chirps.split(',').size(); }
    // Stores the text unchecked and signals even when it is unchanged. Tests rely on this to plant
    // a list that does not fit the frame, such as "2,9,4-12,10-11", and then watch the window
    // repair it.
    Q_INVOKABLE void setTimeDomainCurrentChirps(const QString& text)
    {
        m_chirps = text;
        emit timeDomainCurrentChirpsChanged();
    }
signals:
    void timeDomainCurrentChirpsChanged();

public:
    RangeSpectrumUserSettings m_rangeSpectrum;
    TimeDomainUserSettings m_timeDomain{0.0f, 1.0f};
    QString m_chirps = QStringLiteral("1");
};

// The parts of a mode's view that the shared charts use.
class FakeView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* userSettings READ userSettings CONSTANT)
    Q_PROPERTY(QObject* deviceConfiguration READ deviceConfiguration CONSTANT)
    Q_PROPERTY(QObject* guiConfiguration READ deviceConfiguration CONSTANT)
public:
    FakeView() : m_timeDomain(true) {}
    QObject* userSettings() { return &m_userSettings; }
    // Serves both deviceConfiguration and guiConfiguration, so QML sees the same object under
    // either name and a test has one place to fill in.
    QObject* deviceConfiguration() { return &m_configuration; }
    // Any number other than the time domain's gets the frequency domain data, so the result is
    // never null. The pointer refers to a member of this view.
    Q_INVOKABLE ISeriesChartData* getChartData(int chart)
    {
        if (chart == static_cast<int>(Constants::Chart::TimeDomain))
            return &m_timeDomain;
        return &m_frequencyDomain;
    }
    // Just counts the calls. The options window writes the settings themselves, so the counter
    // tells an accepted apply from a refused one.
    Q_INVOKABLE void applyRangeSpectrumConfigurationRuntime() { ++applied; }
signals:
    void chartsDataUpdated();
    void radarConfigurationUpdated();

public:
    FakeUserSettings m_userSettings;
    FakeConfiguration m_configuration;
    RadarTimeDomainChartData m_timeDomain;
    RadarFrequencyDomainChartData m_frequencyDomain;
    int applied = 0;
};

// Paths are relative to qrc:/Radar/, the prefix that load() puts in front. The two loading tests
// walk this list, so a QML file that is missing here is not covered by them.
const char* const kFiles[] = {"RadarModule.qml",
                              "HostItems.qml",
                              "charts/TimeDomain.qml",
                              "charts/FrequencyDomain.qml",
                              "configuration/DeviceInfo.qml",
                              "windows/TimeDomainOptions.qml",
                              "windows/FrequencyDomainOptions.qml",
                              "RecordingOutput.qml"};

// Each test gets its own host without a visible window, and its own fake view. The view takes
// effect after useView(); until then the QML runs without it.
class RadarQml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These calls take no handle, so the simulator's state is shared by the whole process. It
        // is cleared before the host starts, to keep one test's boards out of the next.
        qdx_sim_reset();
        qdx_sim_unplug_all();
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        // The module is added before start(), so that it is present while the host starts up. If
        // the assertion below fails, GoogleTest skips the test body but still runs TearDown.
        m_harness->addModule(CreateModule());
        ASSERT_TRUE(m_harness->start());
    }
    void TearDown() override
    {
        // The host goes away here, while m_view is still alive. QML objects and the root context
        // hold plain pointers into the view, so it must not be destroyed before them.
        m_harness->stop();
        m_harness.reset();
    }

    // Builds the resource URL from the relative path: "charts/TimeDomain.qml" becomes
    // "qrc:/Radar/charts/TimeDomain.qml". The tests treat a null result as a failure to load. The
    // properties are handed to the harness together with the URL.
    QObject* load(const char* file, const QVariantMap& properties = {})
    {
        return m_harness->createQml(QUrl(QStringLiteral("qrc:/Radar/%1").arg(QLatin1String(file))),
                                    properties);
    }

    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }

    // Call this before load(), so that the name radarView already resolves when a file's bindings
    // are first evaluated. The context keeps a pointer and does not own the view.
    void useView()
    {
        m_harness->host().engine()->rootContext()->setContextProperty(QStringLiteral("radarView"), &m_view);
    }

    FakeView m_view;
    std::unique_ptr<HostHarness> m_harness;
};
} // namespace

TEST_F(RadarQml, EveryFileLoadsWithoutAView)
{
    for (const char* file : kFiles)
        EXPECT_NE(load(file), nullptr) << file;
    // Runs the event loop for a while before the warnings are read, since bindings and handlers
    // triggered by queued events can complain after the load has returned.
    m_harness->processEvents(50);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarQml, EveryFileLoadsOverAModeView)
{
    useView();
    // Filled in before loading because the rx and tx properties are CONSTANT. Three receivers and
    // one transmitter give the views something other than an empty antenna set.
    m_view.m_configuration.m_metrics.m_rx.setFromIndexes({1, 2, 3});
    m_view.m_configuration.m_metrics.m_tx.setFromIndexes({1});
    for (const char* file : kFiles)
        EXPECT_NE(load(file), nullptr) << file;
    QObject* timeDomain = load("charts/TimeDomain.qml");
    ASSERT_NE(timeDomain, nullptr);
    // A QML function's untyped parameter is a QVariant to the meta-object system, so the argument
    // must be passed as one. The invalid QVariant reaches init as undefined.
    QMetaObject::invokeMethod(timeDomain, "init", Q_ARG(QVariant, QVariant()));
    // The tests play the running mode here: both signals fire while the chart data has not been
    // filled, so the handlers must cope with empty data without a warning.
    emit m_view.chartsDataUpdated();
    emit m_view.radarConfigurationUpdated();
    m_harness->processEvents(50);
    EXPECT_EQ(timeDomain->property("title").toString(), "Time Domain (chirps: 1)");
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarQml, TimeDomainOptionsWriteValidInputOnly)
{
    useView();
    // The settings are wrapped as QObject pointers so that QML receives objects it can read and
    // write. With chirpsPerFrame at 16, chirp 16 is the last one accepted and 17 is refused.
    QObject* window =
        load("windows/TimeDomainOptions.qml",
             {{"timeDomainSettings", QVariant::fromValue<QObject*>(&m_view.m_userSettings.m_timeDomain)},
              {"userSettings", QVariant::fromValue<QObject*>(&m_view.m_userSettings)},
              {"chirpsPerFrame", 16}});
    ASSERT_NE(window, nullptr);
    // Looks an item up by its objectName anywhere below the window, so these names in the QML are
    // part of what the test depends on.
    auto field = [window](const char* name) { return window->findChild<QObject*>(QLatin1String(name)); };
    ASSERT_NE(field("popupAxisMin"), nullptr);

    struct Case
    {
        const char* min;
        const char* max;
        const char* chirps;
        bool applied;
    };
    // The first row is valid, with stray spaces and with chirp 16 right at the limit. The others
    // each break one rule: minimum above maximum, empty text, not a number, maximum beyond 1,
    // chirp beyond the frame, reversed range, wrong separator.
    const std::vector<Case> cases{
        {"0.1", "0.9", "1, 3-5 ,16", true}, {"0.5", "0.4", "1", false},   {"", "0.9", "1", false},
        {"x", "0.9", "1", false},           {"0.1", "2", "1", false},     {"0.1", "0.9", "17", false},
        {"0.1", "0.9", "5-3", false},       {"0.1", "0.9", "1;2", false},
    };
    for (const Case& c : cases)
    {
        // Both stores are put back before each row, so nothing carries over from the accepted one.
        // Zero stands for "not written"; the accepted minimum of 0.1 shows up as nonzero.
        m_view.m_userSettings.m_timeDomain.setAxisYMin(0.0f);
        m_view.m_userSettings.setTimeDomainCurrentChirps("1");
        field("popupAxisMin")->setProperty("text", c.min);
        field("popupAxisMax")->setProperty("text", c.max);
        field("popupChirpsConfig")->setProperty("text", c.chirps);
        QMetaObject::invokeMethod(window, "applySettings");
        EXPECT_EQ(m_view.m_userSettings.m_timeDomain.axisYMin() != 0.0f, c.applied) << c.min << c.chirps;
        // An accepted list is stored in a tidy form, so "1, 3-5 ,16" comes back without spaces.
        // After a refusal the "1" planted above must still be there.
        if (c.applied)
            EXPECT_EQ(m_view.m_userSettings.m_chirps, "1,3-5,16");
        else
            EXPECT_EQ(m_view.m_userSettings.m_chirps, "1");
    }

    // A smaller frame repairs the stored chirp list.
    m_view.m_userSettings.setTimeDomainCurrentChirps("2,9,4-12,10-11");
    // With 8 chirps, 2 stays, 9 is dropped, 4-12 is cut to 4-8 and 10-11 is dropped, which leaves
    // "2,4-8". The change handler runs within setProperty, so no event processing is needed before
    // the check.
    window->setProperty("chirpsPerFrame", 8);
    EXPECT_EQ(m_view.m_userSettings.m_chirps, "2,4-8");
    m_view.m_userSettings.setTimeDomainCurrentChirps("9");
    // Chirp 9 lies outside a frame of 4 and nothing else is listed, so the repair falls back to
    // chirp 1 instead of leaving an empty list.
    window->setProperty("chirpsPerFrame", 4);
    EXPECT_EQ(m_view.m_userSettings.m_chirps, "1");
}

TEST_F(RadarQml, FrequencyDomainOptionsApplyToTheSharedSettings)
{
    useView();
    RangeSpectrumUserSettings& settings = m_view.m_userSettings.m_rangeSpectrum;
    // Set before the window loads, so the settings agree with the samplesPerChirp of 64 passed
    // below.
    settings.setNumSamples(64, 16);
    QObject* window = load("windows/FrequencyDomainOptions.qml",
                           {{"mainView", QVariant::fromValue<QObject*>(&m_view)},
                            {"rangeSpectrum", QVariant::fromValue<QObject*>(&settings)},
                            {"samplesPerChirp", 64}});
    ASSERT_NE(window, nullptr);
    auto field = [window](const char* name) { return window->findChild<QObject*>(QLatin1String(name)); };
    EXPECT_EQ(field("fftSize")->property("count").toInt(), 7); // 64 .. 4096

    // The sizes double from 64, so index 6 is the last of the seven entries: 64 * 2^6 = 4096.
    // Setting the properties stands in for the user's choice and writes nothing until
    // applySettings runs.
    field("fftSize")->setProperty("currentIndex", 6);
    field("fftWindow")->setProperty("currentIndex", 3);
    // The gain ends up as a whole number of dB: 60.4 is stored as 60.
    field("fftWindowGain")->setProperty("text", "60.4");
    field("yAxisMax")->setProperty("text", "-10");
    QMetaObject::invokeMethod(window, "applySettings");
    EXPECT_EQ(settings.fftConfig()->size(), 4096u);
    EXPECT_EQ(settings.fftConfig()->window()->type(), "Chebyshev");
    EXPECT_FLOAT_EQ(settings.fftConfig()->window()->attenuationDB(), 60.0f);
    EXPECT_FLOAT_EQ(settings.axisYMax(), -10.0f);
    EXPECT_EQ(m_view.applied, 1);

    // The refused apply must leave both the stored maximum at -10 and the counter at 1, so the
    // view is not told to apply anything.
    field("yAxisMax")->setProperty("text", "200"); // beyond 150 dB
    QMetaObject::invokeMethod(window, "applySettings");
    EXPECT_FLOAT_EQ(settings.axisYMax(), -10.0f);
    EXPECT_EQ(m_view.applied, 1);

    // Loading the defaults takes effect at once: the counter goes from 1 to 2 without another
    // applySettings.
    QMetaObject::invokeMethod(window, "loadDefaults");
    EXPECT_EQ(settings.fftConfig()->window()->type(), "Blackmann Harris");
    EXPECT_EQ(m_view.applied, 2);
    m_harness->processEvents(20);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// The range spectrum's axis reads in the user's range unit: its label, the
// factor from metres and the unit's decimals.
TEST_F(RadarQml, RangeSpectrumAxisFollowsTheRangeUnit)
{
    useView();
    QObject* chart = load("charts/FrequencyDomain.qml");
    ASSERT_NE(chart, nullptr);
    QObject* series = chart->findChild<QObject*>("rangeSpectrumChart");
    ASSERT_NE(series, nullptr);
    struct Case
    {
        const char* unit;
        const char* title;
        double factor;
        int decimals;
    };
    // The factor converts metres to the unit: 1 m is 100 cm, or 1 / 0.3048 = 3.2808 ft.
    // Centimetres get one decimal, the larger units two.
    for (const Case& c :
         {Case{"rangeCentimeters", "Range [cm]", 100.0, 1}, Case{"rangeFoot", "Range [ft]", 1 / 0.3048, 2},
          Case{"rangeMeters", "Range [m]", 1.0, 2}})
    {
        SCOPED_TRACE(c.unit);
        // The unit is switched from QML because the converter is reached through coreView there.
        // The snippet assigns the converter's own named value, for example
        // unitsConverter.rangeFoot, once its object is complete.
        m_harness->createQml(QByteArray("import QtQuick 2.12\nQtObject { Component.onCompleted: "
                                        "coreView.userSettings.unitsConverter.rangeUnit"
                                        " = coreView.userSettings.unitsConverter.") +
                             c.unit + " }");
        // Lets the change reach the chart, which was loaded once before the loop and has to follow
        // each new unit without being reloaded.
        m_harness->processEvents(10);
        EXPECT_EQ(series->property("xTitle").toString(), c.title);
        EXPECT_NEAR(series->property("xScale").toDouble(), c.factor, 1e-4);
        EXPECT_EQ(series->property("xDecimals").toInt(), c.decimals);
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarQml, DeviceInfoShowsTheBoard)
{
    useView();
    DeviceInfo& info = m_view.m_configuration.m_deviceInfo;
    info.setDeviceName("ZR4330");
    // The value does not fit in 32 bits, hence the suffix. The panel shows it divided by 1e9 with
    // two decimals, as 58.00 GHz.
    info.setMinRfFrequencyHz(58000000000ull);
    info.setNumTxAntennas(2);
    QObject* panel = load("configuration/DeviceInfo.qml");
    ASSERT_NE(panel, nullptr);
    // A label that is not found gives an empty string, so the expectation fails with a message
    // instead of crashing on a null pointer.
    auto text = [panel](const char* name)
    {
        QObject* label = panel->findChild<QObject*>(QLatin1String(name));
        return label ? label->property("text").toString() : QString();
    };
    EXPECT_TRUE(text("deviceInfoDeviceNameLabel").endsWith("ZR4330"));
    EXPECT_TRUE(text("deviceInfoMinRfFrequencyLabel").endsWith("58.00 [GHz]"));
    EXPECT_TRUE(text("deviceInfoTxAntennasLabel").endsWith(" 2"));
    // No firmware name has been set yet, so the panel shows its placeholder.
    EXPECT_TRUE(text("deviceInfoFirmwareName").endsWith("N/A"));

    // A long base board text wraps inside the panel instead of running out of it.
    QQuickItem* box = qobject_cast<QQuickItem*>(panel);
    ASSERT_NE(box, nullptr);
    // The panel is narrowed before the long name is set, so the text cannot fit on one line.
    box->setWidth(280);
    info.setDeviceFirmwareName("Radar baseboard HBX9 firmware for ZR4330 with a long description");
    m_harness->processEvents(20);
    QQuickItem* line = panel->findChild<QQuickItem*>(QStringLiteral("deviceInfoFirmwareName"));
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->property("lineCount").toInt(), 1);
    // Maps the label's right edge into the panel's coordinates, which accounts for margins and
    // nesting. The next check covers text painted wider than its own label, with half a pixel
    // allowed for rounding.
    EXPECT_LE(line->mapToItem(box, QPointF(line->width(), 0)).x(), box->width());
    EXPECT_LE(line->property("contentWidth").toReal(), line->width() + 0.5);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

#include "TestRadarQml.moc"

// A module's items on the host's bars: each one added is on its bar until
// removeAll takes all of them off and destroys them; one the bar refuses is
// neither kept nor left behind.
TEST_F(RadarQml, HostItemsTakeOffAndDestroyEverythingTheyAdded)
{
    // The module item is the owner passed to HostItems. addAll first places one item on each bar,
    // then tries two the status bar must refuse: a second item with the objectName already there,
    // and one with no objectName. onBars asks the bars by objectName.
    QObject* module = m_harness->createQml(QByteArrayLiteral(R"(
import QtQuick 2.12
import Radar 1.0
Item {
    id: module
    property alias hostItems: items
    HostItems { id: items; owner: module }
    Component { id: label; Item { objectName: "hostItemsLabel" } }
    Component { id: button; Item { objectName: "hostItemsButton" } }
    Component { id: nameless; Item {} }
    property var added: []
    property var refused: []
    function addAll() {
        added = [items.add(statusBar, 1, label), items.add(mainToolbar, 2, button)]
        refused = [items.add(statusBar, 3, label), items.add(statusBar, 3, nameless)]
    }
    function onBars() {
        return [statusBar.contains("hostItemsLabel"), mainToolbar.contains("hostItemsButton")]
    }
}
)"));
    ASSERT_NE(module, nullptr) << warnings().toStdString();
    auto* item = qobject_cast<QQuickItem*>(module);
    ASSERT_NE(item, nullptr);
    QObject* hostItems = module->property("hostItems").value<QObject*>();
    ASSERT_NE(hostItems, nullptr);
    // A QML function returns its value as a QVariant, so the return argument must have that type.
    // The array inside is then read as a list.
    const auto onBars = [module]
    {
        QVariant result;
        QMetaObject::invokeMethod(module, "onBars", Q_RETURN_ARG(QVariant, result));
        return result.toList();
    };

    QMetaObject::invokeMethod(module, "addAll");
    m_harness->processEvents(20);
    EXPECT_EQ(onBars(), (QVariantList{true, true}));
    // Four items were offered, but the two refused ones must not be recorded.
    EXPECT_EQ(hostItems->property("entries").toList().size(), 2);
    for (const QVariant& refused : module->property("refused").toList())
        EXPECT_TRUE(refused.isNull()) << "a refused item is handed back";
    // Neither the refused items nor the taken ones stay inside the owner.
    EXPECT_TRUE(item->childItems().isEmpty());

    // QPointer turns null when its object is destroyed, so the check after removeAll does not
    // touch freed memory. The pointers have to be taken while the items still exist.
    QList<QPointer<QObject>> added;
    for (const QVariant& entry : module->property("added").toList())
        added.append(entry.value<QObject*>());
    ASSERT_EQ(added.size(), 2);

    QMetaObject::invokeMethod(hostItems, "removeAll");
    m_harness->processEvents(20);
    // Deferred deletions may stay queued through processEvents, as Qt ties them to the event loop
    // level they were posted from. Sending them explicitly makes the destruction certain before
    // the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(onBars(), (QVariantList{false, false}));
    EXPECT_TRUE(hostItems->property("entries").toList().isEmpty());
    for (const QPointer<QObject>& object : added)
        EXPECT_TRUE(object.isNull()) << "a removed item is destroyed";
}
