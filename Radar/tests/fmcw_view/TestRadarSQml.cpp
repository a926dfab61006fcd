// The QML module "RadarS" against the host's QML: every file loads without
// a warning, a connected board gets the mode's workspace by chip (and loses
// it on disconnect), the actions follow the view's state, the application
// views switch the application, and the charts' number rules hold.

#include "QmlFixture.h"

#include "../QtPrinting.h"

#include <QFile>
#include <QJSValue>
#include <QVariantList>

using namespace FmcwView;

namespace
{
// The paths are handed to load() as they stand. The folder in front has a meaning as well: files
// under "charts/" get their init function called once a board is connected.
const char* const kFiles[] = {
    "charts/PresenceSensing.qml",
    "charts/RangeDoppler.qml",
    "charts/Segmentation.qml",
    "windows/RangeDopplerOptions.qml",
    "configuration/RangeConfiguration.qml",
    "configuration/SpeedConfiguration.qml",
    "configuration/SignalConfiguration.qml",
    "configuration/Antenna4310Configuration.qml",
    "configuration/Antenna4311Configuration.qml",
    "configuration/Antenna4330Configuration.qml",
    "configuration/RadarApplicationSettings.qml",
    "configuration/PresenceSensingSettings.qml",
    "configuration/SegmentationSettings.qml",
};

// Looked up after connecting, when each must exist, and after disconnecting, when each must be
// gone. The tests ask for these names only, so a further action of the mode has to be added here
// to be covered.
const char* const kModeActions[] = {"saveToJson",     "loadFromJson",         "recordingSettings",
                                    "startRecording", "setApplicationOutput", "applyChanges",
                                    "revert",         "restoreConfiguration", "checkForUpdates"};

// Adds access to the plain JavaScript rules behind the charts, so that their numbers can be tested
// without drawing anything.
class RadarSQml : public RadarSQmlTest
{
protected:
    // Calls a function of the chart rules with the given arguments.
    QVariant rule(const char* function, const QVariantList& arguments)
    {
        // The functions live in a script that is reached through a QML import, so a small object
        // is created around it on the first call and reused afterwards. It picks the function by
        // name and spreads the list, so {30, 45.0} arrives as two arguments.
        if (!m_rules)
            m_rules =
                m_harness->createQml(QByteArrayLiteral("import QtQuick 2.12\n"
                                                       "import \"qrc:/Radar/charts/ChartRules.js\" as R\n"
                                                       "QtObject { function call(name, args) {"
                                                       " return R[name].apply(null, args) } }"));
        // Stays an invalid variant when the call cannot be made, which a list comparison then sees
        // as an empty list.
        QVariant result;
        QMetaObject::invokeMethod(m_rules, "call", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, QString::fromLatin1(function)), Q_ARG(QVariant, arguments));
        return result;
    }
    // Null until the first call of rule(). GoogleTest builds a new fixture for every test, so the
    // object is not shared between tests.
    QObject* m_rules = nullptr;
};
} // namespace

TEST_F(RadarSQml, EveryFileLoadsWithoutAndWithABoardOfEachChip)
{
    // The first pass runs before any board is connected, when the files have no device values to
    // bind to and must still load quietly.
    for (const char* file : kFiles)
        EXPECT_NE(load(QLatin1String(file)), nullptr) << file;
    m_harness->processEvents(50);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();

    for (const char* board : {ViewGraph::kZR4310, ViewGraph::kZR4311P, ViewGraph::kZR4330})
    {
        SCOPED_TRACE(board);
        connectBoard(board);
        for (const char* file : kFiles)
        {
            QObject* item = load(QLatin1String(file));
            EXPECT_NE(item, nullptr) << file;
            // Of the listed files only the charts are started through init; the panels and the
            // options window need no such call here.
            if (QLatin1String(file).startsWith(QLatin1String("charts/")))
                QMetaObject::invokeMethod(item, "init");
        }
        // The fixture acquires nothing, so both updates are announced by hand. This runs the
        // handlers of all loaded files at once, and errors inside them show up in the warnings
        // read below.
        emit m_graph->processing.chartsDataUpdated();
        emit m_graph->config.deviceConfigurationUpdated(applied());
        m_harness->processEvents(50);
        EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
        // Disconnecting before the next chip gives each round a fresh start, and the events run
        // here let the old session end first.
        m_graph->coordinator.disconnect();
        m_harness->processEvents(20);
    }
}

