/*
 * Runs the whole host window against simulated boards and checks what a user would see: device
 * rows, buttons, menus, the toolbar's chooser and the drawn pixels. The simulator is driven by
 * free functions whose state lies outside the harness, so a test first resets it and unplugs all
 * boards. It then starts the harness, plugs boards and waits for them to show up, because
 * detection takes time. Actions are triggered by id and items are found by object name. Warnings
 * from QML are collected along the way and fail the test at its end.
 */
#include "HostHarness.h"

#include "HostAction.h"
#include "HostActions.h"
#include "HostMenu.h"
#include "Simulation.h"
#include "module/TestProbe.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include "qdx/sim.h"

namespace
{

// Tells a drawn image from a blank one: a single flat colour gives 1 and an empty image 0. Looking
// at every second pixel in both directions reads about a quarter of them, so a detail one pixel
// wide can be missed.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
    {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// Follows one board through the window, from its row in the list to connecting, acquiring and
// disconnecting. The steps build on each other, so their order matters.
TEST(Window, ShowsTheBoardsAndTheModuleItsViewAndPanel)
{
    qdx_sim_reset();
    qdx_sim_unplug_all();
    testprobe::setAllowClose(true);
    HostHarness harness;
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    const QString uuid = harness.plugBoard(QDX_SHIELD_TYPE_ZR4311P);
    const QString name = QStringLiteral("Board ") + uuid;
    ASSERT_TRUE(
        harness.waitFor([&] { return harness.findItem(QStringLiteral("device_") + name) != nullptr; }));

    const QImage list = harness.grab(QStringLiteral("deviceList"));
    ASSERT_FALSE(list.isNull());
    EXPECT_GT(list.width(), 100);
    // The bounds are deliberately low: they show that text and controls were drawn without tying
    // the test to a theme or a font.
    EXPECT_GT(distinctColours(list), 3);
    EXPECT_EQ(harness.findItem("noDevices")->isVisible(), false);

    // The module's arrangement opened its view and panel.
    EXPECT_NE(harness.findItem("hostTestView"), nullptr);
    EXPECT_NE(harness.findItem("hostTestPanel"), nullptr);
    EXPECT_NE(harness.findObject("menu_hostTestMenu"), nullptr);

    // Its menu action reaches the message queue.
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("hostTestHello")));
    EXPECT_TRUE(harness.userMessageTexts().contains(QStringLiteral("Hello from the test module")));

    // The device list's button connects.
    QQuickItem* button = harness.findItem(QStringLiteral("connectButton_") + name);
    ASSERT_NE(button, nullptr);
    // Emits the button's signal by name, which runs its QML handler without a mouse event.
    // Position and overlap of the button play no part in this.
    QMetaObject::invokeMethod(button, "clicked");
    harness.processEvents(20);
    EXPECT_TRUE(harness.isConnected(name));
    // The list is rebuilt on the change; its new button offers the way back.
    button = harness.findItem(QStringLiteral("connectButton_") + name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Disconnect"));
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("acquisition")));
    EXPECT_TRUE(harness.isAcquisitionActive(name));
    // The one "connect" action works both ways. The board is still acquiring at this point, so
    // this also covers disconnecting during an acquisition.
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("connect"))); // now "Disconnect"
    EXPECT_FALSE(harness.isConnected(name));

    const QImage window = harness.grab(QStringLiteral("mainWindow"));
    EXPECT_GT(distinctColours(window), 10);
    // Stopped before the warnings are read, so that those raised while the window closes count as
    // well.
    harness.stop();
    EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
}

TEST(Window, ALongDeviceListScrollsInsteadOfSqueezingThePanels)
{
    qdx_sim_reset();
    qdx_sim_unplug_all();
    HostHarness harness;
    ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
    ASSERT_TRUE(harness.start());
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << QStringLiteral("Board ") + harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    ASSERT_TRUE(harness.waitFor([&] { return harness.devices().size() == 5; }));
    // The devices are known to the host already, but their rows still need turns of the event loop
    // to be created and laid out before heights mean anything.
    harness.processEvents(50);
    QQuickItem* rows = harness.findItem(QStringLiteral("deviceRows"));
    ASSERT_NE(rows, nullptr);
    QQuickItem* first = harness.findItem(QStringLiteral("device_") + names.front());
    ASSERT_NE(first, nullptr);
    // Keeps the bound below meaningful: it is a multiple of this height, and a collapsed row would
    // make it say nothing about three rows.
    EXPECT_GT(first->height(), 0.0);
    // At most three rows' height is allowed, plus one pixel for rounding. With rows of 40 pixels
    // the limit is 121, while five boards would need 200 and must therefore scroll.
    EXPECT_LE(rows->height(), 3 * first->height() + 1);
    // Every board can still be reached.
    for (const QString& name : names)
        EXPECT_NE(harness.findItem(QStringLiteral("connectButton_") + name), nullptr) << name.toStdString();
    EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
}

