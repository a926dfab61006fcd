/*
 * Tests how Logging removes log files, either regardless of age or by an age limit that is chosen
 * through its label. The fixture empties and recreates the folder named by Logging::logsFolder()
 * before each test and deletes it afterwards, including whatever else it held. Tests create files
 * there, run the clean-up directly or through the auto-clear setting, and compare the names that
 * are left or count messages and signals.
 */
#include "LogCapture.h"

#include <Core/Logging.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// A failed ASSERT leaves this helper only, not the calling test, which continues with the failure
// recorded.
void createFile(const QString& name)
{
    QFile file(QDir(Logging::logsFolder()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("log\n");
}

// Directories are left out, and sorting makes the comparison independent of the order in which the
// file system lists entries.
QStringList remaining()
{
    QStringList names = QDir(Logging::logsFolder()).entryList(QDir::Files);
    names.sort();
    return names;
}

class LogCleanup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(Logging::logsFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Logging::logsFolder()));
    }
    void TearDown() override { QDir(Logging::logsFolder()).removeRecursively(); }

    // Birth time is invalid where the file system does not record it. The probe file is removed
    // again so that it does not show up in the names compared later.
    static bool birthTimesKnown()
    {
        createFile("probe.txt");
        const bool known = QFileInfo(QDir(Logging::logsFolder()).filePath("probe.txt")).birthTime().isValid();
        QFile::remove(QDir(Logging::logsFolder()).filePath("probe.txt"));
        return known;
    }

    Logging logging;
};
} // namespace

TEST_F(LogCleanup, ClearAllRemovesFilesWithADotOnly)
{
    createFile("a.log");
    createFile("b.txt");
    createFile("nodot");
    ASSERT_TRUE(QDir(Logging::logsFolder()).mkdir("sub.dir"));
    // The files are brand new, so passing true has to bypass the age limit. The directory stays
    // although its name has a dot.
    logging.clearLogs(true);
    EXPECT_EQ(remaining(), QStringList{"nodot"});
    EXPECT_TRUE(QFileInfo(QDir(Logging::logsFolder()).filePath("sub.dir")).isDir());
}

TEST_F(LogCleanup, OnlyFilesOlderThanTheLimitAreRemoved)
{
    if (!birthTimesKnown())
        GTEST_SKIP() << "the file system does not report creation times";
    // An option pairs a label with a number of seconds, 604800 for the week; the limit is then
    // picked by label.
    logging.setClearOptions({{"1 second", 1}, {"1 week", 7 * 24 * 3600}});
    logging.setClearLimit("1 second");
    createFile("old.log");
    createFile("old_nodot");
    // Must exceed the limit of one second, so that the earlier files are too old while new.log is
    // not.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    createFile("new.log");
    logging.clearLogs(false);
    EXPECT_EQ(remaining(), (QStringList{"new.log", "old_nodot"}));

    logging.setClearLimit("1 week");
    logging.clearLogs(false);
    EXPECT_EQ(remaining(), (QStringList{"new.log", "old_nodot"}));
}

TEST_F(LogCleanup, UnknownLimitIsLoggedAndRemovesNothing)
{
    createFile("a.log");
    // A known label with zero seconds is treated like an unknown label. Taken literally, zero
    // would make existing files too old and delete them.
    for (const auto& options : {QVector<Logging::ClearOption>{{"zero", 0}}, QVector<Logging::ClearOption>{}})
    {
        logging.setClearOptions(options);
        logging.setClearLimit("zero");
        LogCapture log;
        logging.clearLogs(false);
        EXPECT_TRUE(log.contains(QtCriticalMsg, "Invalid time range for clearing the logs:"));
        EXPECT_TRUE(log.contains(QtCriticalMsg, "zero"));
        EXPECT_EQ(remaining(), QStringList{"a.log"});
    }
}

TEST_F(LogCleanup, AutoClearRunsTheCleanUpOnEveryWriteOfTrue)
{
    // An unknown limit makes a clean-up log one critical message, which serves here as a counter
    // of runs. The second write of true changes nothing and emits no signal, yet it cleans again;
    // writing false does not.
    logging.setClearLimit("unknown");
    QSignalSpy changed(&logging, &Logging::autoClearLogsChanged);
    LogCapture log;
    logging.setAutoClearLogs(true);
    logging.setAutoClearLogs(true);
    logging.setAutoClearLogs(false);
    EXPECT_EQ(log.messages(QtCriticalMsg).size(), 2);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LogCleanup, DefaultsSelectOneWeekAndCleanOnce)
{
    // Moves away from the default first, so that loadDefaults has a change to signal.
    logging.setClearLimit("1 day");
    QSignalSpy limit(&logging, &Logging::clearLimitChanged);
    QSignalSpy autoClear(&logging, &Logging::autoClearLogsChanged);
    LogCapture log;
    logging.loadDefaults();
    EXPECT_EQ(logging.clearLimit(), QStringLiteral("1 week"));
    EXPECT_TRUE(logging.autoClearLogs());
    EXPECT_EQ(limit.count(), 1);
    EXPECT_EQ(autoClear.count(), 1);
    EXPECT_TRUE(logging.clearOptions().contains("1 week"));
    // Switching auto-clear on starts a clean-up, and silence here means that the limit label was
    // found among the options at that moment.
    EXPECT_EQ(log.messages(QtCriticalMsg).size(), 0);
}