// The types named in a qmldir resource.
QStringList qmldirTypes(const QString& resource)
{
    QFile file(resource);
    // The marker takes the place of the type names, so a missing resource makes the comparison
    // fail with a word that explains why, instead of looking like an empty module.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("unreadable")};
    QStringList types;
    // The first word of a line is the type name, so "RangeDoppler 1.0 RangeDoppler.qml" gives
    // "RangeDoppler". The module line is skipped; another directive would be listed as if it were
    // a type.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("module ")))
            types << line.section(' ', 0, 0);
    return types;
}

// The mode's charts, options window and panels are types of the common
// module "Radar"; the mode's own module holds its view alone.
TEST_F(RadarSQml, ModuleRadarHoldsTheModesTypesAndRadarSItsViewAlone)
{
    // The whole list is compared, so any further type registered in this module fails the test.
    // The common module below is only asked whether it contains the expected names.
    EXPECT_EQ(qmldirTypes(":/RadarS/qmldir"), QStringList{"RadarSModule"});
    const QStringList radar = qmldirTypes(":/Radar/qmldir");
    connectBoard();
    // The three antenna panels are left out of this list although they are among the files loaded
    // above.
    for (const char* type : {"PresenceSensing", "RangeDoppler", "Segmentation", "RangeDopplerOptions",
                             "RangeConfiguration", "SpeedConfiguration", "SignalConfiguration",
                             "RadarApplicationSettings", "PresenceSensingSettings", "SegmentationSettings"})
    {
        EXPECT_TRUE(radar.contains(QLatin1String(type))) << type;
        // An entry in the qmldir does not prove that its file can be used. Creating each type
        // through the import also checks that the name resolves and the component builds.
        EXPECT_NE(m_harness->createQml(QByteArray("import Radar 1.0\n") + type + " {}"), nullptr) << type;
    }
    m_harness->processEvents(20);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, WorkspaceOffersWhatTheChipRunsAndGoesOnDisconnect)
{
    struct Case
    {
        const char* board;
        // Whether the chip offers the view of this application. The table has a chip with both,
        // one with presence alone and one with neither.
        bool presence;
        bool segmentation;
    };
    const Case cases[] = {
        {ViewGraph::kZR4310, true, true},
        {ViewGraph::kZR4311P, true, false},
        {ViewGraph::kZR4330, false, false},
    };
    ASSERT_NE(module(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.board);
        connectBoard(c.board);
        for (const char* id : kModeActions)
            EXPECT_TRUE(host().actions()->contains(QLatin1String(id))) << id;
        Workspace* workspace = host().workspace();
        // These three views open by themselves on every chip. The application views differ: their
        // type is offered where the chip can run them, but no such view is open until it is asked
        // for.
        for (const char* id : {"timeDomain", "frequency", "rangeDoppler"})
            EXPECT_TRUE(workspace->isOpen(QLatin1String(id))) << id;
        EXPECT_EQ(workspace->hasViewType("presenceSensing"), c.presence);
        EXPECT_EQ(workspace->hasViewType("segmentation"), c.segmentation);
        EXPECT_FALSE(workspace->isOpen("presenceSensing")) << "no application runs by default";
        SideToolbar* side = host().sideToolbar();
        QStringList panels;
        for (const QVariant& entry : side->panels())
            panels << entry.toMap().value("id").toString();
        // The order counts, since the lists are compared as a whole. The application settings come
        // last and depend on presence sensing alone, so the second board gets them without
        // segmentation.
        QStringList expected{"unitsConfiguration", "rangeConfiguration", "speedConfiguration",
                             "signalConfiguration", "deviceInfo"};
        if (c.presence)
            expected << "applicationSettings";
        EXPECT_EQ(panels, expected);
        for (const char* open : {"rangeConfiguration", "speedConfiguration", "signalConfiguration"})
            EXPECT_TRUE(side->isPanelOpen(QLatin1String(open))) << open;
        EXPECT_TRUE(side->hasPanel("unitsConfiguration"));
        EXPECT_TRUE(side->hasPanel("deviceInfo"));
        EXPECT_EQ(side->actionTools(), (QStringList{"saveToJson", "loadFromJson", "restoreConfiguration",
                                                    "revert", "applyChanges"}));
        // Only the first two entries are compared, which leaves room for the host's own entries
        // after them.
        EXPECT_TRUE(host().menu()->children("file").mid(0, 2) == (QStringList{"saveToJson", "loadFromJson"}));
        const QStringList record = host().menu()->children("recordAndPlayback");
        EXPECT_TRUE(record.contains("startRecording") && record.contains("recordingSettings"))
            << record.join(',').toStdString();
        // While a board is connected the entry is merely hidden, and it becomes visible once an
        // application runs. After the disconnect it must be gone from the menu, which is why the
        // later check uses contains() instead.
        EXPECT_FALSE(host().menu()->isVisible("selectSource"));
        EXPECT_TRUE(host().toolbar()->contains("radarSRecordingButton"));
        QQuickItem* name = m_harness->findItem("radarSDeviceNameStatus");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->property("text").toString(), gui()->deviceInfo()->deviceName());
        QQuickItem* interval = m_harness->findItem("radarSFrameIntervalStatus");
        ASSERT_NE(interval, nullptr);
        // The time is stored in seconds and shown in milliseconds with three decimals, so 0.1 s
        // would read "100.000". It is taken from the applied configuration, as this is what the
        // board runs.
        EXPECT_EQ(interval->property("text").toString(),
                  QStringLiteral("Frame Interval [ms]: %1")
                      .arg(1000.0 * applied()->metrics()->frameRepetitionTimeS(), 0, 'f', 3));
        QQuickItem* state = m_harness->findItem("radarSAcquisitionStatus");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->property("text").toString().endsWith("[0]"))
            << state->property("text").toString().toStdString();

        // From here on everything the mode added must be taken back: actions, view types, panels,
        // tools, toolbar button and status entries. The loop then connects the next chip, so
        // leftovers would also disturb the following round.
        m_graph->coordinator.disconnect();
        m_harness->processEvents(50);
        for (const char* id : kModeActions)
            EXPECT_FALSE(host().actions()->contains(QLatin1String(id))) << id;
        EXPECT_TRUE(workspace->viewTypes().isEmpty()) << workspace->viewTypes().join(',').toStdString();
        EXPECT_FALSE(side->hasPanel("rangeConfiguration"));
        EXPECT_TRUE(side->actionTools().isEmpty());
        EXPECT_FALSE(host().toolbar()->contains("radarSRecordingButton"));
        EXPECT_FALSE(host().statusBar()->contains("radarSDeviceNameStatus"));
        EXPECT_FALSE(host().menu()->contains("selectSource"));
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, ActionsFollowEditsRecordingAndReplay)
{
    connectBoard();
    EXPECT_FALSE(enabled("applyChanges"));
    EXPECT_FALSE(enabled("revert"));
    EXPECT_TRUE(enabled("saveToJson"));
    EXPECT_FALSE(enabled("startRecording")) << "the host acquires nothing in this fixture";

    // Only the edited configuration changes, so it now differs from the applied one. That
    // difference opens Apply and Revert and locks saving until the revert makes both equal again.
    gui()->metrics()->setMaxRangeM(gui()->metrics()->maxRangeM() / 2);
    m_harness->processEvents(10);
    EXPECT_TRUE(enabled("applyChanges"));
    EXPECT_TRUE(enabled("revert"));
    EXPECT_FALSE(enabled("saveToJson")) << "only applied settings are saved";
    ASSERT_TRUE(host().actions()->trigger("revert"));
    m_harness->processEvents(10);
    EXPECT_FALSE(enabled("applyChanges"));
    EXPECT_TRUE(enabled("saveToJson"));

    // The recording is started on the processing object and not through the action, so the new
    // text and the locks must come from the state it reports.
    m_graph->processing.startRecording();
    m_harness->processEvents(10);
    EXPECT_EQ(action("startRecording")->text(), "Stop Recording");
    EXPECT_TRUE(enabled("startRecording"));
    for (const char* locked : {"loadFromJson", "saveToJson", "recordingSettings", "restoreConfiguration"})
        EXPECT_FALSE(enabled(locked)) << locked;
    // These actions belong to the host and not to the mode, yet a running recording has to lock
    // them as well.
    for (const char* hostAction : {"connect", "acquisition", "startPlayback"})
        EXPECT_FALSE(enabled(hostAction)) << hostAction;

    // A recording that ends by itself is announced; a stop asked by the user is not.
    m_graph->processing.setRecording(false);
    m_harness->processEvents(10);
    EXPECT_TRUE(m_harness->userMessageTexts().contains("Recording has finished"));
    EXPECT_EQ(action("startRecording")->text(), "Start Recording");
    EXPECT_TRUE(enabled("connect"));
    m_graph->processing.startRecording();
    m_harness->processEvents(10);
    // The message of the first recording is already in the list, so contains() would be true
    // either way. Counting before and after shows whether the stop by the user added another one.
    const int before = m_harness->userMessageTexts().count("Recording has finished");
    // The same action starts and stops. It reads "Stop Recording" at this point, and triggering it
    // ends the recording.
    ASSERT_TRUE(host().actions()->trigger("startRecording"));
    m_harness->processEvents(10);
    EXPECT_FALSE(m_graph->processing.recording);
    EXPECT_EQ(m_harness->userMessageTexts().count("Recording has finished"), before);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, ApplicationViewsSwitchTheApplication)
{
    connectBoard();
    Workspace* workspace = host().workspace();
    // No application runs yet, so opening the view applies its application at once and nothing is
    // asked.
    workspace->requestOpen("presenceSensing");
    m_harness->processEvents(50);
    EXPECT_EQ(applied()->application(), RadarConstants::PresenceSensing);
    EXPECT_TRUE(workspace->isOpen("presenceSensing"));
    EXPECT_TRUE(host().menu()->isVisible("selectSource"));

    // Another application is asked for first.
    workspace->requestOpen("segmentation");
    m_harness->processEvents(20);
    QObject* dialog = module()->findChild<QObject*>("switchApplicationDialog");
    ASSERT_NE(dialog, nullptr);
    // The request alone must change nothing: the dialog is up while presence sensing is still the
    // applied application. Only the answer "yes" applies the other one and swaps the views.
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(applied()->application(), RadarConstants::PresenceSensing);
    QMetaObject::invokeMethod(dialog, "yes");
    m_harness->processEvents(50);
    EXPECT_EQ(applied()->application(), RadarConstants::Segmentation);
    EXPECT_TRUE(workspace->isOpen("segmentation"));
    EXPECT_FALSE(workspace->isOpen("presenceSensing"));
    // The processing side has to follow the view as well, with the matching chart type and a chart
    // to draw into.
    EXPECT_EQ(m_graph->processing.polarChartType, Constants::Chart::Segmentation);
    EXPECT_NE(m_graph->processing.polarChart, nullptr);

    // Closing the view ends the application.
    workspace->requestClose("segmentation");
    m_harness->processEvents(50);
    // Closing goes the other way round from opening: the view is closed first, and the application
    // falls back to none.
    EXPECT_EQ(applied()->application(), RadarConstants::None);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, TemperatureStatusShowsTheMonitorsReading)
{
    connectBoard();
    QQuickItem* status = m_harness->findItem("radarSTemperatureStatus");
    ASSERT_NE(status, nullptr);
    // Before the first reading the status shows a placeholder instead of a number such as 0, which
    // could be taken for a temperature.
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("T: N/A"));
    // The temperature monitor writes into the applied configuration.
    applied()->deviceInfo()->setDeviceTemperature(QVariant(31.25f));
    m_harness->processEvents(20);
    // 31.25 is shown with one decimal and the half is rounded up to 31.3. The comparison stops
    // after the blank, so the unit's sign is left open.
    EXPECT_TRUE(status->property("text").toString().startsWith(QStringLiteral("T: 31.3 ")))
        << status->property("text").toString().toStdString();
}

