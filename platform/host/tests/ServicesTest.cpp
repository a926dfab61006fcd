/*
 * Checks the host's service objects one at a time, without a window: menus and actions, view
 * stacks, the side toolbar, the device and flasher registers, frame views and the log settings. A
 * test calls an object's public methods and reads the outcome back from its getters or from a
 * signal spy. The device and flasher tests hand in fakes that record what reaches them, so the
 * registers' decisions are also seen from the other side. One list of critical messages is static,
 * because a Qt message handler fills it; it has to be emptied before the handler is installed.
 */
#include "Broker.h"
#include "CoreSettingsNode.h"
#include "DeviceRegister.h"
#include "FlasherRegister.h"
#include "HostAction.h"
#include "HostActions.h"
#include "HostMenu.h"
#include "SideToolbar.h"
#include "Workspace.h"

#include <Core/CoreUserSettings.h>
#include <Core/IFlasher.h>
#include <Core/JSONConfigurationObject.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{

// With three entries in place, a negative position p lands at index 3 + 1 + p: -1 gives 3, the
// end, and -2 gives 2, just before "c". Results outside 0 to 3 are clamped, so 99 appends and -99
// goes to the front.
TEST(HostMenuTest, PositionsCountFromTheFrontOrFromTheEnd)
{
    struct Case
    {
        int position;
        QStringList expected;
    };
    const Case cases[] = {
        {0, {"new", "a", "b", "c"}},  {1, {"a", "new", "b", "c"}},  {-1, {"a", "b", "c", "new"}},
        {-2, {"a", "b", "new", "c"}}, {99, {"a", "b", "c", "new"}}, {-99, {"new", "a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        // The menu is built anew for each case, since "new" could not be added twice and an
        // earlier insertion would shift the indexes.
        HostActions actions;
        HostMenu menu(&actions);
        ASSERT_TRUE(menu.addMenu({}, "m", "&M"));
        for (const char* id : {"a", "b", "c"})
            ASSERT_TRUE(menu.addSeparator("m", id));
        ASSERT_TRUE(menu.addSeparator("m", "new", c.position));
        EXPECT_EQ(menu.children("m"), c.expected) << c.position;
    }
}

// Ids are unique over the whole menu tree, not per parent, which is why one string is enough to
// address an entry at any depth.
TEST(HostMenuTest, RefusesDuplicatesAndUnknownParentsAndRemovesWholeSubtrees)
{
    HostActions actions;
    actions.add("act", {{"text", "Act"}});
    HostMenu menu(&actions);
    QSignalSpy changed(&menu, &HostMenu::changed);
    EXPECT_TRUE(menu.addMenu({}, "top", "Top"));
    EXPECT_FALSE(menu.addMenu({}, "top", "Again"));
    EXPECT_FALSE(menu.addAction("missing", "act"));
    EXPECT_FALSE(menu.addAction({}, "act")); // actions live in menus
    EXPECT_TRUE(menu.addMenu("top", "sub", "Sub"));
    EXPECT_TRUE(menu.addAction("sub", "act"));
    EXPECT_FALSE(menu.addSeparator("act", "x")); // an action entry holds nothing
    // The three successful additions ("top", "sub" and the "act" entry) each signal once; the four
    // refused calls in between must stay silent.
    EXPECT_EQ(changed.count(), 3);

    const QVariantList entries = menu.entries("sub");
    ASSERT_EQ(entries.size(), 1);
    // The entry carries a pointer to the object that HostActions returns, not a copy of its
    // values. Whoever draws the menu therefore reads the action's current state.
    EXPECT_EQ(entries[0].toMap().value("action").value<QObject*>(), actions.get("act"));

    EXPECT_TRUE(menu.setVisible("sub", false));
    EXPECT_FALSE(menu.isVisible("sub"));
    EXPECT_TRUE(menu.remove("top"));
    // Both entries were below "top", "act" two levels down, and "sub" was hidden at the time;
    // removal has to reach them all the same.
    EXPECT_FALSE(menu.contains("sub"));
    EXPECT_FALSE(menu.contains("act"));
    // The ids are free again.
    EXPECT_TRUE(menu.addMenu({}, "sub", "Sub"));
}

TEST(HostActionsTest, CheckableAndGroupedActionsAndDisabledTriggers)
{
    HostActions actions;
    HostAction* toggle = actions.add("toggle", {{"checkable", true}});
    // The shared "group" value makes "m" and "cm" exclusive. Starting "m" checked gives the
    // trigger of "cm" below something to uncheck.
    HostAction* m = actions.add("m", {{"group", "range"}, {"checked", true}});
    HostAction* cm = actions.add("cm", {{"group", "range"}});
    HostAction* off = actions.add("off", {{"enabled", false}});
    QSignalSpy triggered(off, &HostAction::triggered);

    EXPECT_TRUE(actions.trigger("toggle"));
    EXPECT_TRUE(toggle->checked());
    EXPECT_TRUE(actions.trigger("toggle"));
    EXPECT_FALSE(toggle->checked());

    EXPECT_TRUE(actions.trigger("cm"));
    EXPECT_TRUE(cm->checked());
    EXPECT_FALSE(m->checked());
    m->setChecked(true); // checking one member by its property unchecks the others too
    EXPECT_FALSE(cm->checked());

    EXPECT_FALSE(actions.trigger("off"));
    // The return value alone would not show whether the signal went out before the refusal, so the
    // spy is checked too.
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_FALSE(actions.trigger("unknown"));

    // Adding an existing id updates it.
    EXPECT_EQ(actions.add("off", {{"enabled", true}, {"text", "On"}}), off);
    // The same pointer came back from add(), so code that holds "off" sees the new values without
    // looking it up again.
    EXPECT_TRUE(off->enabled());
    EXPECT_EQ(off->text(), QStringLiteral("On"));
    EXPECT_TRUE(actions.remove("off"));
    EXPECT_EQ(actions.get("off"), nullptr);
}

// Gives each test a workspace with four registered view types and nothing open. The types share
// one empty QML item, because the tests look at the arrangement and not at the content.
class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData("import QtQuick 2.12\nItem {}", QUrl());
        for (const char* id : {"time", "frequency", "doppler", "presence"})
            ASSERT_TRUE(workspace.addViewType(id, QString(id).toUpper(), component.get()));
    }
    // An index past the last stack gives an empty list instead of a crash: value() returns an
    // invalid QVariant there, which converts to an empty map.
    QStringList stack(int index) const
    {
        return workspace.stacks().value(index).toMap().value("views").toStringList();
    }

    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    // Declared last so that it is destroyed first, while the component it was given and that
    // component's engine still exist.
    Workspace workspace;
};

