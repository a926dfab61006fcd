/*
 * Checks replay and flashing from the host's registers up to what the user sees, with fakes in
 * place of real sources and hardware. A fake is registered with the host, driven through the view
 * manager, an action or the register, and reports back by signals. Both fakes change their fields
 * before they emit, so a listener that reads them back gets the new state. The flashing test reads
 * the dialog's QML items by object name, after letting events run.
 */
#include "HostHarness.h"

#include "FlasherRegister.h"
#include "PlaybackRegister.h"
#include "ReplayFilter.h"
#include "ViewManager.h"

#include <Core/IFlasher.h>
#include <Core/IPlayback.h>

#include <gtest/gtest.h>

#include <QQuickItem>

namespace
{

// Replays nothing: it only remembers the url and flips its two states, so the test sees exactly
// what the host asks for and how it follows the signals.
class FakePlayback : public IPlayback
{
public:
    bool isSupportedFile(const QString& path) const override
    {
        // Narrower than the filter the test adds, which also lists *.raw.txt: the filter describes
        // files for the user, while this decides whether the source takes one.
        return path.endsWith(QLatin1String(".raw.bin"));
    }
    bool load(const QUrl& url) override
    {
        loaded = url;
        setActive(true);
        return true;
    }
    void pause() override { setPaused(true); }
    void resume() override { setPaused(false); }
    void stop() override
    {
        // Pause is cleared first, so listeners do not see a playback that has ended but is still
        // paused.
        setPaused(false);
        setActive(false);
    }
    bool isPaused() const override { return m_paused; }
    bool isActive() const override { return m_active; }
    int totalFramesNumber() const override { return 10; }
    QUrl loaded;

private:
    void setActive(bool active)
    {
        m_active = active;
        emit isActiveChanged(active);
    }
    // Emits even when the value stays the same, so stop() reports "not paused" for a playback that
    // never was paused.
    void setPaused(bool paused)
    {
        m_paused = paused;
        emit isPausedChanged(paused);
    }
    bool m_active = false;
    bool m_paused = false;
};

TEST(Playback, TheRegisteredSourceThatTakesTheFileReplaysItAndDrivesTheViewManager)
{
    HostHarness harness;
    ASSERT_TRUE(harness.start());
    ViewManager* view = harness.host().viewManager();
    FakePlayback playback;
    harness.host().playbacks()->registerPlayback(&playback);

    ReplayFilter* filter = view->addReplayFilter("Radar files", "*.raw.bin *.raw.txt");
    EXPECT_EQ(view->replayNameFilters(), (QStringList{"Radar files (*.raw.bin *.raw.txt)"}));
    // It is the only filter, so with it disabled no replay is on offer.
    filter->setEnabled(false);
    EXPECT_FALSE(view->replayAvailable());
    filter->setEnabled(true);

    // The source refuses .csv, so its load() is not what fails here; the user gets a message. The
    // paths need not exist, as the fake opens no file.
    EXPECT_FALSE(view->startPlayback(QUrl::fromLocalFile("/tmp/x.csv")));
    EXPECT_TRUE(harness.userMessageTexts().contains(QStringLiteral("File cannot be replayed")));
    ASSERT_TRUE(view->startPlayback(QUrl::fromLocalFile("/tmp/x.raw.bin")));
    EXPECT_EQ(playback.loaded, QUrl::fromLocalFile("/tmp/x.raw.bin"));
    EXPECT_TRUE(view->isPlaybackActive());
    // No device connects while a replay runs.
    EXPECT_FALSE(view->connectDevice("anything"));

    // One action serves both ways: the first trigger pauses, the second resumes.
    EXPECT_TRUE(harness.triggerAction("pausePlayback"));
    EXPECT_TRUE(view->isPlaybackPaused());
    EXPECT_TRUE(harness.triggerAction("pausePlayback")); // now "Resume"
    EXPECT_FALSE(view->isPlaybackPaused());
    EXPECT_TRUE(harness.triggerAction("stopPlayback"));
    EXPECT_FALSE(view->isPlaybackActive());

    // The fake is declared after the harness and so destroyed before it; the register was given
    // its address and must let go of it first. The file accepted above is then refused, as no
    // source is left.
    harness.host().playbacks()->unregisterPlayback(&playback);
    EXPECT_FALSE(view->startPlayback(QUrl::fromLocalFile("/tmp/x.raw.bin")));
    EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
}

// Stops at a fixed point, 40% and still flashing, so the dialog can be examined in the middle of a
// run until the test calls fail().
class ProgressFlasher : public IFlasher
{
public:
    const std::string& name() const override { return m_name; }
    int progress() const override { return m_progress; }
    FlasherStatus::Status status() const override { return m_status; }
    QString message() const override { return m_message; }
    QUrl firmwareDir() const override { return QUrl::fromLocalFile("/tmp"); }
    QString filenamePattern() const override { return QStringLiteral("RadarBaseboard*.bin"); }
    void flash(const QString&) override
    {
        m_status = FlasherStatus::FLASHING;
        m_progress = 40;
        m_message = QStringLiteral("WRITE: 40%");
        emit statusChanged();
        emit progressChanged();
        emit messageChanged();
    }
    void clear() override {}
    // The messages a run that failed ends with.
    void fail(const QString& error)
    {
        // Both texts go out while the status is still FLASHING, and the second replaces the first
        // in message(). A listener that wants the reason has to keep it when it arrives.
        for (const QString& text : {error, QStringLiteral("EXIT: failure")})
        {
            m_message = text;
            emit messageChanged();
        }
        m_status = FlasherStatus::FLASHING_FAILURE;
        emit statusChanged();
        emit finished();
    }

private:
    std::string m_name = "/dev/ttyACM7";
    int m_progress = 0;
    FlasherStatus::Status m_status = FlasherStatus::NOT_STARTED;
    QString m_message;
};

TEST(Flashing, TheDialogShowsProgressStatusAndMessageOfTheChosenFlasher)
{
    HostHarness harness;
    ASSERT_TRUE(harness.start());
    // The test keeps its own share of the flasher to make the run fail later.
    auto flasher = std::make_shared<ProgressFlasher>();
    harness.host().flashers()->registerFlasher(flasher);
    EXPECT_TRUE(harness.triggerAction("flash"));
    // Lets the dialog open and its bindings settle before they are read.
    harness.processEvents(50);
    QObject* dialog = harness.findObject("flashDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    // The flasher is chosen by the name it returns, and the file name fits its pattern
    // RadarBaseboard*.bin.
    ASSERT_TRUE(
        harness.host().flashers()->flash("/dev/ttyACM7", QUrl::fromLocalFile("/tmp/RadarBaseboard_v2.bin")));
    harness.processEvents(20);
    EXPECT_EQ(harness.findItem("flashProgress")->property("value").toInt(), 40);
    EXPECT_EQ(harness.findItem("flashStatus")->property("text").toString(), QStringLiteral("Flashing"));
    EXPECT_EQ(harness.findItem("flashMessage")->property("text").toString(), QStringLiteral("WRITE: 40%"));
    // While it runs, nothing else can be started from the dialog.
    EXPECT_FALSE(harness.findItem("flashChoose")->isEnabled());
    QQuickItem* error = harness.findItem("flashError");
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisible());

    // The run's closing message does not hide why it failed.
    flasher->fail(QStringLiteral("ERROR: Write failed at offset 8192"));
    harness.processEvents(20);
    // The message line shows the last text, while the error line holds on to the earlier one.
    EXPECT_EQ(harness.findItem("flashMessage")->property("text").toString(), QStringLiteral("EXIT: failure"));
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("ERROR: Write failed at offset 8192"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(harness.qmlWarnings().isEmpty()) << harness.qmlWarnings().join('\n').toStdString();
}

} // namespace
