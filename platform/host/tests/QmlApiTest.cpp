/*
 * Builds snippets of QML text inside a running host and reads back properties, items and rendered
 * pixels to check the QML types that modules use. Every test runs on its own harness, started
 * before the body and searched for QML warnings after it, so a bad binding fails a test whose own
 * expectations hold. Calls into QML go by name through the meta-object system, and values come
 * back as QVariant. Layout, window creation and dialog work happen in the event loop, so a test
 * pumps events or waits for a condition between such an action and the check on it.
 */
#include "HostHarness.h"

#include "HostActions.h"
#include "HostMenu.h"
#include "ISeriesChartData.h"
#include "ItemAreas.h"
#include "SideToolbar.h"
#include "Workspace.h"

#include <Core/CoreUserSettings.h>
#include <Core/CoreView.h>
#include <Core/RecordingUserSettings.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace
{

// Two series: a rising line and a constant.
class LineData : public ISeriesChartData
{
public:
    // Shares ownership of the points, so an iterator handed out earlier stays valid after
    // LineData::clear() has dropped the series.
    class Points : public Iterator
    {
    public:
        Points(std::shared_ptr<const QVector<QPointF>> points) : m_points(std::move(points)) {}
        bool hasNext() override { return m_index < m_points->size(); }
        // Does no range check: the caller must have got true from hasNext() first. The index moves
        // on after the read, so 50 points come out at indices 0 to 49 and hasNext() then turns
        // false.
        QPointF next() override { return (*m_points)[m_index++]; }

    private:
        std::shared_ptr<const QVector<QPointF>> m_points;
        int m_index = 0;
    };

    LineData()
    {
        auto rising = std::make_shared<QVector<QPointF>>();
        auto flat = std::make_shared<QVector<QPointF>>();
        // x runs from 0 to 49, and the rising y from 0 to 49 / 50 = 0.98. Both series therefore
        // fit a y axis from 0 to 1, which the tick label checks rely on.
        for (int i = 0; i < 50; ++i)
        {
            rising->append(QPointF(i, i / 50.0));
            flat->append(QPointF(i, 0.25));
        }
        m_series = {rising, flat};
    }
    bool isValid() override { return true; }
    int seriesCount() override { return int(m_series.size()); }
    // Gives null for an index out of range, which after clear() is every index. LineData keeps no
    // pointer to the iterator it allocates, so freeing it falls to the caller.
    Iterator* iterator(int series) override
    {
        if (series < 0 || series >= m_series.size())
            return nullptr;
        return new Points(m_series[series]);
    }
    void clear() override { m_series.clear(); }

private:
    QVector<std::shared_ptr<const QVector<QPointF>>> m_series;
};

class QmlApi : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test works with a host that did
    // not start. TearDown() still runs.
    void SetUp() override { ASSERT_TRUE(harness.start()); }
    void TearDown() override
    {
        // Work put off to the event loop can still raise warnings, so it gets a turn before the
        // list is read.
        harness.processEvents(20);
        EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
    }
    HostHarness harness;
};