TEST_F(RadarSQml, ReplayShowsItsOwnWorkspace)
{
    // The length is set before the replay becomes active, so that the status is built with it and
    // ends in "[0/12]".
    m_graph->playback.total = 12;
    m_graph->playback.setActive(true);
    m_harness->processEvents(50);
    // The replay has a workspace without a connected board. Its view types depend on the
    // application in the recording, which is none here.
    EXPECT_TRUE(host().workspace()->isOpen("timeDomain"));
    EXPECT_FALSE(host().workspace()->hasViewType("presenceSensing"))
        << "no application runs in the recording";
    QQuickItem* state = m_harness->findItem("radarSReplayStatus");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->property("text").toString().endsWith("[0/12]"))
        << state->property("text").toString().toStdString();
    EXPECT_FALSE(host().statusBar()->contains("radarSTemperatureStatus"));
    // The speed is offered and chosen as the user setting.
    QQuickItem* speed = m_harness->findItem("radarSPlaybackSpeed");
    ASSERT_NE(speed, nullptr);
    // The box has four entries. They are addressed by index, so activating index 2 below stands
    // for speed 4 and not for speed 2.
    EXPECT_EQ(speed->property("count").toInt(), 4);
    EXPECT_EQ(speed->property("displayText").toString(), QStringLiteral("Speed x1"));
    // The speed in use is read in the box, not only in its list.
    auto showsWhole = [&]
    {
        // Measures whether the text fits: the width of the content item less its two paddings must
        // be at least the width of the text. A content item that is missing counts as not fitting.
        auto* shown = speed->property("contentItem").value<QQuickItem*>();
        if (!shown)
            return false;
        const double room = shown->width() - shown->property("leftPadding").toDouble() -
                            shown->property("rightPadding").toDouble();
        return room >= shown->property("contentWidth").toDouble();
    };
    EXPECT_TRUE(showsWhole());
    // Raising the signal stands for the user's choice. The speed must arrive in the user settings,
    // and the displayed text has to follow from there, since no index was set on the box.
    QMetaObject::invokeMethod(speed, "activated", Q_ARG(int, 2));
    m_harness->processEvents(10);
    EXPECT_EQ(m_graph->config.userSettings()->playback()->playbackSpeed(), 4);
    EXPECT_EQ(speed->property("displayText").toString(), QStringLiteral("Speed x4"));
    // Measured again because the lambda reads the item at each call and the text has changed since
    // the first check.
    EXPECT_TRUE(showsWhole());
    // A recording brings its own settings, so they can be neither applied nor restored while it is
    // shown.
    EXPECT_FALSE(enabled("applyChanges"));
    EXPECT_FALSE(enabled("restoreConfiguration"));
    m_graph->playback.setActive(false);
    m_harness->processEvents(50);
    // With no board behind it, ending the replay leaves an empty workspace.
    EXPECT_TRUE(host().workspace()->viewTypes().isEmpty());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, PresenceTitleAndWindowFollowTheLastPoint)
{
    connectBoard();
    QObject* view = load(QStringLiteral("charts/PresenceSensing.qml"));
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "init");
    QQuickItem* title = m_harness->findItem("presenceTitle");
    ASSERT_NE(title, nullptr);
    // Presence is binary and its axis says so.
    QQuickItem* chart = m_harness->findItem("presenceChart");
    ASSERT_NE(chart, nullptr);
    // The labels are fetched by calling the chart's function, which returns a QVariant as QML
    // functions do. Their order matters: the first belongs to 0 and the second to 1.
    QVariant yLabels;
    QMetaObject::invokeMethod(chart, "yTickLabels", Q_RETURN_ARG(QVariant, yLabels));
    EXPECT_EQ(yLabels.toStringList(), (QStringList{"Absent", "Present"}));
    struct Step
    {
        QPointF point;
        double xMax;
        const char* state;
    };
    // The order of the rows matters. The window is 30 s wide at first, the point at 45.0 s widens
    // it to 46, the one at 45.5 s still fits into that, and the point at 0.5 s brings it back to
    // 30.
    const Step steps[] = {
        {{1.0, 1.0}, 30, "Present"},
        {{45.0, 0.0}, 46, "Absent"},
        {{45.5, 1.0}, 46, "Present"},
        // A new acquisition starts at 0 s again.
        {{0.5, 0.0}, 30, "Absent"},
    };
    for (const Step& step : steps)
    {
        // The point is stored before the signal, because the view reads it in its handler. No
        // events are run in between, so title and window must be up to date as soon as the emit
        // returns.
        m_graph->processing.presence.setLastPoint(step.point);
        emit m_graph->view.chartsDataUpdated();
        EXPECT_EQ(view->property("xMax").toDouble(), step.xMax) << step.point.x();
        EXPECT_TRUE(title->property("text").toString().contains(QLatin1String(step.state)))
            << title->property("text").toString().toStdString();
    }
}

