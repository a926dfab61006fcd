// The recording output panel in the host's QML: it shows and writes the
// recording user settings, offers the application output only for presence
// sensing, and loads without a QML warning, alone and inside the host's
// recording options window.

#include <Radar/Common/RadarConstants.h>
#include <Radar/FMCW/Common/Config/RadarRecordingUserSettings.h>

#include <HostHarness.h>

#include "../QtPrinting.h"

#include <QQmlContext>

#include <gtest/gtest.h>

#include <qdx/sim.h>

// The tests create the panel from the radar module's QML resources in a windowless host on a
// simulator with no boards plugged. They hand it a settings object and an application value, then
// call its load and save functions by name. Edits go to the controls' properties and are compared
// with m_settings, which shows when a value crosses between the two. Each test ends by requiring
// that the harness collected no QML warnings.
extern "C" IModule* CreateModule();

namespace
{
class RecordingOutputQml : public ::testing::Test
{
protected:
    // The simulator is emptied before the host starts, so boards left by an earlier test can't
    // appear in this one. If start fails, the fatal assertion skips the test body but TearDown
    // still runs; m_harness is already set by then.
    void SetUp() override
    {
        qdx_sim_reset();
        qdx_sim_unplug_all();
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        m_harness->addModule(CreateModule());
        ASSERT_TRUE(m_harness->start());
    }
    void TearDown() override
    {
        m_harness->stop();
        m_harness.reset();
    }

    // The standard mode's view hands these two over; here they are set directly.
    QObject* loadPanel(int application)
    {
        QObject* panel = m_harness->createQml(QUrl(QStringLiteral("qrc:/Radar/RecordingOutput.qml")));
        if (!panel)
            return nullptr;
        // The pointer is wrapped as QObject* because the QML property receives a plain object
        // reference. Both properties are set before load runs, since load fills the controls from
        // them.
        panel->setProperty("recording", QVariant::fromValue<QObject*>(&m_settings));
        panel->setProperty("application", application);
        QMetaObject::invokeMethod(panel, "load");
        return panel;
    }

    // Searches the whole object tree below the panel by objectName and gives null when nothing
    // matches.
    static QObject* child(QObject* panel, const char* name)
    {
        return panel->findChild<QObject*>(QLatin1String(name));
    }

    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }

    // The panel keeps only a pointer to this object. TearDown destroys the harness while the
    // fixture's members still exist, so the settings outlive it.
    RadarRecordingUserSettings m_settings;
    std::unique_ptr<HostHarness> m_harness;
};
} // namespace

TEST_F(RecordingOutputQml, LoadShowsAndSaveWritesTheSettings)
{
    // The two flags start with opposite values and are both flipped later, so a control bound to
    // the wrong setting would show up.
    m_settings.setApplicationOutput(true);
    m_settings.setTxtFile(false);
    QObject* panel = loadPanel(RadarConstants::PresenceSensing);
    ASSERT_NE(panel, nullptr);
    QObject* applicationOutput = child(panel, "recordingApplicationOutput");
    QObject* txtFile = child(panel, "recordingTxtFile");
    ASSERT_NE(applicationOutput, nullptr);
    ASSERT_NE(txtFile, nullptr);
    EXPECT_TRUE(applicationOutput->property("visible").toBool());
    EXPECT_TRUE(applicationOutput->property("checked").toBool());
    EXPECT_FALSE(txtFile->property("checked").toBool());
    // A control squeezed to no width would still report its checked state, so the layout is
    // checked separately.
    EXPECT_GE(txtFile->property("width").toDouble(), 150.0);

    applicationOutput->setProperty("checked", false);
    txtFile->setProperty("checked", true);
    EXPECT_TRUE(m_settings.applicationOutput()) << "nothing is written before save";
    QMetaObject::invokeMethod(panel, "save");
    EXPECT_FALSE(m_settings.applicationOutput());
    EXPECT_TRUE(m_settings.txtFile());

    // load brings the stored values back over unsaved edits.
    txtFile->setProperty("checked", false);
    QMetaObject::invokeMethod(panel, "load");
    EXPECT_TRUE(txtFile->property("checked").toBool());
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RecordingOutputQml, ApplicationOutputOnlyForPresenceSensing)
{
    // In Qt Quick, visible is also false when a parent is hidden. The text file control must
    // therefore be visible in the same panel, which shows that only the application output is
    // hidden.
    for (int application : {RadarConstants::None, RadarConstants::Segmentation})
    {
        QObject* panel = loadPanel(application);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(child(panel, "recordingApplicationOutput")->property("visible").toBool()) << application;
        EXPECT_TRUE(child(panel, "recordingTxtFile")->property("visible").toBool()) << application;
    }
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}

TEST_F(RecordingOutputQml, LoadsInsideTheRecordingOptionsWindowWithoutAView)
{
    // Here the window creates the panel from its component, so loadPanel is not involved and
    // neither recording nor application is set.
    QObject* window = m_harness->createQml(QByteArray("import QtQuick 2.12\n"
                                                      "import Core 1.0\n"
                                                      "import Radar 1.0\n"
                                                      "RecordingOptionsWindow {\n"
                                                      "    customContent: Component { RecordingOutput {} }\n"
                                                      "}\n"),
                                           {});
    ASSERT_NE(window, nullptr);
    QMetaObject::invokeMethod(window, "open");
    m_harness->processEvents(50);
    QObject* panel = window->findChild<QObject*>(QStringLiteral("recordingOutput"));
    // findChild follows object ownership, which can differ from where an item is displayed, so the
    // search widens to the whole harness when the window's own tree lacks the panel.
    if (!panel)
        panel = m_harness->findObject(QStringLiteral("recordingOutput"));
    ASSERT_NE(panel, nullptr);
    // Without a view there are no settings to show or write; nothing fails.
    QMetaObject::invokeMethod(panel, "load");
    QMetaObject::invokeMethod(panel, "save");
    EXPECT_TRUE(m_harness->qmlWarnings().isEmpty()) << warnings().toStdString();
}