TEST_F(QmlApi, EveryComponentOfCoreAndSorvanLoadsWithoutWarnings)
{
    // Each entry is the body of a document with one root object; the imports are put in front in
    // the loop. Values are set where a plain default would leave the interesting bindings idle.
    // The last two entries read style values and constants from a binding of an Item instead of
    // creating an element of their own.
    const char* components[] = {
        "ModuleBase {}",
        "DockingItem { title: 'x' }",
        "DockingAction {}",
        "SeriesChart { width: 300; height: 200 }",
        "GradientLegend { height: 200; stops: [{position: 0, color: 'black'}, {position: 1, color: 'red'}]; "
        "marks: [-10, -20] }",
        "OptionsWindow { title: 'Options' }",
        "ValidationErrorDialog { text: 'bad' }",
        "QuestionDialog { title: 'Q'; text: 'sure?' }",
        "WarningDialog { text: 'careful' }",
        "JsonSaveDialog { suggestedName: 'a.json' }",
        "JsonOpenDialog {}",
        "FileOpenDialog { nameFilters: ['*.bin'] }",
        "FolderDialog {}",
        "PathChooser { width: 200 }",
        "PlaybackButton {}",
        "RecordingButton { mainAction: 'connect'; secondaryAction: 'rescan' }",
        "ActionButton { actionId: 'rescan' }",
        "ValueSlider { label: 'Gain'; from: 1; to: 1000; value: 10; logarithmic: true; decimals: 1 }",
        "CoreTextField { validate: function(t) { return t === '' ? 'Value cannot be empty' : '' } }",
        "CoreRadioButton { text: 'a' }",
        "CoreCheckBox { text: 'b' }",
        "CoreComboBox { model: ['a', 'b'] }",
        "ConfigurationGroupBox { title: 'Group'; modified: true }",
        "ModifiedHighlight { active: true }",
        "UnitsPanel {}",
        "RecordingOptionsWindow {}",
        "Item { Text { text: Style.textMuted + Style.invalid } }",
        "Item { property int a: CoreConstants.UserMessageType.Warning + CoreConstants.Chart.Segmentation + "
        "CoreConstants.Info + FlasherStatus.TIMEOUT }",
    };
    for (const char* body : components)
    {
        // The first literal has to be a QByteArray, because two plain char pointers cannot be
        // joined with +.
        const QByteArray source = QByteArray("import QtQuick 2.12\nimport Core 1.0\nimport Sorvan 1.0\n"
                                             "import cpp.CoreConstants 1.0\n") +
                                  body;
        // Not fatal, so one component that fails to load does not hide the others; the body
        // printed tells which one it was.
        EXPECT_NE(harness.createQml(source), nullptr) << body;
    }
    // Windows and dialogs open too.
    QObject* options = harness.createQml(QByteArray("import Core 1.0\nRecordingOptionsWindow {}"));
    ASSERT_NE(options, nullptr);
    QMetaObject::invokeMethod(options, "open");
    harness.processEvents(20);
    EXPECT_TRUE(options->property("visible").toBool());
    // An untyped parameter of a QML function is a QVariant to the meta-object system. With
    // Q_ARG(QString, ...) no matching signature would be found and the call would not happen.
    QMetaObject::invokeMethod(options, "showValidationError",
                              Q_ARG(QVariant, QStringLiteral("Value cannot be empty")));
    harness.processEvents(20);
    QMetaObject::invokeMethod(options, "close");
}

