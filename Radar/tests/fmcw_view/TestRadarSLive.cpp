// The mode's QML over the real mode in the host, on a simulated ZR4310 whose
// clock runs faster than real time: what a user does in the window (connect,
// open the application views, record from the toolbar's action) reaches the
// mode, and the views draw its data without a QML warning.

#include "../fmcw_mode/StandardModeHost.h"

#include "../QtPrinting.h"

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/RecordingUserSettings.h>
#include <HostAction.h>
#include <HostActions.h>
#include <HostMenu.h>
#include <SideToolbar.h>
#include <Workspace.h>

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUrl>

using namespace StandardMode;

namespace
{
class RadarSLive : public InHost
{
protected:
    QString text(const char* objectName)
    {
        QQuickItem* item = m_harness->findItem(QLatin1String(objectName));
        return item ? item->property("text").toString() : QString();
    }
    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }
    // Recordings started from the window land in folder, as the user set it.
    void recordInto(const QString& folder)
    {
        m_harness->createQml(QStringLiteral("import QtQuick 2.12\nQtObject { Component.onCompleted: "
                                            "coreView.userSettings.recording.defaultRecordingPath = \"%1\" }")
                                 .arg(QUrl::fromLocalFile(folder).toString())
                                 .toUtf8());
    }
    // As recordInto, and neither a time nor a frame limit ends the recording:
    // the board's clock runs ahead of real time, so on a slow machine a limit
    // could end it before the test tried what it holds.
    void recordWithoutLimitsInto(const QString& folder)
    {
        recordInto(folder);
        RecordingUserSettings* recording = m_harness->host().configuration()->userSettings()->recording();
        recording->setTimeLimitOnRecording(false);
        recording->setNumOfFrames(0);
    }
    // Connects the board, opens the application's view, waits for it to run
    // and starts a recording from the toolbar's action.
    bool recordInView(const char* view, RadarConstants::Application application)
    {
        m_harness->host().window()->resize(1400, 900);
        connectBoard();
        m_harness->host().workspace()->requestOpen(view);
        return runUntil([&] { return applied()->application() == application; }) && runFrames(3) &&
               m_harness->host().actions()->trigger("startRecording") &&
               runUntil([&] { return pipeline()->isRecordingActive(); });
    }
};

// More than one colour: the image shows a map, not an empty item.
bool hasContent(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}
} // namespace

