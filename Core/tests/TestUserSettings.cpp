/*
 * Checks the settings objects on their own, without a device: how a recording's duration, frame
 * count and file name are derived, how the chart colours and font sizes grow and reset, and how
 * the configuration hands out its settings tree. Signal spies are created after the setup calls
 * whose signals should not count. Tests that touch the disk work in a QTemporaryDir, and the one
 * that depends on the home folder redirects the environment for its duration.
 */
#include "LogCapture.h"

#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
struct Duration
{
    int h, m, s, ms;
};

// Sets the four fields one by one through the public setters, each of which may signal; spies that
// should see only a later update are therefore created after this call.
void setDuration(RecordingUserSettings& r, Duration d)
{
    r.setHours(d.h);
    r.setMinutes(d.m);
    r.setSeconds(d.s);
    r.setMilliseconds(d.ms);
}

Duration durationOf(const RecordingUserSettings& r)
{
    return {r.hours(), r.minutes(), r.seconds(), r.milliseconds()};
}
} // namespace

TEST(RecordingUserSettings, DurationIsAlignedToWholeFrames)
{
    struct Case
    {
        const char* label;
        float frameTimeS;
        Duration before;
        Duration after;
    };
    // The duration is rounded up to a multiple of the frame time in whole milliseconds, with one
    // frame as the least. 1050 ms at 100 ms takes 11 frames, so 1100 ms. 3599990 ms at 40 ms takes
    // 90000 frames, exactly one hour, which carries through seconds and minutes. 36000001 ms at 33
    // ms takes 1090910 frames, so 36000030 ms.
    const Case cases[] = {
        {"rounded up to the next frame", 0.1f, {0, 0, 1, 50}, {0, 0, 1, 100}},
        {"empty becomes one frame", 0.1f, {0, 0, 0, 0}, {0, 0, 0, 100}},
        {"shorter than a frame becomes one frame", 0.25f, {0, 0, 0, 30}, {0, 0, 0, 250}},
        {"carry into minutes and hours", 0.04f, {0, 59, 59, 990}, {1, 0, 0, 0}},
        // Beyond the 2^24 ms that single precision holds exactly.
        {"long durations stay exact", 0.033f, {10, 0, 0, 1}, {10, 0, 0, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        RecordingUserSettings r;
        setDuration(r, c.before);
        QSignalSpy updated(&r, &RecordingUserSettings::recordingTimeUpdated);
        r.updateFrameRepetitionTimeS(c.frameTimeS);
        const Duration d = durationOf(r);
        EXPECT_EQ(d.h, c.after.h);
        EXPECT_EQ(d.m, c.after.m);
        EXPECT_EQ(d.s, c.after.s);
        EXPECT_EQ(d.ms, c.after.ms);
        EXPECT_EQ(updated.count(), 1);
        EXPECT_TRUE(r.isRecordingTimeValid());
    }
}

TEST(RecordingUserSettings, UpdateSignalsOnlyTheFieldsThatChange)
{
    RecordingUserSettings r;
    setDuration(r, {0, 0, 1, 50});
    // Without a frame time there is nothing to align to, so the recording time counts as invalid
    // until a positive one arrives.
    r.updateFrameRepetitionTimeS(0.0f);
    EXPECT_EQ(r.frameRepetitionTimeMs(), 0u);
    EXPECT_FALSE(r.isRecordingTimeValid());

    QSignalSpy ms(&r, &RecordingUserSettings::millisecondsChanged);
    QSignalSpy s(&r, &RecordingUserSettings::secondsChanged);
    QSignalSpy updated(&r, &RecordingUserSettings::recordingTimeUpdated);
    // 1050 ms becomes 1100 ms: the milliseconds go from 50 to 100 while the seconds stay at 1, so
    // only the first of the two signals. The 50 ms that follow divide 1100 evenly.
    r.updateFrameRepetitionTimeS(0.1f);
    EXPECT_EQ(r.frameRepetitionTimeMs(), 100u);
    EXPECT_EQ(ms.count(), 1);
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(updated.count(), 1);

    // Already a multiple: no update.
    r.updateFrameRepetitionTimeS(0.05f);
    EXPECT_EQ(updated.count(), 1);
}

TEST(RecordingUserSettings, FrameRepetitionTimeIsRoundedUpToMilliseconds)
{
    RecordingUserSettings r;
    // 33.3 ms becomes 34 ms, not the nearer 33; a negative time is stored as 0.
    r.updateFrameRepetitionTimeS(0.0333f);
    EXPECT_EQ(r.frameRepetitionTimeMs(), 34u);
    r.updateFrameRepetitionTimeS(-1.0f);
    EXPECT_EQ(r.frameRepetitionTimeMs(), 0u);
}

TEST(RecordingUserSettings, FramesToRecordFollowsTheChosenLimit)
{
    RecordingUserSettings r;
    r.setNumOfFrames(500);
    // Ignored at first, because the frame count is the limit until setTimeLimitOnRecording(true).
    // Then 90 s at 10 frames per second give 900 frames, and 2.5 s at 4 give 10. A rate of 0 gives
    // 0 frames.
    setDuration(r, {0, 1, 30, 0});
    EXPECT_EQ(r.framesToRecord(10.0f), 500u);
    r.setTimeLimitOnRecording(true);
    EXPECT_EQ(r.framesToRecord(10.0f), 900u);
    setDuration(r, {0, 0, 2, 500});
    EXPECT_EQ(r.framesToRecord(4.0f), 10u);
    EXPECT_EQ(r.framesToRecord(0.0f), 0u);
}

TEST(RecordingUserSettings, DefaultPathIsTheDesktopWhenEmpty)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // The desktop folder is looked up through the environment, so both variables point into the
    // temporary folder to keep the user's own setup out of the result.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());
    RecordingUserSettings r;
    QSignalSpy changed(&r, &RecordingUserSettings::defaultRecordingPathChanged);
    // The question itself fills in the empty path, which explains the one signal, and still
    // answers false because the Desktop folder has not been created yet.
    EXPECT_FALSE(r.defaultRecordingPathExists());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(r.defaultRecordingPath(), QUrl::fromLocalFile(QDir(home.path()).filePath("Desktop")));
    ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
    EXPECT_TRUE(r.defaultRecordingPathExists());
    EXPECT_EQ(changed.count(), 1);
    // A URL that is not a local file never counts as an existing folder.
    r.setDefaultRecordingPath(QUrl("https://example.invalid/folder"));
    EXPECT_FALSE(r.defaultRecordingPathExists());
    qputenv("HOME", oldHome);
    // qgetenv returns a null array for an unset variable; writing that back would leave it set but
    // empty, so it is removed instead.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(RecordingUserSettings, BasePathStaysInTheRecordingFolder)
{
    QTemporaryDir folder;
    RecordingUserSettings r;
    r.setDefaultRecordingPath(QUrl::fromLocalFile(folder.path()));

    const QString byDevice = r.recordingBasePath("ZR4310/COM3");
    const QString stem = QFileInfo(byDevice).fileName();
    EXPECT_EQ(QFileInfo(byDevice).absolutePath(), QDir(folder.path()).absolutePath());
    EXPECT_TRUE(stem.startsWith("ZR4310_COM3_")) << stem.toStdString();
    // Only the length is compared, since the time stamp differs from run to run.
    EXPECT_EQ(stem.size(), QStringLiteral("ZR4310_COM3_yyyyMMdd-HHmmss").size());

    r.setIsCustomName(true);
    // Path separators become underscores, so a custom name cannot lead out of the folder. A name
    // of just ".." has no separator to replace and gives way to "recording".
    r.setCustomName("../outside");
    const QString custom = r.recordingBasePath("dev");
    EXPECT_EQ(QFileInfo(custom).absolutePath(), QDir(folder.path()).absolutePath());
    EXPECT_EQ(QFileInfo(custom).fileName(), QStringLiteral(".._outside"));
    r.setCustomName("..");
    EXPECT_EQ(QFileInfo(r.recordingBasePath("dev")).fileName(), QStringLiteral("recording"));
}

TEST(RecordingUserSettings, BasePathOfANewRecordingNeverNamesAnExistingOne)
{
    QTemporaryDir folder;
    RecordingUserSettings r;
    r.setDefaultRecordingPath(QUrl::fromLocalFile(folder.path()));
    r.setIsCustomName(true);
    r.setCustomName("walk");
    // Creates an empty file. The lambda has to return void because ASSERT_TRUE leaves the function
    // it stands in with a plain return.
    auto touch = [](const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };

    const QString first = r.recordingBasePath("dev");
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("walk"));
    // Either kind of file makes the name taken: the .json blocks "walk", the .raw.bin blocks
    // "walk_2", and the next free number is used.
    touch(first + ".json");
    const QString second = r.recordingBasePath("dev");
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("walk_2"));
    touch(second + ".raw.bin");
    EXPECT_EQ(QFileInfo(r.recordingBasePath("dev")).fileName(), QStringLiteral("walk_3"));
    // A file that only shares the beginning of the name is no recording of it.
    r.setCustomName("run");
    touch(QDir(folder.path()).filePath("running.json"));
    EXPECT_EQ(QFileInfo(r.recordingBasePath("dev")).fileName(), QStringLiteral("run"));
}