TEST_F(WorkspaceTest, OpenSplitAndStackBuildTheArrangement)
{
    // The standard arrangement of a radar mode.
    EXPECT_TRUE(workspace.open("time"));
    EXPECT_TRUE(workspace.split("frequency", "time"));
    EXPECT_TRUE(workspace.stack("doppler", "frequency"));
    // "frequency" is open already, so this brings it to the front of its stack instead of adding
    // it again. The same holds for "time" below, and both stacks end with "current" at 0 although
    // a second view was stacked on each.
    EXPECT_TRUE(workspace.open("frequency"));
    EXPECT_TRUE(workspace.stack("presence", "time"));
    EXPECT_TRUE(workspace.open("time"));
    ASSERT_EQ(workspace.stacks().size(), 2);
    EXPECT_EQ(stack(0), (QStringList{"time", "presence"}));
    EXPECT_EQ(stack(1), (QStringList{"frequency", "doppler"}));
    EXPECT_EQ(workspace.stacks()[0].toMap().value("current").toInt(), 0);
    EXPECT_EQ(workspace.stacks()[1].toMap().value("current").toInt(), 0);

    // Either name can cause the refusal: here the view type is not registered, in the next call
    // the target view is not open.
    EXPECT_FALSE(workspace.split("unknown", "time"));
    EXPECT_FALSE(workspace.stack("time", "closed"));

    QSignalSpy closed(&workspace, &Workspace::viewClosed);
    workspace.requestClose("frequency");
    workspace.requestClose("doppler"); // the stack goes with its last view
    EXPECT_EQ(workspace.stacks().size(), 1);
    ASSERT_EQ(closed.count(), 2);
    EXPECT_TRUE(closed[0][1].toBool());
    // Removing a type also closes its open view: stack 0 held "time" and "presence" and is left
    // with "time".
    EXPECT_TRUE(workspace.removeViewType("presence"));
    EXPECT_EQ(stack(0), (QStringList{"time"}));
}