TEST_F(RadarSQml, RangeDopplerMenusFollowTheAppliedAntennas)
{
    connectBoard();
    // Antennas are named by their numbers here, 1 and 3. The user settings get the same list,
    // since the current source is chosen among the active antennas; its index counts from 0, so 0
    // is Rx1.
    applied()->metrics()->rx()->setFromIndexes({1, 3});
    RangeDopplerUserSettings* settings = m_graph->config.userSettings()->rangeDoppler();
    settings->updateRxActiveIndexes({1, 3});
    settings->setCurrentRxIndex(0);
    QObject* view = load(QStringLiteral("charts/RangeDoppler.qml"));
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "init");
    const QVariantList sources = view->property("sources").toList();
    // One Tx antenna with two Rx antennas gives two sources, Tx1Rx1 and Tx1Rx3. The size is
    // asserted before the second entry is read.
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[1].toMap().value("rx").toInt(), 3);

    // The menu passes antenna numbers, Tx first and then Rx, while the settings keep indexes: (1,
    // 3) is stored as Tx index 0 and Rx index 2. The title turns them back into numbers.
    QMetaObject::invokeMethod(view, "chooseSource", Q_ARG(QVariant, 1), Q_ARG(QVariant, 3));
    EXPECT_EQ(settings->currentRxIndex(), 2);
    EXPECT_EQ(settings->currentTxIndex(), 0);
    QQuickItem* title = m_harness->findItem("rangeDopplerTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "Range Doppler (Tx1Rx3)");
    // Choosing the current source again moves to the other one.
    QMetaObject::invokeMethod(view, "chooseSource", Q_ARG(QVariant, 1), Q_ARG(QVariant, 3));
    EXPECT_EQ(settings->currentRxIndex(), 0);

    // Takes a value that differs from the current one, -75 if it is -70 and -70 otherwise, so the
    // check cannot pass without the choice having been stored.
    const int threshold = settings->colorThreshold() == -70 ? -75 : -70;
    QMetaObject::invokeMethod(view, "chooseThreshold", Q_ARG(QVariant, threshold));
    EXPECT_EQ(settings->colorThreshold(), threshold);
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSQml, ChartRulesHold)
{
    struct Case
    {
        // Name of the function in the chart rules; rule() looks it up when the case runs.
        const char* function;
        QVariantList arguments;
        // Either a number, a truth value or a list of marks. Its type decides below how the result
        // is compared.
        QVariant expected;
    };
    // The marks leave out both ends of the scale: from -90 at height 600 they run from -5 to -85
    // in steps of 5, while at height 150 the step grows to 18 and four marks remain. For distances
    // the arguments are the radius, the range in metres and the unit; 5 m at radius 300 gives five
    // rings, at radius 30 only two.
    const Case cases[] = {
        {"presenceTickCount", {400}, 6},
        {"presenceTickCount", {1600}, 30},
        {"presenceTickCount", {20}, 1},
        {"presenceWindowMax", {30, 45.0}, 46},
        {"presenceWindowMax", {46, 1.0}, 30},
        {"presenceWindowMax", {30, 12.0}, 30},
        {"legendMarks",
         {-90, 600},
         QVariantList{-5, -10, -15, -20, -25, -30, -35, -40, -45, -50, -55, -60, -65, -70, -75, -80, -85}},
        {"legendMarks", {-90, 150}, QVariantList{-18, -36, -54, -72}},
        {"distanceTicks", {300, 5.0, "m"}, 5},
        {"distanceTicks", {30, 5.0, "m"}, 2},
        // The metric units have the rings of metres: 100 to 500 cm, not 250 and 500.
        {"distanceTicks", {200, 5.0, "cm"}, 5},
        {"distanceTicks", {200, 5.0, "mm"}, 5},
        {"distanceTicks", {130, 5.0, "cm"}, 2},
        {"distanceTicks", {45, 5.0, "cm"}, 1},
        // Radii that no candidate leaves enough room in, and ranges no step
        // divides exactly, end with the fallback instead of searching forever.
        {"distanceTicks", {55, 7.0, "ft"}, 2},
        {"distanceTicks", {55, 7.0, "in"}, 2},
        {"distanceTicks", {600, 4.800000190734863, "m"}, 4},
        {"distanceTicks", {600, 0.7333, "m"}, 2},
        {"distanceTicks", {300, 5.0, "furlong"}, 5},
        // The converter's labels of the range units.
        {"isImperialRangeUnit", {"ft"}, true},
        {"isImperialRangeUnit", {"in"}, true},
        {"isImperialRangeUnit", {"m"}, false},
        {"isImperialRangeUnit", {"cm"}, false},
        {"isImperialRangeUnit", {"mm"}, false},
        {"segmentationRangeMax", {9.6}, 7},
        {"segmentationRangeMax", {0.8}, 1},
        {"segmentationRangeMax", {3.9}, 3},
    };
    for (const Case& c : cases)
    {
        const QVariant result = rule(c.function, c.arguments);
        if (c.expected.type() == QVariant::List)
        {
            QVariantList numbers;
            // Numbers from JavaScript may come back as doubles. Rounding them to int gives both
            // lists the same element type and removes small rounding errors from the computed
            // steps.
            for (const QVariant& value : result.toList())
                numbers << qRound(value.toDouble());
            EXPECT_EQ(numbers, c.expected.toList()) << c.function;
        }
        else
        {
            // Truth values take this way too, with true as 1 and false as 0.
            EXPECT_DOUBLE_EQ(result.toDouble(), c.expected.toDouble())
                << c.function << " " << c.arguments.value(0).toString().toStdString();
        }
    }
}