TEST_F(QmlApi, SeriesChartDrawsTheSeriesOfItsChartData)
{
    LineData data;
    QObject* chart =
        harness.createQml(QByteArray("import Core 1.0\nSeriesChart { objectName: 'chart'; width: 400; "
                                     "height: 300; xMax: 50; seriesNames: ['Tx1Rx1']; "
                                     "seriesPrefix: 'Antenna ' }"));
    ASSERT_NE(chart, nullptr);
    // The cast makes the QVariant carry the interface pointer type. Without it the variant would
    // hold a LineData*, which is another type to the property system.
    chart->setProperty("chartData", QVariant::fromValue(static_cast<ISeriesChartData*>(&data)));
    // The chart is told to read its data again after every change made here, both when the data is
    // set and when it is cleared further down.
    QMetaObject::invokeMethod(chart, "refresh");
    EXPECT_EQ(chart->property("seriesCount").toInt(), 2);
    QVariant points;
    // A QML function returns its result as QVariant, so the return argument must name that type
    // too. Index 0 is the rising series with its 50 points.
    QMetaObject::invokeMethod(chart, "pointCount", Q_RETURN_ARG(QVariant, points), Q_ARG(QVariant, 0));
    EXPECT_EQ(points.toInt(), 50);

    // The second series has no name: it is the red marker series.
    const QImage image = harness.grab(qobject_cast<QQuickItem*>(chart));
    ASSERT_FALSE(image.isNull());
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            // The thresholds leave room for antialiasing: a slightly faded (230, 40, 40) still
            // counts as red, while grey, black and white do not.
            red += (c.red() > 200 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
        }
    }
    // A loose bound: a line across part of the plot passes whatever the margins are, but a few
    // stray pixels do not.
    EXPECT_GT(red, 50);

    // The read-out shows x in the chosen unit: centimetres for data in metres.
    QVariant plain;
    // The point (200, 150) is the middle of the 400 by 300 item, well inside the plot.
    QMetaObject::invokeMethod(chart, "valueAt", Q_RETURN_ARG(QVariant, plain), Q_ARG(QVariant, 200),
                              Q_ARG(QVariant, 150));
    chart->setProperty("xScale", 100.0);
    QVariant scaled;
    QMetaObject::invokeMethod(chart, "valueAt", Q_RETURN_ARG(QVariant, scaled), Q_ARG(QVariant, 200),
                              Q_ARG(QVariant, 150));
    // The read-out is text with x before the first comma, so section 0 is the x value.
    const double x = plain.toString().section(',', 0, 0).toDouble();
    // Text that is not a number converts to 0, and 0 would also satisfy the comparison below. This
    // check rules that out.
    EXPECT_GT(x, 1.0);
    // The tolerance of 100 equals one whole unit of x before scaling, which absorbs rounding in
    // the plain read-out. If that shows 25 for a true 25.4, the scaled 2540 is still within 100 of
    // 2500.
    EXPECT_NEAR(scaled.toString().section(',', 0, 0).toDouble(), 100.0 * x, 100.0);

    // The y axis shows yTicks numbers, or the named values inside the view.
    auto yLabels = [chart]
    {
        QVariant labels;
        QMetaObject::invokeMethod(chart, "yTickLabels", Q_RETURN_ARG(QVariant, labels));
        return labels.toStringList();
    };
    chart->setProperty("yTicks", 3);
    // Three ticks divide the view from 0 to 1 evenly, both ends included: 0, 0.5 and 1.
    EXPECT_EQ(yLabels(), (QStringList{"0.00", "0.50", "1.00"}));
    // Named values take precedence over yTicks, which is still 3 here. The value 2 lies above the
    // view's upper end of 1, so its name is left out.
    chart->setProperty("yLabels", QVariantList{QVariantMap{{"value", 0}, {"text", "Absent"}},
                                               QVariantMap{{"value", 1}, {"text", "Present"}},
                                               QVariantMap{{"value", 2}, {"text", "outside"}}});
    EXPECT_EQ(yLabels(), (QStringList{"Absent", "Present"}));

    // Data cleared: the chart shows nothing, even for an old iterator's series.
    data.clear();
    QMetaObject::invokeMethod(chart, "refresh");
    EXPECT_EQ(chart->property("seriesCount").toInt(), 0);
}