// Loads no module, so the menu entries used here come from the host itself. The unplug menu has
// one entry per simulated board and is refilled some time after a board comes or goes, hence the
// waits on its size.
TEST(Window, TheSimulationMenuPlugsAndUnplugsBoards)
{
    qdx_sim_reset();
    qdx_sim_unplug_all();
    HostHarness harness;
    ASSERT_TRUE(harness.start());
    HostMenu* menu = harness.host().menu();
    // The list is read without blocking the window, also while the kit is slow to answer.
    qdx_sim_set_list_delay_ms(100);
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("simPlug1025")));
    EXPECT_TRUE(harness.triggerAction(QStringLiteral("simPlug512")));
    ASSERT_TRUE(harness.waitFor([&] { return menu->children(QStringLiteral("simUnplug")).size() == 2; }));
    qdx_sim_set_list_delay_ms(0);
    // Each entry names the board as the flash dialog does: chip, serial, port.
    for (const QString& id : menu->children(QStringLiteral("simUnplug")))
    {
        // An entry's id is "simUnplug-" followed by the board's uuid; cutting off the prefix gives
        // the key for asking the simulator about the port.
        const QString uuid = id.mid(QStringLiteral("simUnplug-").size());
        char port[QDX_SIM_PORT_NAME_SIZE] = {};
        // A result of 0 means success, and "port" then holds the name that the label must end
        // with.
        ASSERT_EQ(qdx_sim_board_port(uuid.toLatin1().constData(), port), 0u);
        const QString text = harness.host().actions()->get(id)->text();
        // Either chip is accepted for either entry, since the order in which the two boards are
        // listed is not part of the check.
        EXPECT_TRUE(text.startsWith(QStringLiteral("ZD5200 ")) || text.startsWith(QStringLiteral("ZR4310 ")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(uuid + QStringLiteral(" on ") + QLatin1String(port))) << text.toStdString();
        // The label is also looked up by port, the other way to reach it, and both ways must give
        // the same text.
        EXPECT_EQ(harness.host().simulation()->portBoardLabel(QLatin1String(port)), text);
    }
    EXPECT_TRUE(harness.triggerAction(menu->children(QStringLiteral("simUnplug"))[0]));
    ASSERT_TRUE(harness.waitFor([&] { return menu->children(QStringLiteral("simUnplug")).size() == 1; }));
    EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
}

// After the connected board is lost and another one is connected, the
// toolbar's chooser names the board that is connected now.
TEST(Window, TheChooserNamesTheBoardConnectedAfterTheFirstWasLost)
{
    // One way of losing the first board and connecting the next. The cases differ in what the
    // chooser had selected before and in which place the second board takes in the list.
    struct Case
    {
        const char* what;
        bool byListButton;    // the first board is connected from the device list (it becomes the selection)
        bool otherBoardFirst; // another board is listed before the second one
    };
    const Case cases[] = {
        {"connected through the view manager", false, false},
        {"connected from the device list", true, false},
        {"another board listed first", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty simulator and a new window, because a selection left by
        // the case before would decide the result.
        qdx_sim_reset();
        qdx_sim_unplug_all();
        HostHarness harness;
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
        QQuickItem* chooser = harness.findItem(QStringLiteral("comChooser"));
        ASSERT_NE(chooser, nullptr);

        const QString uuidA = harness.plugBoard(QDX_SHIELD_TYPE_ZR4311P);
        const QString nameA = QStringLiteral("Board ") + uuidA;
        ASSERT_TRUE(harness.waitFor([&] { return harness.devices().contains(nameA); }));
        if (c.byListButton)
        {
            QQuickItem* button = nullptr;
            // A board can be in the device list before its row exists in the window, so the button
            // is awaited separately.
            ASSERT_TRUE(harness.waitFor(
                [&]
                {
                    button = harness.findItem(QStringLiteral("connectButton_") + nameA);
                    return button != nullptr;
                }));
            QMetaObject::invokeMethod(button, "clicked");
            harness.processEvents(20);
        }
        else
        {
            ASSERT_TRUE(harness.connectDevice(nameA));
        }
        ASSERT_TRUE(harness.isConnected(nameA));
        EXPECT_EQ(chooser->property("displayText").toString(), nameA);

        ASSERT_TRUE(harness.unplugBoard(uuidA));
        ASSERT_TRUE(harness.waitFor([&] { return !harness.devices().contains(nameA); }));
        EXPECT_FALSE(harness.isConnected(nameA));

        QString other;
        if (c.otherBoardFirst)
        {
            // With this board plugged in first, the list no longer starts with the board that gets
            // connected. A chooser that kept its old index instead of following the connection
            // could then name the wrong one.
            other = QStringLiteral("Board ") + harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
            ASSERT_TRUE(harness.waitFor([&] { return harness.devices().contains(other); }));
        }
        const QString nameB = QStringLiteral("Board ") + harness.plugBoard(QDX_SHIELD_TYPE_ZR4311P);
        ASSERT_TRUE(harness.waitFor([&] { return harness.devices().contains(nameB); }));
        ASSERT_TRUE(harness.connectDevice(nameB));
        ASSERT_TRUE(harness.isConnected(nameB));
        // The chooser may follow the connection a little later than isConnected(), so its text is
        // awaited; on a timeout the text it shows instead is printed.
        ASSERT_TRUE(harness.waitFor([&] { return chooser->property("displayText").toString() == nameB; }))
            << chooser->property("displayText").toString().toStdString();

        // Once disconnected, the chooser keeps the board that was used last.
        harness.disconnectDevice(nameB);
        ASSERT_TRUE(harness.waitFor([&] { return chooser->property("displayText").toString() == nameB; }))
            << chooser->property("displayText").toString().toStdString();
        harness.stop();
        EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
    }
}

} // namespace
