// The module's QML in the host's window while the board comes and goes, and
// configuration files through the view.

#include "ZD52SModeFixture.h"

#include "../QtPrinting.h"

#include <HostAction.h>
#include <HostActions.h>
#include <HostMenu.h>
#include <ItemAreas.h>
#include <SideToolbar.h>
#include <Workspace.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>

namespace
{
// The connection test walks these id lists twice, once with the board connected and once after it
// is gone, so an entry added here is checked both for appearing and for being cleaned up.
const QStringList kActions{"zd52sSaveSettings",  "zd52sLoadSettings",   "zd52sRecording",
                           "zd52sApplySettings", "zd52sRevertSettings", "zd52sDefaultSettings",
                           "zd52sCheckFirmware"};
const QStringList kStatusItems{"zd52sAcquisitionStatus", "zd52sFrameIntervalStatus", "zd52sParsingStatus",
                               "zd52sDeviceNameStatus", "zd52sFirmwareStatus"};
const QStringList kPanels{"zd52sPulseConfiguration", "zd52sFrameConfiguration", "zd52sDeviceInfo"};
// Used only after disconnecting, to see that the view types are gone too; while connected, the
// same two ids are checked through the workspace's stacks.
const QStringList kViews{"zd52sTimeDomain", "zd52sFrequencyDomain"};
// Host entries that must be invisible while the board is connected. The check after disconnecting
// spells out its own shorter list, without userMode.
const QStringList kHiddenHostEntries{"playbackSeparator", "startPlayback", "unitsSelection", "userMode"};
} // namespace

class ZD52SViewInHost : public ZD52SInHost
{
protected:
    Host& host() { return m_harness->host(); }
    bool enabled(const QString& action)
    {
        // The looked-up action is used without a null check, so ask only for ids that are
        // registered, which in these tests means while the board is connected.
        return host().actions()->get(action)->property("enabled").toBool();
    }
    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }

    QObject* plot(const QString& viewId)
    {
        // The plot is found by its object name anywhere below the view's item, so renaming it in
        // the QML makes this return null, as does a view that is not in the workspace.
        QQuickItem* item = host().workspace()->view(viewId);
        return item ? item->findChild<QObject*>(QStringLiteral("seriesPlot")) : nullptr;
    }
    int pointCount(const QString& viewId, int series)
    {
        // Stays -1 when there is no plot or the call by name fails, so a broken lookup cannot pass
        // for a series with 0 points.
        int count = -1;
        QObject* object = plot(viewId);
        if (object)
            QMetaObject::invokeMethod(object, "pointCount", Q_RETURN_ARG(int, count), Q_ARG(int, series));
        return count;
    }
};