TEST_F(WorkspaceTest, InterceptedOpensOnlyAskAndArrangementsRunTheirSteps)
{
    // The last argument marks the type as intercepted: requestOpen() then emits openRequested and
    // leaves the opening to whoever listens. Nobody does here, so the view stays closed, while
    // "time", added without the flag, opens directly.
    ASSERT_TRUE(workspace.addViewType("segmentation", "Segmentation", component.get(), {}, true));
    QSignalSpy asked(&workspace, &Workspace::openRequested);
    workspace.requestOpen("segmentation");
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(workspace.isOpen("segmentation"));
    workspace.requestOpen("time");
    EXPECT_TRUE(workspace.isOpen("time"));

    QJSEngine js;
    js.globalObject().setProperty("workspace", js.newQObject(&workspace));
    // newQObject() gives the script engine ownership of an object without a parent. The workspace
    // is a member of the fixture, so the garbage collector must be kept from deleting it.
    QQmlEngine::setObjectOwnership(&workspace, QQmlEngine::CppOwnership);
    // The outer parentheses make evaluate() return the function without calling it; its steps run
    // when runArrangement() is called.
    const QJSValue steps = js.evaluate("(function() { workspace.closeAll(); workspace.open('doppler'); })");
    EXPECT_TRUE(workspace.addArrangement("radar", steps));
    EXPECT_FALSE(workspace.addArrangement("radar", steps));
    EXPECT_TRUE(workspace.runArrangement("radar"));
    // "time" was still open from above. Finding "doppler" alone shows that closeAll() ran, and ran
    // before open().
    EXPECT_EQ(stack(0), (QStringList{"doppler"}));
    EXPECT_FALSE(workspace.runArrangement("other"));

    workspace.clear();
    EXPECT_TRUE(workspace.stacks().isEmpty());
    EXPECT_TRUE(workspace.viewTypes().isEmpty());
    // The engine and the function still exist at this point, so the refusal shows that clear()
    // dropped the arrangement along with the views and the types.
    EXPECT_FALSE(workspace.runArrangement("radar"));
}

TEST(SideToolbarTest, PanelsOpenAndCloseAndToolsKeepTheirOrder)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.12\nItem {}", QUrl());
    SideToolbar side;
    EXPECT_TRUE(side.addPanel("range", "Range", &component));
    // Position 0 puts "units" ahead of "range", which was added first; panels and tools added
    // without a position go to the end.
    EXPECT_TRUE(side.addPanel("units", "Units", &component, 0));
    EXPECT_FALSE(side.addPanel("units", "Units", &component));
    EXPECT_EQ(side.panels()[0].toMap().value("id").toString(), QStringLiteral("units"));
    EXPECT_TRUE(side.openPanel("range"));
    EXPECT_TRUE(side.isPanelOpen("range"));
    side.closeAllPanels();
    EXPECT_FALSE(side.isPanelOpen("range"));
    EXPECT_FALSE(side.openPanel("missing"));

    EXPECT_TRUE(side.addActionTool("apply"));
    EXPECT_TRUE(side.addActionTool("save", 0));
    EXPECT_EQ(side.actionTools(), (QStringList{"save", "apply"}));
    EXPECT_TRUE(side.removeActionTool("save"));
    EXPECT_FALSE(side.removeActionTool("save"));
}

// A device whose connect() result is fixed at construction and which counts the connect and
// disconnect calls it receives. connect() emits no signal, so with this fake the return value is
// what tells the caller whether the connection was made.
class FakeDevice : public IDevice
{
public:
    explicit FakeDevice(const QString& name, bool connects = true) : m_name(name), m_connects(connects) {}
    const QString& name() const override { return m_name; }
    bool connect() override
    {
        ++connects;
        return m_connects;
    }
    void disconnect() override
    {
        ++disconnects;
        emit isConnectedChanged(false);
    }
    void startAcquisition() override
    {
        // The flag changes before the signal goes out, so a slot that asks isAcquisitionActive()
        // gets the new state.
        active = true;
        emit isAcquisitionActiveChanged();
    }
    void stopAcquisition() override
    {
        active = false;
        emit isAcquisitionActiveChanged();
    }
    bool isAcquisitionActive() const override { return active; }
    bool isValid() const override { return true; }

    int connects = 0;
    int disconnects = 0;
    bool active = false;

private:
    QString m_name;
    bool m_connects;
};