TEST_F(RadarSQml, ClosingTheWindowWhileRecordingOrParsingAsksFirst)
{
    struct Case
    {
        // The first three fields are the two kinds of running work and whether the window may
        // close at once. It may only when neither is running.
        bool recording;
        bool parsing;
        bool closes;
        const char* question;
    };
    const Case cases[] = {
        {false, false, true, ""},
        {true, false, false, "Recording is still working. Are you sure you want to quit?"},
        {false, true, false, "Parsing is still working. Are you sure you want to quit?"},
    };
    connectBoard();
    QObject* dialog = module()->findChild<QObject*>(QStringLiteral("closeWindowDialog"));
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.question);
        m_graph->processing.setRecording(c.recording);
        m_graph->processing.parsing = c.parsing;
        // The parsing flag is a plain member, so writing it tells nobody; the signal has to be
        // emitted after it. For the recording, setRecording() is used instead.
        emit m_graph->processing.isParsingActiveChanged(c.parsing);
        m_harness->processEvents(10);
        QVariant closes;
        // The function answers whether the window may close, and opens the dialog when it may not.
        // The call itself is asserted, because an answer that never came would read as false and
        // look like a refusal.
        ASSERT_TRUE(QMetaObject::invokeMethod(module(), "onClosing", Q_RETURN_ARG(QVariant, closes)));
        EXPECT_EQ(closes.toBool(), c.closes);
        EXPECT_EQ(dialog->property("visible").toBool(), !c.closes);
        if (!c.closes)
        {
            // The text is compared only when a question is asked; otherwise the dialog is hidden
            // and its text has no meaning.
            EXPECT_EQ(dialog->property("text").toString(), c.question);
        }
        // Both later rows expect the dialog to be opened by the closing attempt, so it must not
        // still be visible from the row before.
        QMetaObject::invokeMethod(dialog, "close");
        m_harness->processEvents(10);
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}
