// The host's device chooser, device list and actions under the modes: while
// a board is open the chooser names it and cannot choose another, whatever a
// mode did with the toolbar; no mode enables a host action against the
// host's own rule; the list names each board's port whole.

#include "PluginWindow.h"

#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>

#include <HostMenu.h>
#include <ItemAreas.h>

#include <QFont>
#include <QTextLayout>

#include <functional>

using namespace Window;

namespace
{
class DeviceChooser : public PluginWindow
{
protected:
    QQuickItem* chooser() const { return item("comChooser"); }
    QString chooserText() const { return text("comChooser", "displayText"); }

    // A few frames recorded in the standard mode, then the recording ended.
    void record()
    {
        ASSERT_TRUE(m_harness->startAcquisition(QStringLiteral("Radar")));
        const int start = pipeline()->frameNumber();
        ASSERT_TRUE(runUntil([&] { return pipeline()->frameNumber() >= start + 2; }));
        pipeline()->startRecording();
        ASSERT_TRUE(runUntil([&] { return pipeline()->isRecordingActive(); }));
        const int recorded = pipeline()->frameNumber();
        ASSERT_TRUE(runUntil([&] { return pipeline()->frameNumber() >= recorded + 3; }));
        pipeline()->stopRecording();
        ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
        m_harness->processEvents(50);
    }
    void switchUserMode(const char* actionId, const char* mode)
    {
        ASSERT_TRUE(runUntil([&] { return m_harness->host().actions()->contains(QLatin1String(actionId)); }));
        ASSERT_TRUE(m_harness->triggerAction(QLatin1String(actionId)));
        ASSERT_TRUE(runUntil([&] { return m_radar->coordinator()->userMode() == QLatin1String(mode); }));
        ASSERT_TRUE(runUntil([&] { return m_harness->isConnected(QStringLiteral("Radar")); }));
        m_harness->processEvents(50);
    }
};
} // namespace

TEST_F(DeviceChooser, NamesTheOpenBoardAndChoosesNoOtherUntilItIsClosed)
{
    struct Case
    {
        const char* what;
        const char* userMode; // the mode "Radar" is connected in
        std::function<void()> then;
    };
    const Case cases[] = {
        {"standard mode", "Standard", [] {}},
        {"standard mode after a recording", "Standard", [this] { record(); }},
        {"after a switch to the CW mode", "Standard", [this] { switchUserMode("userModeCW", "CW"); }},
        {"after a switch to the CW mode and back", "Standard",
         [this]
         {
             switchUserMode("userModeCW", "CW");
             switchUserMode("userModeStandard", "Standard");
         }},
        {"CW mode", "CW", [] {}},
    };
    ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZR4310, QDX_SHIELD_TYPE_ZR4310}));
    ASSERT_EQ(m_harness->devices(), (QStringList{"Radar", "Radar #2"}));
    QQuickWindow* window = m_harness->host().window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(chooser(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_radar->coordinator()->setUserMode(QLatin1String(c.userMode));
        ASSERT_TRUE(m_harness->connectDevice(QStringLiteral("Radar")));
        c.then();
        ASSERT_TRUE(m_harness->isConnected(QStringLiteral("Radar")));

        EXPECT_FALSE(chooser()->isEnabled());
        EXPECT_EQ(chooserText(), "Radar");
        // A mode that lifts its own hold on the chooser does not enable it.
        EXPECT_TRUE(m_harness->host().toolbar()->setEnabled(QStringLiteral("comChooser"), true));
        EXPECT_FALSE(chooser()->isEnabled());
        // Another board picked in the device list while one is open: the
        // toolbar still names the open one, which Disconnect closes.
        window->setProperty("selectedDevice", QStringLiteral("Radar #2"));
        m_harness->processEvents(20);
        EXPECT_EQ(chooserText(), "Radar");
        EXPECT_EQ(action("connect")->text(), "Dis&connect");
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("connect")));
        EXPECT_FALSE(m_harness->isConnected(QStringLiteral("Radar")));
        EXPECT_FALSE(m_harness->isConnected(QStringLiteral("Radar #2")));
        m_harness->processEvents(20);
        // Closed: the chooser is free again and shows the board picked last.
        EXPECT_TRUE(chooser()->isEnabled());
        EXPECT_EQ(chooserText(), "Radar #2");
        window->setProperty("selectedDevice", QStringLiteral("Radar"));
    }
}

// A board lost during a recording ends it; the mode's release of the host's
// actions leaves them as the host's rule has them with no board open.
TEST_F(DeviceChooser, ABoardLostWhileRecordingLeavesNoActionForAMissingBoard)
{
    ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZR4310}));
    ASSERT_TRUE(m_harness->connectDevice(QStringLiteral("Radar")));
    ASSERT_TRUE(m_harness->startAcquisition(QStringLiteral("Radar")));
    pipeline()->startRecording();
    ASSERT_TRUE(runUntil([&] { return pipeline()->isRecordingActive(); }));
    EXPECT_FALSE(action("acquisition")->enabled()) << "a recording holds the acquisition";
    EXPECT_FALSE(chooser()->isEnabled());

    ASSERT_TRUE(m_harness->unplugBoard(m_uuids.first()));
    ASSERT_TRUE(runUntil([&] { return !m_harness->isConnected(QStringLiteral("Radar")); }));
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
    // The board list learns of the unplug from the detection thread.
    EXPECT_TRUE(runUntil([&] { return !action("connect")->enabled(); })) << "no board is listed";
    EXPECT_FALSE(action("acquisition")->enabled());
    // And a mode cannot enable them either.
    action("acquisition")->setEnabled(true);
    EXPECT_FALSE(action("acquisition")->enabled());
}

// The board under each name in the device list wraps only at its blanks, so
// a port such as /dev/ttyACM0 or a serial number is never cut in two.
TEST_F(DeviceChooser, TheDeviceListKeepsPortsAndSerialsWholeOnALine)
{
    ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZD5200, QDX_SHIELD_TYPE_ZR4310, QDX_SHIELD_TYPE_ZR4311P}));
    // The board with the longest serial, open and acquiring, as the window
    // has it after a connect.
    ASSERT_TRUE(m_harness->connectDevice(QStringLiteral("Radar #3")));
    ASSERT_TRUE(runUntil([&] { return m_harness->isAcquisitionActive(QStringLiteral("Radar #3")); }));
    m_harness->host().window()->grabWindow();
    m_harness->processEvents(50);
    for (const QString& name : m_harness->devices())
    {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* label = m_harness->findItem(QStringLiteral("deviceBoard_") + name);
        ASSERT_NE(label, nullptr);
        const QString shown = label->property("text").toString();
        ASSERT_TRUE(shown.contains(QStringLiteral(" on /")));
        // Laid out as the label lays it out, at its width and in its font.
        QTextLayout layout(shown, label->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        {
            line.setLineWidth(label->width());
            ++lines;
            const int start = line.textStart();
            EXPECT_TRUE(start == 0 || shown.at(start - 1) == QLatin1Char(' '))
                << "a line begins inside a word: " << shown.mid(start).toStdString();
        }
        layout.endLayout();
        EXPECT_GE(lines, 2) << "the list is narrow enough to wrap these labels";
    }
}