TEST(ViewCustomization, SignalCountGrowsThePaletteAndNeverShrinks)
{
    ViewCustomization view;
    const QVector<QColor>& palette = ViewCustomization::palette();
    ASSERT_EQ(view.signalColors(), palette);

    QSignalSpy changed(&view, &ViewCustomization::signalColorsChanged);
    // The palette has ten colours and starts over after the last, so the new indices 10 and 11 get
    // palette colours 0 and 1.
    view.setSignalCount(12);
    EXPECT_EQ(changed.count(), 3);
    ASSERT_EQ(view.signalColors().size(), 12);
    EXPECT_EQ(view.signalColors().at(10), palette.at(0));
    EXPECT_EQ(view.signalColors().at(11), palette.at(1));

    // A colour chosen by the user has to survive hiding: with a count of 4 the list shown is cut
    // to four, but all 12 stay stored and the white one returns with the count of 12.
    view.setSignalColor(11, Qt::white);
    view.setSignalCount(4);
    EXPECT_EQ(view.storedColors().size(), 12);
    EXPECT_EQ(view.signalColors(), palette.mid(0, 4));
    view.setSignalCount(12);
    EXPECT_EQ(view.signalColors().at(11), QColor(Qt::white));
    view.resetSignalCount();
    EXPECT_EQ(view.signalColors().size(), 10);
}