TEST_F(ZD52SViewInHost, WorkspaceFollowsTheConnection)
{
    // The state before connecting is checked first; without it, the later checks could not show
    // that the connection is what brings the actions.
    for (const QString& id : kActions)
        EXPECT_FALSE(host().actions()->contains(id)) << id.toStdString();
    EXPECT_TRUE(host().menu()->isVisible("startPlayback"));

    ASSERT_TRUE(connectBoard());
    // Lets the event loop work off what connecting has queued before the host's menus and bars are
    // inspected.
    m_harness->processEvents(50);
    for (const QString& id : kActions)
        EXPECT_TRUE(host().actions()->contains(id)) << id.toStdString();
    // Only the first two entries of the file menu are compared, so the mode's entries must lead it
    // in this order while whatever follows them is left open.
    EXPECT_EQ(host().menu()->children("file").mid(0, 2),
              (QStringList{"zd52sSaveSettings", "zd52sLoadSettings"}));
    EXPECT_TRUE(host().menu()->children("recordAndPlayback").contains("zd52sRecording"));
    EXPECT_TRUE(host().menu()->children("helpMenu").contains("zd52sCheckFirmware"));
    for (const QString& id : kHiddenHostEntries)
        EXPECT_FALSE(host().menu()->isVisible(id)) << id.toStdString();
    // The playback button is only disabled, not taken away, which is why it is looked up again and
    // expected to be enabled after disconnecting.
    EXPECT_FALSE(host().toolbar()->item("playbackButton")->isEnabled());
    EXPECT_TRUE(host().toolbar()->contains("zd52sRecordingButton"));
    for (const QString& id : kStatusItems)
        EXPECT_TRUE(host().statusBar()->contains(id)) << id.toStdString();
    for (const QString& id : kPanels)
        EXPECT_TRUE(host().sideToolbar()->hasPanel(id)) << id.toStdString();
    EXPECT_TRUE(host().sideToolbar()->isPanelOpen("zd52sPulseConfiguration"));
    EXPECT_TRUE(host().sideToolbar()->isPanelOpen("zd52sFrameConfiguration"));
    // The whole list is compared, so an additional tool or another order fails as well.
    EXPECT_EQ(host().sideToolbar()->actionTools(),
              (QStringList{"zd52sApplySettings", "zd52sRevertSettings", "zd52sDefaultSettings"}));
    // The default arrangement: both charts side by side.
    const QVariantList stacks = host().workspace()->stacks();
    // This has to stop the test on failure, because both stacks are indexed right below.
    ASSERT_EQ(stacks.size(), 2);
    EXPECT_EQ(stacks[0].toMap().value("views").toStringList(), QStringList{"zd52sTimeDomain"});
    EXPECT_EQ(stacks[1].toMap().value("views").toStringList(), QStringList{"zd52sFrequencyDomain"});

    // The charts draw what the acquisition delivers.
    ASSERT_TRUE(waitForChartUpdates(2));
    // Taken from the applied configuration before any edit. The value is needed again further
    // down, where reverting must bring the panels back to it.
    const int samples = applied()->frame().numOfSamples();
    EXPECT_EQ(pointCount("zd52sTimeDomain", 0), samples);
    EXPECT_EQ(pointCount("zd52sTimeDomain", 1), samples);
    // The expected size comes from the view's own chart data, so this compares what the plot draws
    // with what the view holds rather than with a fixed number.
    EXPECT_EQ(pointCount("zd52sFrequencyDomain", 0), int(spectrum().size()));
    EXPECT_EQ(plot("zd52sTimeDomain")->property("seriesNames").toStringList(),
              (QStringList{"Pulse 1 [I-Channel]", "Pulse 1 [Q-Channel]"}));
    EXPECT_EQ(plot("zd52sFrequencyDomain")->property("seriesNames").toStringList(), QStringList{"Pulse 1"});
    for (const char* id : {"zd52sTimeDomain", "zd52sFrequencyDomain"})
        EXPECT_EQ(plot(id)->property("seriesPrefix").toString(), "") << id;
    EXPECT_EQ(host().workspace()->view("zd52sFrequencyDomain")->property("title").toString(),
              "Frequency Spectrum");
    EXPECT_EQ(host().workspace()->view("zd52sTimeDomain")->property("title").toString(), "Time Domain");

    // Status items.
    QQuickItem* interval = host().statusBar()->item("zd52sFrameIntervalStatus");
    // The fixture lets frames come five times faster than configured, yet the text must read
    // 100.000, with three decimals.
    EXPECT_EQ(interval->property("text").toString(), "Frame Interval [ms]: 100.000");
    // Only the beginning is compared, since the test makes no demand on the text inside the
    // brackets.
    EXPECT_TRUE(host()
                    .statusBar()
                    ->item("zd52sAcquisitionStatus")
                    ->property("text")
                    .toString()
                    .startsWith("Acquisition ("));
    EXPECT_EQ(host().statusBar()->item("zd52sDeviceNameStatus")->property("text").toString(), "ZD5200");
    // The item is registered, as checked in the loop over kStatusItems, but it has to stay
    // invisible while there is nothing to show in it.
    EXPECT_FALSE(host().statusBar()->item("zd52sParsingStatus")->isVisible());

    // Action states follow unapplied edits and the acquisition.
    EXPECT_TRUE(enabled("zd52sSaveSettings"));
    EXPECT_FALSE(enabled("zd52sApplySettings"));
    // The mode records nothing: recording is never offered, not even while acquiring.
    EXPECT_FALSE(enabled("zd52sRecording"));
    // Edits only the panels' configuration; the applied one keeps its count. No events are
    // processed before the next checks, so the action states must follow the edit at once. Saving
    // is blocked while the two differ, and applying becomes possible.
    gui()->frameParams()->setNumOfSamples(64);
    EXPECT_FALSE(enabled("zd52sSaveSettings"));
    EXPECT_TRUE(enabled("zd52sApplySettings"));
    EXPECT_TRUE(m_harness->triggerAction("zd52sRevertSettings"));
    // Reverting goes from the applied configuration to the panels: the 64 is dropped and the count
    // read before the edit is back, which also makes saving possible again.
    EXPECT_EQ(gui()->frame().numOfSamples(), samples);
    EXPECT_TRUE(enabled("zd52sSaveSettings"));
    // No firmware is offered for this board, whose version is not known:
    // the check does not call it up to date.
    EXPECT_EQ(view()->property("deviceInfo").value<QObject*>()->property("deviceFirmwareNumber").toString(),
              "N/A");
    EXPECT_TRUE(m_harness->triggerAction("zd52sCheckFirmware"));
    // Fetched once so that both expectations look at the same answers. The list's contains()
    // matches whole texts, so a message with other wording around it does not count.
    const QStringList answers = m_harness->userMessageTexts();
    EXPECT_TRUE(answers.contains("No firmware update is offered for this board"))
        << answers.join('\n').toStdString();
    EXPECT_FALSE(answers.contains("The firmware is up to date"));
    ASSERT_TRUE(m_harness->stopAcquisition("Radar"));
    m_harness->processEvents(20);
    EXPECT_FALSE(enabled("zd52sRecording"));
    EXPECT_TRUE(host()
                    .statusBar()
                    ->item("zd52sAcquisitionStatus")
                    ->property("text")
                    .toString()
                    .startsWith("Stopped ("));

    // From here on the test mirrors the connected part: what the mode added must be gone, and what
    // it hid or disabled in the host must be back.
    disconnectBoard();
    m_harness->processEvents(50);
    for (const QString& id : kActions)
    {
        // The action and its menu entry are checked separately, because a menu entry could stay
        // behind after its action was removed.
        EXPECT_FALSE(host().actions()->contains(id)) << id.toStdString();
        EXPECT_FALSE(host().menu()->contains(id)) << id.toStdString();
    }
    for (const QString& id : kStatusItems)
        EXPECT_FALSE(host().statusBar()->contains(id)) << id.toStdString();
    for (const QString& id : kPanels)
        EXPECT_FALSE(host().sideToolbar()->hasPanel(id)) << id.toStdString();
    for (const QString& id : kViews)
        EXPECT_FALSE(host().workspace()->hasViewType(id)) << id.toStdString();
    EXPECT_FALSE(host().toolbar()->contains("zd52sRecordingButton"));
    EXPECT_TRUE(host().toolbar()->item("playbackButton")->isEnabled());
    for (const char* id : {"playbackSeparator", "startPlayback", "unitsSelection"})
        EXPECT_TRUE(host().menu()->isVisible(id)) << id;
    EXPECT_TRUE(host().sideToolbar()->actionTools().isEmpty());

    // Closing is never held up by this mode.
    QObject* module = m_harness->findObject("zd52sModule");
    ASSERT_NE(module, nullptr);
    // The QML function returns its result as a QVariant. If the call by name fails, the variant
    // stays invalid and converts to false, so a missing onClosing fails the test as well.
    QVariant canClose;
    QMetaObject::invokeMethod(module, "onClosing", Q_RETURN_ARG(QVariant, canClose));
    EXPECT_TRUE(canClose.toBool());
    // Checked at the very end so that warnings raised while connecting, editing, stopping and
    // disconnecting count too.
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(ZD52SViewInHost, SecondModuleInstanceLoadsQuietlyWithoutABoard)
{
    // The host already runs the module that came with the plug-in; this creates another one from
    // the same QML while no board is connected. It must load without warnings and must not
    // register actions merely by existing.
    QObject* module = m_harness->createQml(QUrl(QStringLiteral("qrc:/ZD52S/ZD52SModule.qml")));
    ASSERT_NE(module, nullptr);
    m_harness->processEvents(20);
    EXPECT_EQ(module->property("title").toString(), "Standard");
    EXPECT_FALSE(host().actions()->contains("zd52sSaveSettings"));
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(ZD52SViewInHost, ConfigurationFilesThroughTheView)
{
    ASSERT_TRUE(connectBoard());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file dialogs hand over URLs; a blank needs decoding.
    const QString path = folder.filePath("doppler settings.json");
    // Full encoding turns the blank into %20, so the name arrives as "doppler%20settings.json".
    // The file is then opened under its plain path, which fails if the view saved it without
    // decoding the URL.
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(view()->saveConfiguration(url));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The file is read back with Qt's own JSON classes instead of the mode's loader, so a mistake
    // shared by saving and loading cannot hide.
    EXPECT_EQ(root.value("json_version").toObject().value("type").toString(), "ZD5200");
    EXPECT_EQ(root.value("device_config")
                  .toObject()
                  .value("frame_params")
                  .toObject()
                  .value("num_of_samples")
                  .toInt(),
              applied()->frame().numOfSamples());

    // Moves the board away from the saved state, from 128 samples to 64, so that loading the file
    // has something to restore.
    gui()->frameParams()->setNumOfSamples(64);
    ASSERT_TRUE(view()->applyGuiConfiguration());
    // Created only after the edit was applied, so the changes counted below come from the load
    // alone.
    QSignalSpy acquisition(coordinator(), &ZD52SCoordinator::isAcquisitionActiveChanged);
    ASSERT_TRUE(view()->applyConfiguration(url));
    EXPECT_EQ(applied()->frame().numOfSamples(), 128);
    // Two changes that end in an active acquisition mean it was stopped once for the new
    // configuration and then started again.
    EXPECT_EQ(acquisition.count(), 2);
    EXPECT_TRUE(coordinator()->isAcquisitionActive());

    const QString broken = folder.filePath("broken.json");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("{ not json");
    // Closing writes out the buffered bytes; the file must be complete on disk before the view
    // reads it.
    out.close();
    QSignalSpy messages(view(), &ZD52SView::enqueueUserMessage);
    EXPECT_FALSE(view()->applyConfiguration(broken));
    ASSERT_FALSE(messages.isEmpty());
    // The message text is the signal's second argument, hence index 1.
    EXPECT_EQ(messages.first().at(1).toString(), "Cannot load configuration");
    // The refused file must leave the board with the configuration loaded before it, and still
    // connected.
    EXPECT_EQ(applied()->frame().numOfSamples(), 128);
    EXPECT_TRUE(coordinator()->isConnected());
}

// As in the other modes, a load is whole or nothing: when the file or the
// board refuses it, the panels show the edits the user had made before.
TEST_F(ZD52SViewInHost, ARefusedLoadLeavesThePanelsWithTheEditsOfBefore)
{
    ASSERT_TRUE(connectBoard());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath("doppler.json");
    ASSERT_TRUE(view()->saveConfiguration(QUrl::fromLocalFile(saved).toString()));
    const int appliedSamples = applied()->frame().numOfSamples();
    const QString broken = folder.filePath("broken.json");
    {
        // The extra block destroys the QFile, which closes it and flushes the text before the
        // first load.
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{ not json");
    }
    struct Case
    {
        const char* name;
        QString path;
        bool boardRefuses;
    };
    // The saved file is valid in itself, so in the second case only the injected error can make
    // the load fail.
    for (const Case& c :
         {Case{"the file is refused", broken, false}, Case{"the board refuses it", saved, true}})
    {
        SCOPED_TRACE(c.name);
        gui()->frameParams()->setNumOfSamples(64);
        // The edit has to differ from the applied count; otherwise panels reset to the applied
        // configuration would look the same as panels that kept the edit.
        ASSERT_NE(appliedSamples, 64);
        if (c.boardRefuses)
            qdx_sim_inject_error(QDX_SIM_OP_VELUME_SET_CONFIG, m_uuid.toLatin1().constData(),
                                 QDX_ERROR_INVALID_CONFIG, 1);
        EXPECT_FALSE(view()->applyConfiguration(QUrl::fromLocalFile(c.path).toString()));
        // The panels keep the unapplied 64 while the board's configuration keeps its own count, so
        // a load that had changed either side before failing would show here.
        EXPECT_EQ(gui()->frameParams()->numOfSamples(), 64);
        EXPECT_EQ(applied()->frame().numOfSamples(), appliedSamples);
        // Clears an error that was not used up, so that it cannot reach a later configuration
        // call.
        qdx_sim_clear_error(QDX_SIM_OP_VELUME_SET_CONFIG);
    }
    EXPECT_TRUE(coordinator()->isConnected());
}