TEST(DeviceRegisterTest, OneConnectionAtATimeAndUnregisteringTheConnectedBoardDisconnectsIt)
{
    DeviceRegister devices;
    auto a = std::make_shared<FakeDevice>("Radar");
    auto b = std::make_shared<FakeDevice>("Radar #2");
    auto broken = std::make_shared<FakeDevice>("Radar #3", false);
    devices.registerDevice(a);
    devices.registerDevice(b);
    devices.registerDevice(broken);
    devices.registerDevice(nullptr);
    // Three names after four calls: the null device is ignored. The order is that of registration.
    EXPECT_EQ(devices.names(), (QStringList{"Radar", "Radar #2", "Radar #3"}));

    EXPECT_TRUE(devices.connectDevice("Radar"));
    EXPECT_TRUE(devices.connectDevice("Radar #2")); // disconnects the first
    EXPECT_EQ(a->disconnects, 1);
    EXPECT_EQ(devices.connectedName(), QStringLiteral("Radar #2"));
    EXPECT_FALSE(devices.connectDevice("Radar #3"));
    // "Radar #2" was connected before this attempt. An empty name means that it is not reported
    // either: a failed switch leaves no connection instead of returning to the old one.
    EXPECT_TRUE(devices.connectedName().isEmpty()); // the failed one is not shown as connected
    EXPECT_FALSE(devices.connectDevice("unknown"));

    EXPECT_TRUE(devices.connectDevice("Radar"));
    EXPECT_TRUE(devices.startAcquisition());
    EXPECT_TRUE(devices.isAcquisitionActive());
    devices.unregisterDevice("Radar");
    // The first of the two came from switching to "Radar #2", the second from unregistering the
    // board while it was connected and acquiring.
    EXPECT_EQ(a->disconnects, 2);
    EXPECT_TRUE(devices.connectedName().isEmpty());
    EXPECT_FALSE(devices.startAcquisition());

    // A new device of a known name replaces the old one.
    auto again = std::make_shared<FakeDevice>("Radar #2");
    devices.registerDevice(again);
    EXPECT_EQ(devices.device("Radar #2"), again.get());
    // "Radar" was unregistered above, so "Radar #2" and "Radar #3" are left; a replacement that
    // was added as a new entry would make it 3.
    EXPECT_EQ(devices.names().size(), 2);
}

// Counts its living instances in an integer owned by the test, which must outlive the flasher
// because the destructor writes to it. flash() just notes the file, and the run lasts until the
// test calls finish().
class FakeFlasher : public IFlasher
{
public:
    explicit FakeFlasher(std::string name, int* alive) : m_name(std::move(name)), m_alive(alive)
    {
        ++*m_alive;
    }
    ~FakeFlasher() override { --*m_alive; }
    const std::string& name() const override { return m_name; }
    int progress() const override { return 0; }
    FlasherStatus::Status status() const override { return FlasherStatus::NOT_STARTED; }
    QString message() const override { return {}; }
    QUrl firmwareDir() const override { return {}; }
    QString filenamePattern() const override { return {}; }
    void flash(const QString& file) override { flashed = file; }
    void clear() override {}
    void finish() { emit finished(); }
    QString flashed;

private:
    std::string m_name;
    int* m_alive;
};

TEST(FlasherRegisterTest, ARunningFlasherStaysAliveUntilItFinishes)
{
    int alive = 0;
    FlasherRegister flashers;
    {
        // The test's own pointer ends with this block. From then on the flasher lives through
        // references held by the register, which is what gives "alive" its meaning below.
        auto flasher = std::make_shared<FakeFlasher>("/dev/ttyACM0", &alive);
        flashers.registerFlasher(flasher);
    }
    EXPECT_FALSE(flashers.flash("/dev/ttyACM0", QUrl("not-a-local-file")));
    ASSERT_TRUE(flashers.flash("/dev/ttyACM0", QUrl::fromLocalFile("/tmp/image.bin")));
    // Fetched before the flasher is unregistered, because its name finds nothing afterwards. The
    // raw pointer does not extend the flasher's life.
    auto* flasher = static_cast<FakeFlasher*>(flashers.flasher("/dev/ttyACM0"));
    EXPECT_EQ(flasher->flashed, QStringLiteral("/tmp/image.bin"));

    // The port vanished during the run: the list forgets it, the run goes on.
    flashers.unregisterFlasher("/dev/ttyACM0");
    EXPECT_TRUE(flashers.names().isEmpty());
    EXPECT_EQ(alive, 1);
    flasher->finish();
    // Lets a release that was put off to the event loop take place before the count is read.
    // Destroying the flasher directly inside its own finished() signal would pull the object away
    // from under the emitting call.
    QCoreApplication::processEvents();
    EXPECT_EQ(alive, 0);
}