// Texts around the plot stay whole and off the data: the last x label
// inside the item, the info text behind a mark above the plot area.
TEST_F(QmlApi, SeriesChartKeepsItsTextsWholeAndOffTheData)
{
    LineData data;
    QObject* chart =
        harness.createQml(QByteArray("import Core 1.0\nSeriesChart { width: 400; height: 300; "
                                     "xMin: 0; xMax: 123456; xTicks: 4; infoText: 'About\\nthis chart' }"));
    ASSERT_NE(chart, nullptr);
    chart->setProperty("chartData", QVariant::fromValue(static_cast<ISeriesChartData*>(&data)));
    QMetaObject::invokeMethod(chart, "refresh");
    QQuickItem* item = qobject_cast<QQuickItem*>(chart);
    const QImage image = harness.grab(item);
    ASSERT_FALSE(image.isNull());
    QObject* plot = chart->findChild<QObject*>(QStringLiteral("seriesPlot"));
    ASSERT_NE(plot, nullptr);
    const QRectF area = plot->property("plotArea").toRectF();
    // The grabbed image is in device pixels, the item in logical units. On a display with ratio 2
    // the image is 800 wide for an item of 400, and every position below is multiplied by 2.
    const double scale = image.width() / item->width();
    // The row of x tick labels, below the plot area.
    const int top = int((area.bottom() + 2) * scale);
    const int bottom = int((area.bottom() + 20) * scale);
    // Tells whether column x has a dark pixel within the row of labels. The lower end is limited
    // to the image height, as pixel() must not be asked for a row outside the image.
    auto dark = [&](int x)
    {
        for (int y = top; y < qMin(bottom, image.height()); ++y)
        {
            if (qGray(image.pixel(x, y)) < 100)
                return true;
        }
        return false;
    };
    bool labelNearTheEdge = false;
    // Looks at the last 30 units without the very last column, so columns 370 to 398 at scale 1.
    // Text must be found here, or the check of the edge would pass just because the label is
    // missing.
    for (int x = image.width() - int(30 * scale); x < image.width() - 1; ++x)
        labelNearTheEdge = labelNearTheEdge || dark(x);
    EXPECT_TRUE(labelNearTheEdge);
    // A label cut off by the item would reach into the last column, so that one has to stay light.
    EXPECT_FALSE(dark(image.width() - 1)) << "the last label runs into the right edge";

    QQuickItem* info = harness.findItem(QStringLiteral("chartInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    // The lower edge of the info text may touch the top of the plot area but not pass it.
    EXPECT_LE(info->y() + info->height(), area.top());
    EXPECT_EQ(info->property("infoText").toString(), QStringLiteral("About\nthis chart"));
}

TEST_F(QmlApi, RecordingAndPlaybackButtonsOfOneHeightLineUp)
{
    QObject* row = harness.createQml(QByteArray(R"(
import QtQuick 2.12
import Core 1.0
Row {
    PlaybackButton { height: 30 }
    RecordingButton { height: 30; mainAction: "rescan"; secondaryAction: "rescan" }
})"));
    ASSERT_NE(row, nullptr);
    harness.processEvents(20);
    QQuickItem* root = qobject_cast<QQuickItem*>(row);
    // Maps the vertical centre of the named item into the row's coordinates, so items nested at
    // different depths can be compared. A missing item gives -1.
    auto middle = [&](const char* name)
    {
        QQuickItem* item = row->findChild<QQuickItem*>(QLatin1String(name));
        return item ? item->mapToItem(root, QPointF(0, item->height() / 2)).y() : -1.0;
    };
    // Must hold before the comparisons mean anything: if no item were found, -1 would equal -1 and
    // both would pass.
    EXPECT_GE(middle("playbackStart"), 0.0);
    EXPECT_DOUBLE_EQ(middle("recordingMain"), middle("playbackStart"));
    EXPECT_DOUBLE_EQ(middle("recordingSecondary"), middle("playbackStart"));
}

TEST_F(QmlApi, MenusToolbarsAndPanelsOfModulesAppearInTheWindow)
{
    // The order inside onCompleted matters: the action is registered before a menu refers to it,
    // the menu exists before it gets an entry, and the panel and the view type are added before
    // they are opened. The positions 3 and -1 and the area numbers 2 and 3 are what the checks
    // below look for.
    QObject* module = harness.createQml(QByteArray(R"(
import QtQuick 2.12
import Core 1.0
ModuleBase {
    Component { id: panel; ConfigurationGroupBox { objectName: "panelBody"; title: "Panel" } }
    Component { id: view; DockingItem { objectName: "viewBody"; title: "View" } }
    ActionButton { id: button; objectName: "moduleButton"; actionId: "moduleAction" }
    Component.onCompleted: {
        actions.add("moduleAction", { text: "&Module Action" })
        mainMenu.addMenu("", "moduleMenu", "&Module", 3)
        mainMenu.addAction("moduleMenu", "moduleAction")
        mainMenu.addSeparator("device", "moduleSeparator", -1)
        mainToolbar.addItem(2, button)
        mainToolbar.addAction(3, "rescan")
        sideToolbar.addPanel("p", "Panel", panel)
        sideToolbar.openPanel("p")
        workspace.addViewType("v", "View", view)
        workspace.open("v")
    }
})"));
    ASSERT_NE(module, nullptr);
    harness.processEvents(50);
    EXPECT_NE(harness.findObject("menu_moduleMenu"), nullptr);
    QObject* menuBar = harness.host().window()->findChild<QObject*>("menuBar");
    ASSERT_NE(menuBar, nullptr);
    // The host's Settings menu has no entry here: it is not shown as an empty box.
    EXPECT_EQ(menuBar->property("count").toInt(), 6);
    EXPECT_EQ(harness.findObject("menu_settings"), nullptr);
    // Position -1 puts the separator behind the entries the host already has in this menu.
    EXPECT_EQ(harness.host().menu()->children("device").last(), QStringLiteral("moduleSeparator"));
    EXPECT_EQ(harness.host().menu()->children("").indexOf("moduleMenu"), 3);
    // The host's own items in area 1 are unaffected by what the module added to the other areas.
    EXPECT_EQ(harness.host().toolbar()->ids(1), (QStringList{"comChooser", "connect", "acquisition"}));
    // The module passed the button without an id, and the toolbar lists it under its objectName.
    EXPECT_EQ(harness.host().toolbar()->ids(2), (QStringList{"moduleButton"}));
    QQuickItem* button = harness.host().toolbar()->item("moduleButton");
    ASSERT_NE(button, nullptr);
    // The button was declared inside the module, so it only shows in the window because the
    // toolbar gave it a new visual parent.
    EXPECT_EQ(button->parentItem(), harness.findItem("toolArea2"));
    // The text comes from the action, with the mnemonic mark of "&Module Action" removed.
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Module Action"));
    EXPECT_NE(harness.findItem("panelBody"), nullptr);
    EXPECT_NE(harness.findItem("viewBody"), nullptr);
    EXPECT_NE(harness.host().workspace()->view("v"), nullptr);
    // Adding a view type also creates an action named "openView-" plus its id and lists it in the
    // views menu.
    EXPECT_EQ(harness.host().menu()->children("views"), (QStringList{"openView-v"}));

    // Hiding and removing.
    EXPECT_TRUE(harness.host().toolbar()->setVisible("moduleButton", false));
    // Hiding keeps the item alive, so the pointer fetched earlier can still be used.
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(harness.host().toolbar()->remove("rescan"));
    EXPECT_FALSE(harness.host().toolbar()->contains("rescan"));
    // Closes the view but leaves its type registered, which is why the menu action below can open
    // it again.
    harness.host().workspace()->requestClose("v");
    harness.processEvents(50);
    EXPECT_EQ(harness.findItem("viewBody"), nullptr);
    // The user opens it again from the Views menu.
    EXPECT_TRUE(harness.triggerAction("openView-v"));
    harness.processEvents(50);
    EXPECT_NE(harness.findItem("viewBody"), nullptr);
}

// The folder dialog opens where the chooser's folder is and returns what the
// user highlighted or typed there, not the folder being browsed.
TEST_F(QmlApi, FolderDialogReturnsTheFolderTheUserChose)
{
    // The folder is deleted when this object goes out of scope, so it has to outlive every dialog
    // opened in it.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("records/today"));

    // One way of picking a folder. The function choose is polled until it returns true, so it must
    // bear being called several times.
    struct Case
    {
        const char* what;
        std::function<bool(QFileDialog*)> choose;
        QString expected;
    };
    const QString records = dir.filePath("records");
    const Case cases[] = {
        // The folder can be highlighted once the dialog has listed it.
        {"highlighted",
         [](QFileDialog* d)
         {
             // Repeated on each poll until the name field has taken over the text. The field is
             // found by the object name it has in Qt's own widget dialog; a native platform dialog
             // has no such child.
             d->selectFile("records");
             return d->findChild<QLineEdit*>("fileNameEdit")->text() == "records";
         },
         records},
        // Typing takes its time: the dialog follows the text before Choose.
        {"typed",
         [&, typed = false](QFileDialog* d) mutable
         {
             // The first call types the path and returns false, the second returns true. Events
             // thus run at least once between typing and accepting. The flag lives in the function
             // stored in the case, so it survives from one poll to the next.
             if (typed)
                 return true;
             d->findChild<QLineEdit*>("fileNameEdit")->setText(records + "/today");
             typed = true;
             return false;
         },
         records + "/today"},
    };
    // The dialog shown, once it lists the folder it was opened in.
    auto openedDialog = [&]() -> QFileDialog*
    {
        QFileDialog* dialog = nullptr;
        harness.waitFor(
            [&]
            {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            },
            10000);
        if (dialog)
        {
            // An ASSERT cannot be used in a lambda that returns a value, hence EXPECT. Canonical
            // paths are compared because the temporary folder may be reached through a symbolic
            // link.
            EXPECT_TRUE(harness.waitFor(
                [&] { return QDir(dialog->directory()).canonicalPath() == QDir(dir.path()).canonicalPath(); },
                10000))
                << "opens in the chooser's folder, not in " << dialog->directory().path().toStdString();
        }
        return dialog;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QObject* chooser =
            harness.createQml(QByteArray("import Core 1.0\nFolderDialog { title: 'Recording folder' }"));
        ASSERT_NE(chooser, nullptr);
        // The signal is declared in QML and has no C++ member pointer, so the spy needs the string
        // form. It is attached before the dialog opens so that no emission is missed.
        QSignalSpy chosen(chooser, SIGNAL(chosen(QUrl)));
        // Set before open(), since the dialog is expected to start in this folder.
        chooser->setProperty("folder", QUrl::fromLocalFile(dir.path()));
        QMetaObject::invokeMethod(chooser, "open");
        QFileDialog* dialog = openedDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(harness.waitFor([&] { return c.choose(dialog); }, 10000));
        // Called by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_TRUE(harness.waitFor([&] { return chosen.count() == 1; }, 10000));
        // Both folders exist, so neither canonical path is empty; canonicalPath() gives an empty
        // string for a missing folder, and two of those would compare equal. Taking the first
        // entry also empties the spy.
        EXPECT_EQ(QDir(chosen.takeFirst().at(0).toUrl().toLocalFile()).canonicalPath().toStdString(),
                  QDir(c.expected).canonicalPath().toStdString());
    }

    // "Set Default Recording Folder..." stores the folder typed there.
    RecordingUserSettings* recording = harness.host().coreView()->userSettings()->recording();
    // The settings dialog starts in the stored folder, so this makes the check inside
    // openedDialog() hold. It also differs from the folder typed below, so the final wait cannot
    // succeed on the old value.
    recording->setDefaultRecordingPath(QUrl::fromLocalFile(dir.path()));
    ASSERT_TRUE(harness.triggerAction("setDefaultPath"));
    QFileDialog* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(records);
    // Lets the dialog follow the typed text before it is accepted, as in the typed case above.
    harness.processEvents(50);
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_TRUE(harness.waitFor(
        [&]
        {
            return QDir(recording->defaultRecordingPath().toLocalFile()).canonicalPath() ==
                   QDir(records).canonicalPath();
        },
        10000))
        << recording->defaultRecordingPath().toString().toStdString();
}

// Inside a dialog or a window, every text is whole and every field lies
// within the frame, at the size they open with.
TEST_F(QmlApi, DialogsAndWindowsShowTheirWholeContent)
{
    // Checks the left and right sides only, after mapping the item into the frame's coordinates.
    // The width is passed separately because the usable width can be less than the frame's own;
    // 0.5 allows for fractional layout.
    auto within = [](QQuickItem* item, QQuickItem* frame, double width)
    {
        const QRectF r = item->mapRectToItem(frame, QRectF(0, 0, item->width(), item->height()));
        return r.left() >= 0 && r.right() <= width + 0.5;
    };
    for (const char* type : {"QuestionDialog", "WarningDialog"})
    {
        SCOPED_TRACE(type);
        // The dialog is wrapped in an Item and handed out through its property, from which the
        // next lines fetch it.
        QObject* holder = harness.createQml(
            QByteArray("import QtQuick 2.12\nimport Core 1.0\nItem { property var dialog: d; ") + type +
            " { id: d; title: 'Switch to new application'; text: 'Are you sure to close current application "
            "and "
            "switch to new application? Recording is still working. Are you sure you want to quit?' } }");
        ASSERT_NE(holder, nullptr);
        QObject* dialog = holder->property("dialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "open");
        harness.processEvents(50);
        auto* text = harness.findItem(QString(type) == "QuestionDialog" ? "questionText" : "warningText");
        ASSERT_NE(text, nullptr);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(within(text, content, dialog->property("availableWidth").toDouble()));
        // No line may be wider than the text item. The line count below then shows that the long
        // message was wrapped to achieve this.
        EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 0.5);
        EXPECT_GT(text->property("lineCount").toInt(), 1);
        QMetaObject::invokeMethod(dialog, "close");
    }

    // A choice longer than the style's width is shown whole.
    QObject* combo = harness.createQml(
        QByteArray("import Core 1.0\nCoreComboBox { model: ['Hamming', 'Blackmann Harris']; "
                   "currentIndex: 1 }"));
    ASSERT_NE(combo, nullptr);
    harness.processEvents(20);
    auto* shown = combo->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(shown, nullptr);
    // The paddings are part of the item's width but not available to the text, so they are taken
    // off first.
    EXPECT_LE(shown->property("contentWidth").toDouble(),
              shown->width() - shown->property("leftPadding").toDouble() -
                  shown->property("rightPadding").toDouble() + 0.5);

    // The recording length: every time field and its unit inside the window.
    QObject* recording = harness.createQml(QByteArray("import Core 1.0\nRecordingOptionsWindow {}"));
    ASSERT_NE(recording, nullptr);
    QMetaObject::invokeMethod(recording, "open");
    harness.processEvents(50);
    auto* contentItem = recording->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(contentItem, nullptr);
    for (const char* field : {"recordingFrames", "recordingHours", "recordingMinutes", "recordingSeconds",
                              "recordingMilliseconds"})
    {
        auto* item = recording->findChild<QQuickItem*>(field);
        ASSERT_NE(item, nullptr) << field;
        // Each field must end at least 10 units before the right edge of the content.
        EXPECT_TRUE(within(item, contentItem, contentItem->width() - 10)) << field;
        EXPECT_GE(item->width(), 100) << field;
    }
    // There are five fields but four units: the number of frames has none. The list also pins the
    // order in which the units are found, from hours down to milliseconds.
    QStringList units;
    for (QQuickItem* unit : recording->findChildren<QQuickItem*>("recordingUnit"))
        units << unit->property("text").toString();
    EXPECT_EQ(units, (QStringList{"[h]", "[min]", "[s]", "[ms]"}));
    QMetaObject::invokeMethod(recording, "close");

    // An options window opens tall enough for its content.
    QObject* options =
        harness.createQml(QByteArray("import QtQuick 2.12\nimport Core 1.0\nOptionsWindow { "
                                     "Repeater { model: 9; Rectangle { width: 200; height: 40 } } }"));
    ASSERT_NE(options, nullptr);
    QMetaObject::invokeMethod(options, "open");
    harness.processEvents(50);
    auto* scroll = options->findChild<QQuickItem*>("optionsScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->property("contentHeight").toDouble(), scroll->height() + 0.5);
    QMetaObject::invokeMethod(options, "close");
}

TEST_F(QmlApi, AViewTypeReplacedWithinOneTurnShowsTheNewView)
{
    // A mode that hands over to another closes its views and registers its
    // own under the same ids before the window lays them out.
    QObject* module = harness.createQml(QByteArray(R"(
import QtQuick 2.12
import Core 1.0
ModuleBase {
    Component { id: first; DockingItem { objectName: "firstBody"; title: "First" } }
    Component { id: second; DockingItem { objectName: "secondBody"; title: "Second" } }
    function replace(component) {
        workspace.removeViewType("v")
        workspace.addViewType("v", "View", component)
        workspace.open("v")
    }
    function replaceWithSecond() { replace(second) }
    function replaceWithFirst() { replace(first) }
    Component.onCompleted: replace(first)
})"));
    ASSERT_NE(module, nullptr);
    // The view's item is created in the event loop, so it has to be waited for. The opening number
    // read next belongs to this first view.
    ASSERT_TRUE(harness.waitFor([&] { return harness.findItem("firstBody") != nullptr; }));
    Workspace* workspace = harness.host().workspace();
    const int firstOpening = workspace->viewInstance("v");

    // The second round goes back to the first component, so a replacement has to work for a
    // component that was shown before as well.
    for (const char* method : {"replaceWithSecond", "replaceWithFirst"})
    {
        QMetaObject::invokeMethod(module, method);
        // Checked before events run: the number changes with the call itself, not with the layout
        // that follows.
        EXPECT_NE(workspace->viewInstance("v"), firstOpening);
        const char* shown = std::string(method) == "replaceWithSecond" ? "secondBody" : "firstBody";
        const char* gone = std::string(method) == "replaceWithSecond" ? "firstBody" : "secondBody";
        // Both conditions are needed, as the old item could stay in the window next to the new
        // one.
        ASSERT_TRUE(harness.waitFor(
            [&] { return harness.findItem(shown) != nullptr && harness.findItem(gone) == nullptr; }))
            << method;
        // The workspace's record and the window's content have to name the same item, not two
        // copies of it.
        EXPECT_EQ(workspace->view("v"), harness.findItem(shown));
    }

    // Moving a view keeps its opening and its item.
    workspace->addViewType("w", "Other", workspace->viewComponent("v"));
    workspace->open("w");
    // Read again here because the replacements above gave "v" new numbers.
    const int opening = workspace->viewInstance("v");
    ASSERT_TRUE(workspace->split("v", "w"));
    harness.processEvents(50);
    EXPECT_EQ(workspace->viewInstance("v"), opening);
    EXPECT_NE(workspace->view("v"), nullptr);
    workspace->close("v");
    // The number 0 means that no view is open under this id.
    EXPECT_EQ(workspace->viewInstance("v"), 0);
}

TEST_F(QmlApi, UserMessagesAreShownOneAtATimeAndClosedFromTheBar)
{
    CoreView* view = harness.host().coreView();
    // Both messages are queued before events run, so the second is already waiting when the first
    // is shown.
    view->enqueueUserMessage(Constants::UserMessageType::Warning, "First", "first details");
    view->enqueueUserMessage(Constants::UserMessageType::Error, "Second", "");
    harness.processEvents(20);
    QQuickItem* bar = harness.findItem("messageBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(harness.findItem("messageText")->property("text").toString(), QStringLiteral("First"));
    // Emits the button's signal directly, which does not depend on a mouse position or on the
    // layout.
    QMetaObject::invokeMethod(harness.findItem("messageClose"), "clicked");
    harness.processEvents(20);
    EXPECT_EQ(harness.findItem("messageText")->property("text").toString(), QStringLiteral("Second"));
    // The queue says nothing when it runs empty; the bar still goes away.
    QMetaObject::invokeMethod(harness.findItem("messageClose"), "clicked");
    harness.processEvents(20);
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