TEST(ViewCustomization, ResetRestoresPaletteAndSizes)
{
    ViewCustomization view;
    view.setSignalColor(2, Qt::black);
    view.setLineWidth(3);
    view.setLegendFontSize(20);
    QSignalSpy legend(&view, &ViewCustomization::legendFontSizeChanged);
    QSignalSpy title(&view, &ViewCustomization::titleFontSizeChanged);
    // Only values that differ from their default signal: the legend goes from 20 back to 14, the
    // title already had its 16.
    view.resetToDefault();
    EXPECT_EQ(view.signalColors().at(2), ViewCustomization::palette().at(2));
    EXPECT_EQ(view.lineWidth(), 1);
    EXPECT_EQ(view.titleFontSize(), 16);
    EXPECT_EQ(view.axisTitleFontSize(), 16);
    EXPECT_EQ(view.axisTickFontSize(), 14);
    EXPECT_EQ(view.legendFontSize(), 14);
    EXPECT_EQ(legend.count(), 1);
    EXPECT_EQ(title.count(), 0);
}

TEST(ViewCustomization, ColourIndexOutsideTheListIsIgnored)
{
    ViewCustomization view;
    QSignalSpy changed(&view, &ViewCustomization::signalColorsChanged);
    LogCapture log;
    // One past the last of the ten colours, then a negative index: each logs one warning and
    // changes nothing.
    view.setSignalColor(10, Qt::white);
    view.setSignalColor(-1, Qt::white);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(view.storedColors(), ViewCustomization::palette());
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 2);
}

TEST(CoreUserSettings, ConfigurationHandsOutOneSettingsTree)
{
    CoreConfiguration configuration;
    ICoreConfiguration& asInterface = configuration;
    CoreUserSettings* settings = asInterface.userSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(configuration.property("userSettings").value<CoreUserSettings*>(), settings);
    EXPECT_EQ(settings->property("recording").value<RecordingUserSettings*>(), settings->recording());
    EXPECT_EQ(settings->property("unitsConverter").value<UnitsConverter*>(), settings->unitsConverter());

    QSignalSpy interval(settings, &CoreUserSettings::minimumRefreshIntervalChanged);
    QSignalSpy firmware(settings, &CoreUserSettings::checkFirmaweUpdateChanged);
    QSignalSpy path(settings, &CoreUserSettings::lastJsonConfigPathChanged);
    // The first pass changes every value, the second sets the same ones again and must stay
    // silent, so each spy ends at 1.
    for (int i = 0; i < 2; ++i)
    {
        settings->setMinimumRefreshInterval(250);
        settings->setCheckFirmaweUpdate(!true);
        settings->setLastJsonConfigPath("/cfg.json");
    }
    EXPECT_EQ(settings->minimumRefreshInterval(), 250u);
    EXPECT_EQ(interval.count(), 1);
    EXPECT_EQ(firmware.count(), 1);
    EXPECT_EQ(path.count(), 1);
}