TEST(BrokerTest, ViewsKeepTheirFrameAliveAndRefuseIndexesOutside)
{
    Broker broker(nullptr);
    std::shared_ptr<qdx_Frame_R_t> frame = broker.createFrame(2, 3, 4);
    ASSERT_TRUE(frame);
    // Marks the last element of the second matrix: row 2 of 3, column 3 of 4. Rows lie "stride"
    // floats apart, which need not equal the column count, so the offset is 2 * stride + 3.
    frame->mat[1].data[2 * frame->mat[1].stride + 3] = 7.5f;
    SharedFrame shared = frame;
    auto matrix = broker.antennaMatrix(shared, 1);
    auto cube = broker.frameCube(shared);
    EXPECT_FALSE(broker.antennaMatrix(shared, 2));
    EXPECT_FALSE(broker.antennaMatrix(nullptr, 0));
    // Both references to the frame go here. The reads below are valid only if the matrix and the
    // cube hold the frame themselves.
    frame.reset();
    shared.reset();
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->rows, 3u);
    EXPECT_EQ(matrix->cols, 4u);
    EXPECT_FLOAT_EQ(matrix->data[2 * matrix->stride + 3], 7.5f);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->slices, 2u);
    auto row = broker.matrixRow(matrix, 2);
    matrix.reset();
    ASSERT_TRUE(row);
    // The row was taken from a matrix that is gone by now, so it too must keep the frame alive.
    // Its column 3 lies 3 * stride floats from its start and holds the marked 7.5.
    EXPECT_FLOAT_EQ(row->data[3 * row->stride], 7.5f);
    EXPECT_FALSE(broker.matrixRow(nullptr, 0));

    auto velume = broker.createVelumeFrame(1, 2, 8);
    ASSERT_TRUE(velume);
    EXPECT_TRUE(broker.velumeFrameMatrix(velume, 0));
    // The frame was created with 1 as its first size, so index 0 is the one valid matrix.
    EXPECT_FALSE(broker.velumeFrameMatrix(velume, 1));

    const QVector<float> values{1.f, -2.5f, 3.25f};
    EXPECT_EQ(broker.vectorToQVector(broker.qvectorToVector(values)), values);
    EXPECT_TRUE(broker.vectorToQVector(nullptr).isEmpty());
    EXPECT_FALSE(broker.createFrame(0, 3, 4));
}

// Kept in a function-local static because qInstallMessageHandler() takes a plain function, which
// cannot capture a list from the test.
QStringList& criticalMessages()
{
    static QStringList messages;
    return messages;
}

void collectCritical(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg)
        criticalMessages().append(message);
}

// The clean-up that auto_clear starts at load must use the stored limit. The
// default limit is made unknown here, so a clean-up that runs with it reports
// itself; no file ages are needed to see which limit applied.
TEST(CoreSettingsNodeTest, LoadCleansLogsWithTheStoredLimitOnly)
{
    CoreUserSettings settings;
    Logging* logging = settings.logging();
    logging->setClearOptions(
        {{QStringLiteral("1 day"), 24 * 3600}, {QStringLiteral("1 month"), 30 * 24 * 3600}});
    // The test depends on this: if the default limit were among the options, a clean-up that ran
    // too early would leave no message.
    ASSERT_FALSE(logging->clearOptions().contains(logging->clearLimit()));

    JSONConfigurationObject root;
    root.addChild(coreSettingsNode(settings));
    // A whole stored document, with the user's choices in it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(root.saveToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject core = document.value(QStringLiteral("core")).toObject();
    // Replaces the whole "logging" object. QJsonObject keeps its keys sorted, so "auto_clear"
    // stands before "clear_limit" in the text, and a loader that acted on the first key at once
    // would not have the limit yet.
    core.insert(QStringLiteral("logging"), QJsonObject{{QStringLiteral("auto_clear"), true},
                                                       {QStringLiteral("clear_limit"), "1 month"}});
    document.insert(QStringLiteral("core"), core);

    criticalMessages().clear();
    // The handler applies to the whole process, so it is installed just around the parsing and the
    // previous one is put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(&collectCritical);
    const QString error = root.parseJson(QJsonDocument(document).toJson());
    qInstallMessageHandler(previous);

    EXPECT_EQ(error, QString());
    EXPECT_EQ(logging->clearLimit(), QStringLiteral("1 month"));
    EXPECT_TRUE(logging->autoClearLogs());
    EXPECT_EQ(criticalMessages(), QStringList());
}

} // namespace
