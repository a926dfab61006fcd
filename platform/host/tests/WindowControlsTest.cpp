// The window's own controls as a user meets them: buttons that obey the
// actions a module disables, the one-message bar, and controls drawn whole.

#include "HostHarness.h"

#include "HostAction.h"
#include "HostActions.h"
#include "ReplayFilter.h"
#include "ViewManager.h"
#include "Workspace.h"

#include <Core/CoreView.h>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "qdx/sim.h"

namespace
{

class WindowControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        ASSERT_TRUE(harness.loadModule(QStringLiteral(HOST_TEST_MODULE)));
        ASSERT_TRUE(harness.start());
    }
    void TearDown() override
    {
        harness.stop();
        EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
        qdx_sim_reset();
    }
    QQuickItem* waitForItem(const QString& objectName)
    {
        QQuickItem* item = nullptr;
        harness.waitFor(
            [&]
            {
                item = harness.findItem(objectName);
                return item != nullptr;
            });
        return item;
    }
    HostAction* action(const char* id) { return harness.host().actions()->get(QLatin1String(id)); }
    HostHarness harness;
};

int pixelsOf(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor c = image.pixelColor(x, y);
            count += (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
                      std::abs(c.blue() - colour.blue()) < 8)
                         ? 1
                         : 0;
        }
    }
    return count;
}

// A module that holds the board (a recording) disables "connect" and
// "startPlayback"; the device list's buttons and the playback button must
// not do behind its back what the toolbar and the menu no longer offer.
TEST_F(WindowControls, ButtonsObeyTheActionsAModuleDisables)
{
    const QString first = QStringLiteral("Board ") + harness.plugBoard(QDX_SHIELD_TYPE_ZR4310);
    const QString second = QStringLiteral("Board ") + harness.plugBoard(QDX_SHIELD_TYPE_ZR4311P);
    ASSERT_TRUE(harness.waitFor([&] { return harness.devices().size() == 2; }));
    ASSERT_TRUE(harness.connectDevice(first));
    QObject* playback =
        harness.createQml(QByteArray("import Core 1.0\nPlaybackButton { objectName: 'probePlayback' }"));
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(
        harness.host().viewManager()->addReplayFilter(QStringLiteral("Test"), QStringLiteral("*.raw.bin")),
        nullptr);
    harness.processEvents(20);

    QQuickItem* disconnectButton = waitForItem(QStringLiteral("connectButton_") + first);
    QQuickItem* connectButton = waitForItem(QStringLiteral("connectButton_") + second);
    ASSERT_NE(disconnectButton, nullptr);
    ASSERT_NE(connectButton, nullptr);
    ASSERT_TRUE(disconnectButton->isEnabled());
    ASSERT_TRUE(connectButton->isEnabled());
    ASSERT_TRUE(playback->property("enabled").toBool());

    action("connect")->setEnabled(false);
    action("startPlayback")->setEnabled(false);
    harness.processEvents(20);
    EXPECT_FALSE(disconnectButton->isEnabled());
    EXPECT_FALSE(connectButton->isEnabled());
    EXPECT_FALSE(playback->property("enabled").toBool());
    // A click that reaches a disabled button anyway changes nothing.
    EXPECT_FALSE(harness.triggerAction(QStringLiteral("connect")));
    EXPECT_TRUE(harness.isConnected(first));

    action("connect")->setEnabled(true);
    action("startPlayback")->setEnabled(true);
    harness.processEvents(20);
    EXPECT_TRUE(connectButton->isEnabled());
    EXPECT_TRUE(playback->property("enabled").toBool());
}

// An error or a warning is shown at once, ahead of a notice that came
// first; the notice is shown again once the user closed the error.
TEST_F(WindowControls, TheMessageBarShowsARefusalAheadOfANotice)
{
    QQuickItem* text = waitForItem(QStringLiteral("messageText"));
    QQuickItem* close = waitForItem(QStringLiteral("messageClose"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(close, nullptr);
    CoreView* queue = harness.host().coreView();
    queue->enqueueUserMessage(Constants::UserMessageType::Info,
                              QStringLiteral("New firmware is available: 2.4.0"), QString());
    harness.processEvents(20);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("New firmware is available: 2.4.0"));

    queue->enqueueUserMessage(Constants::UserMessageType::Warning,
                              QStringLiteral("A recording cannot be replayed while a board is connected"),
                              QStringLiteral("Disconnect the board to replay a.raw.bin."));
    harness.processEvents(20);
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("A recording cannot be replayed while a board is connected"));

    QMetaObject::invokeMethod(close, "clicked");
    harness.processEvents(20);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("New firmware is available: 2.4.0"));
    QMetaObject::invokeMethod(close, "clicked");
    harness.processEvents(20);
    EXPECT_FALSE(harness.findItem(QStringLiteral("messageBar"))->isVisible());
}

// The "modified" mark of a slider shows in its field, the part the user
// typed into or that follows the handle.
TEST_F(WindowControls, AModifiedSliderShowsItsMark)
{
    const QColor modified(QStringLiteral("#fff2a8"));
    QObject* slider =
        harness.createQml(QByteArray("import QtQuick 2.12\nimport Core 1.0\nValueSlider { width: 300; label: "
                                     "'Gain'; from: 1; to: 100; value: 10 }"));
    ASSERT_NE(slider, nullptr);
    auto* field = qobject_cast<QQuickItem*>(slider->findChild<QObject*>(QStringLiteral("valueSliderField")));
    ASSERT_NE(field, nullptr);
    for (const bool isModified : {false, true})
    {
        SCOPED_TRACE(isModified ? "modified" : "as on the device");
        slider->setProperty("modified", isModified);
        harness.processEvents(20);
        const int marked = pixelsOf(harness.grab(field), modified);
        if (isModified)
            EXPECT_GT(marked, field->width() * field->height() / 3);
        else
            EXPECT_EQ(marked, 0);
    }
}

// A tab's title ends before its close button.
TEST_F(WindowControls, TabTitlesLeaveRoomForTheirCloseButton)
{
    QQuickItem* tab = waitForItem(QStringLiteral("tab_hostTestView"));
    ASSERT_NE(tab, nullptr);
    harness.processEvents(50);
    auto* title = tab->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(title, nullptr);
    QQuickItem* close = nullptr;
    for (QQuickItem* child : tab->childItems())
    {
        if (child->property("text").toString() == QStringLiteral("\u00d7"))
            close = child;
    }
    ASSERT_NE(close, nullptr);
    EXPECT_LE(title->x() + title->width(), close->x());
    EXPECT_GE(title->width(), title->implicitWidth()) << "the title is cut";
}

} // namespace
