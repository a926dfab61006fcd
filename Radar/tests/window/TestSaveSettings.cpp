// File > Save Settings saves the settings the dialog was opened for, also
// when the replay or the board they came from ended while the dialog was
// open.

#include "CwWindow.h"

#include <ViewManager.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace Window;

namespace
{
// Checks that a save dialog writes the configuration as it stood when the dialog opened, whatever
// happened to its source afterwards. Each test captures the expected document, triggers
// saveToJson, ends or replaces the source, waits until the window has caught up, and only then
// gives the dialog a file. The saved text must equal the captured document and the user must get
// no message. The replay cases play a recording of the fixture's own, so recordBoard has to run
// before startReplay.
constexpr int kRecordedFrames = 6;

class SaveSettings : public CwWindow
{
protected:
    void SetUp() override
    {
        // The custom name makes the path in recordingFile() predictable, and the frame count lets
        // the recording end by itself, which recordBoard waits for.
        CwWindow::SetUp();
        RecordingUserSettings* recording = m_harness->host().configuration()->userSettings()->recording();
        recording->setIsCustomName(true);
        recording->setCustomName(QStringLiteral("rec"));
        recording->setNumOfFrames(kRecordedFrames);
    }

    QString recordingFile() const { return m_folder.filePath("rec.raw.bin"); }
    ViewManager* viewManager() const { return m_harness->host().viewManager(); }

    // A recording of the board, which is then unplugged.
    void recordBoard()
    {
        const QString uuid = connectBoard();
        pipeline()->startRecording();
        // Waiting for the active state first matters: the recording is also inactive before it
        // starts, so the next wait alone could pass at once.
        ASSERT_TRUE(runUntil([&] { return pipeline()->isRecordingActive(); }));
        ASSERT_TRUE(runUntil([&] { return !pipeline()->isRecordingActive(); }));
        ASSERT_TRUE(runUntil([&] { return !pipeline()->isParsingActive(); }));
        ASSERT_TRUE(m_harness->unplugBoard(uuid));
        ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
    }
    void startReplay()
    {
        ASSERT_TRUE(viewManager()->startPlayback(QUrl::fromLocalFile(recordingFile())));
        ASSERT_TRUE(runUntil([&] { return viewManager()->isPlaybackActive(); }));
        // Held, so that it cannot end before the dialog opens.
        viewManager()->pausePlayback();
        ASSERT_TRUE(runUntil([&] { return viewManager()->isPlaybackPaused(); }));
    }
    // What the dialog's Save does with the file chosen.
    void choose(const QString& file, const char* dialogName = "radarSSaveDialog")
    {
        QObject* dialog = m_harness->findObject(QLatin1String(dialogName));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QUrl, QUrl::fromLocalFile(file))));
        m_harness->processEvents(20);
    }
    static QJsonObject readJson(const QString& file)
    {
        // A file that cannot be opened and one that holds no JSON object both give an empty
        // object, so the callers' value checks fail instead of crashing.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
};
} // namespace

TEST_F(SaveSettings, SavesWhatTheDialogWasOpenedForWhenItsSourceEndsMeanwhile)
{
    struct Case
    {
        const char* what;
        bool replay; // else a board connected
        // Returns void because ASSERT macros, as used in the unplug case, leave the function with
        // a plain return.
        std::function<void()> endSource;
    };
    const Case cases[] = {
        {"the replay stopped", true, [this] { viewManager()->stopPlayback(); }},
        {"the replay ran to its end", true, [this] { viewManager()->resumePlayback(); }},
        {"the board unplugged", false,
         [this]
         {
             ASSERT_TRUE(m_harness->unplugBoard(m_uuids.takeFirst()));
             ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
         }},
    };
    // One recording serves both replay cases. An ASSERT inside a helper only leaves that helper,
    // so the wrapper is needed to stop the test as well.
    ASSERT_NO_FATAL_FAILURE(recordBoard());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.replay)
        {
            ASSERT_NO_FATAL_FAILURE(startReplay());
        }
        else
        {
            ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZR4310}));
            ASSERT_TRUE(m_harness->connectDevice(m_harness->devices().first()));
        }
        // Taken before the dialog opens, while the source is still there. The lambda returns a
        // value, so it can use EXPECT but not ASSERT.
        const QByteArray expected = [&]
        {
            QByteArray document;
            EXPECT_TRUE(configuration()->configurationDocument(document));
            return document;
        }();
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("saveToJson")));
        c.endSource();
        ASSERT_TRUE(
            runUntil([&] { return !viewManager()->isPlaybackActive() && !coordinator()->isConnected(); }));
        m_harness->processEvents(50);
        // Counted after the source has ended, so messages about the ending itself are not held
        // against the save.
        const int from = m_harness->userMessages().size();

        const QString file = m_folder.filePath(QStringLiteral("settings-%1.json").arg(from));
        choose(file);
        EXPECT_TRUE(messagesSince(from).isEmpty()) << textsOf(messagesSince(from));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), QString::fromUtf8(expected));
        // Equality would also hold for two empty documents, so the content is checked on its own.
        const QJsonObject json = readJson(file);
        EXPECT_EQ(json.value("json_version").toObject().value("type").toString(), "ZR4310");
        EXPECT_TRUE(json.value("device_config").isObject());
    }
}

TEST_F(SaveSettings, InTheCwModeSavesTheBoardTheDialogWasOpenedForAfterAnotherReplacedIt)
{
    CwWindow::connectCwBoard();
    QByteArray expected;
    ASSERT_TRUE(cw()->config()->configDocument(expected));
    ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("saveToJson")));
    ASSERT_TRUE(m_harness->unplugBoard(m_uuids.takeFirst()));
    ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
    // The second board is of another type, so a save that took the current board would show in the
    // type checked at the end.
    ASSERT_TRUE(plugBoards({QDX_SHIELD_TYPE_ZR4311P}));
    ASSERT_TRUE(m_harness->connectDevice(m_harness->devices().first()));
    // The new board must really have taken over before the file is chosen, or the test would only
    // repeat the unplugged case.
    ASSERT_TRUE(runUntil([&] { return cw()->cwCoordinator()->isConnected(); }));
    const int from = m_harness->userMessages().size();

    const QString file = m_folder.filePath("cw-settings.json");
    choose(file, "radarCWSaveDialog");
    EXPECT_TRUE(messagesSince(from).isEmpty()) << textsOf(messagesSince(from));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QString::fromUtf8(expected));
    EXPECT_EQ(readJson(file).value("json_version").toObject().value("type").toString(), "ZR4310_CW");
}