TEST_F(RadarSLive, ApplicationViewsAndChartsFollowTheRunningMode)
{
    // Room for the views, as a window on a desktop has.
    m_harness->host().window()->resize(1400, 900);
    m_harness->host().window()->show();
    connectBoard();
    ASSERT_TRUE(runFrames(5));
    m_harness->processEvents(50);
    Workspace* workspace = m_harness->host().workspace();
    for (const char* id : {"timeDomain", "frequency", "rangeDoppler"})
        EXPECT_TRUE(workspace->isOpen(QLatin1String(id))) << id;
    EXPECT_TRUE(text("radarSAcquisitionStatus").startsWith("Acquisition ["))
        << text("radarSAcquisitionStatus").toStdString();
    EXPECT_NE(text("radarSAcquisitionStatus"), "Acquisition [0]");

    workspace->open("rangeDoppler");
    ASSERT_TRUE(runFrames(3));
    m_harness->processEvents(100);
    EXPECT_TRUE(hasContent(m_harness->grab(QStringLiteral("rangeDopplerImage"))));

    // The user opens the presence view: the application is applied.
    workspace->requestOpen("presenceSensing");
    ASSERT_TRUE(runUntil([&] { return applied()->application() == RadarConstants::PresenceSensing; }));
    ASSERT_TRUE(runFrames(10));
    m_harness->processEvents(100);
    EXPECT_TRUE(workspace->isOpen("presenceSensing"));
    EXPECT_TRUE(text("presenceTitle").contains("Present")) << text("presenceTitle").toStdString();
    EXPECT_TRUE(m_harness->host().sideToolbar()->hasPanel("applicationSettings"));

    // Another application asks first; Yes switches.
    workspace->requestOpen("segmentation");
    m_harness->processEvents(50);
    QObject* module = m_harness->findObject(QStringLiteral("radarSModule"));
    ASSERT_NE(module, nullptr);
    QObject* dialog = module->findChild<QObject*>(QStringLiteral("switchApplicationDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    QMetaObject::invokeMethod(dialog, "yes");
    ASSERT_TRUE(runUntil([&] { return applied()->application() == RadarConstants::Segmentation; }));
    ASSERT_TRUE(runFrames(10));
    m_harness->processEvents(100);
    EXPECT_TRUE(workspace->isOpen("segmentation"));
    EXPECT_FALSE(workspace->isOpen("presenceSensing"));
    EXPECT_TRUE(hasContent(m_harness->grab(QStringLiteral("segmentationChart"))));

    workspace->requestClose("segmentation");
    ASSERT_TRUE(runUntil([&] { return applied()->application() == RadarConstants::None; }));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSLive, RecordingActionMakesTheRecordingFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    recordInto(folder.path());
    connectBoard();
    ASSERT_TRUE(runFrames(3));
    HostActions* actions = m_harness->host().actions();
    ASSERT_TRUE(actions->trigger("startRecording"));
    ASSERT_TRUE(runUntil([&] { return pipeline()->isRecordingActive(); }));
    EXPECT_EQ(actions->get("startRecording")->text(), "Stop Recording");
    EXPECT_FALSE(actions->get("connect")->enabled()) << "the board stays while it records";
    ASSERT_TRUE(runFrames(5));
    ASSERT_TRUE(actions->trigger("startRecording"));
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
    m_harness->processEvents(200);
    EXPECT_EQ(actions->get("startRecording")->text(), "Start Recording");
    EXPECT_FALSE(m_harness->userMessageTexts().contains("Recording has finished")) << "the user stopped it";

    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList all;
    while (it.hasNext())
        all << QFileInfo(it.next()).fileName();
    auto endsWith = [&](const char* suffix)
    {
        return std::any_of(all.begin(), all.end(),
                           [&](const QString& f) { return f.endsWith(QLatin1String(suffix)); });
    };
    EXPECT_TRUE(endsWith(".raw.bin")) << all.join(',').toStdString();
    EXPECT_TRUE(endsWith(".json")) << all.join(',').toStdString();
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RadarSLive, TheApplicationViewsLeaveARecordingsApplicationAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    recordWithoutLimitsInto(folder.path());
    ASSERT_TRUE(recordInView("presenceSensing", RadarConstants::PresenceSensing));
    Workspace* workspace = m_harness->host().workspace();
    QObject* dialog = m_harness->findObject(QStringLiteral("radarSModule"))
                          ->findChild<QObject*>(QStringLiteral("switchApplicationDialog"));
    ASSERT_NE(dialog, nullptr);

    // Neither another application's view nor closing this one's switches.
    workspace->requestOpen("segmentation");
    m_harness->processEvents(50);
    EXPECT_FALSE(dialog->property("visible").toBool());
    workspace->requestClose("presenceSensing");
    ASSERT_TRUE(runFrames(5));
    m_harness->processEvents(50);
    EXPECT_TRUE(pipeline()->isRecordingActive());
    EXPECT_EQ(applied()->application(), RadarConstants::PresenceSensing);
    EXPECT_EQ(edited()->application(), RadarConstants::PresenceSensing) << "no switch waits to be applied";
    // The running application's view opens again.
    workspace->requestOpen("presenceSensing");
    m_harness->processEvents(50);
    EXPECT_TRUE(workspace->isOpen("presenceSensing"));
    EXPECT_TRUE(pipeline()->isRecordingActive());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// While a recording runs nothing in the window ends or changes the
// acquisition: the device list's buttons, the toolbar, the menus and the
// playback button, also after the host re-enabled its actions on a change
// of its own (another board plugged).
TEST_F(RadarSLive, ARecordingHoldsTheBoardAgainstEveryHostControl)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    recordWithoutLimitsInto(folder.path());
    connectBoard();
    const QString connected = m_harness->devices().first();
    m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4311P);
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices().size() == 2; }, 30000));
    ASSERT_TRUE(runFrames(3));
    HostActions* actions = m_harness->host().actions();
    ASSERT_TRUE(actions->trigger("startRecording"));
    ASSERT_TRUE(runUntil([&] { return pipeline()->isRecordingActive(); }));

    const char* lockedActions[] = {"connect", "acquisition", "flash", "startPlayback"};
    auto expectLocked = [&](const char* when)
    {
        SCOPED_TRACE(when);
        for (const char* id : lockedActions)
            EXPECT_FALSE(actions->get(QLatin1String(id))->enabled()) << id;
        for (const QString& name : m_harness->devices())
        {
            QQuickItem* button = m_harness->findItem(QStringLiteral("connectButton_") + name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_FALSE(button->isEnabled()) << name.toStdString();
        }
        QQuickItem* playback = m_harness->findItem(QStringLiteral("playbackButton"));
        ASSERT_NE(playback, nullptr);
        EXPECT_FALSE(playback->isEnabled());
        EXPECT_FALSE(m_harness->host().menu()->isVisible("userMode"));
    };
    expectLocked("recording");
    // The host's own state changes re-enable its actions; the recording holds them.
    m_harness->plugBoard(QDX_SHIELD_TYPE_ZR4330);
    ASSERT_TRUE(m_harness->waitFor([&] { return m_harness->devices().size() == 3; }, 30000));
    m_harness->processEvents(50);
    expectLocked("after another board was plugged");
    EXPECT_FALSE(m_harness->triggerAction(QStringLiteral("connect")));
    EXPECT_FALSE(m_harness->triggerAction(QStringLiteral("acquisition")));
    // A rescan only lists the boards again: it stays offered and leaves the board alone.
    EXPECT_TRUE(m_harness->triggerAction(QStringLiteral("rescan")));
    m_harness->processEvents(100);
    expectLocked("after a rescan");
    ASSERT_TRUE(runFrames(5));
    EXPECT_TRUE(pipeline()->isRecordingActive());
    EXPECT_TRUE(m_harness->isConnected(connected));

    ASSERT_TRUE(actions->trigger("startRecording"));
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
    m_harness->processEvents(50);
    for (const char* id : lockedActions)
        EXPECT_TRUE(actions->get(QLatin1String(id))->enabled()) << id;
    for (const QString& name : m_harness->devices())
        EXPECT_TRUE(m_harness->findItem(QStringLiteral("connectButton_") + name)->isEnabled())
            << name.toStdString();
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

// The running application's view, closed while recording, opens again from
// the Views menu after it; nothing is applied and the acquisition goes on.
TEST_F(RadarSLive, AViewClosedWhileRecordingComesBackWithoutAnApply)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    recordWithoutLimitsInto(folder.path());
    ASSERT_TRUE(recordInView("segmentation", RadarConstants::Segmentation));
    Workspace* workspace = m_harness->host().workspace();
    workspace->requestClose("segmentation");
    ASSERT_TRUE(runFrames(3));
    EXPECT_FALSE(workspace->isOpen("segmentation"));
    ASSERT_TRUE(m_harness->host().actions()->trigger("startRecording"));
    ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));

    // An edit waits to be applied.
    const float maxRange = applied()->metrics()->maxRangeM();
    edited()->metrics()->setMaxRangeM(maxRange / 2);
    m_harness->processEvents(20);
    QSignalSpy restarts(coordinator(), &RadarSCoordinator::isAcquisitionActiveChanged);
    ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("openView-segmentation")));
    m_harness->processEvents(100);
    EXPECT_TRUE(workspace->isOpen("segmentation"));
    EXPECT_EQ(restarts.count(), 0) << "the acquisition was restarted";
    EXPECT_FLOAT_EQ(applied()->metrics()->maxRangeM(), maxRange);
    EXPECT_NE(edited()->metrics()->maxRangeM(), maxRange) << "the edit is still the user's to apply";
    EXPECT_EQ(applied()->application(), RadarConstants::Segmentation);
    ASSERT_TRUE(runFrames(3));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}
