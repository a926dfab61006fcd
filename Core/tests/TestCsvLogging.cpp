/*
 * Writes rows through CSVFile and CSVFileLogging and compares the exact bytes, the error signals
 * and the logging state that result. The fixture points a LoggingConfiguration at a fresh
 * temporary folder; a test starts a logger with it, hands over buffers by pointer, stops it and
 * reads the file back. A logger subclass fakes the free space or the device, so that failures can
 * be provoked at a chosen step. The remaining tests check the configuration by itself: file names,
 * change signals and the creation of the logging folder.
 */
#include <Core/CSVFile.h>
#include <Core/CSVFileLogging.h>
#include <Core/LoggingConfiguration.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <optional>

namespace
{
// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about the difference also check QFile::exists() or the logger's state.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A logger whose free space can be set and whose device can be replaced.
class TestLogging : public CSVFileLogging
{
public:
    // While unset, the real probe answers. A set value is returned as it is, negative ones
    // included, and may be changed between two calls on a running logger.
    std::optional<qint64> freeBytes;
    bool readOnlyDevice = false;

    // The qualified call bypasses the override below, so this reports the real free space even
    // when freeBytes is set.
    qint64 probedBytes() const { return CSVFileLogging::availableBytes(); }

    QIODevice* openDevice(const QString& path) override
    {
        if (!readOnlyDevice)
            return CSVFileLogging::openDevice(path);
        // Opening succeeds but a write to a read-only buffer fails, which moves the failure from
        // startLogging() to the first collected buffer.
        auto* buffer = new QBuffer();
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }

protected:
    qint64 availableBytes() const override
    {
        return freeBytes ? *freeBytes : CSVFileLogging::availableBytes();
    }
};

// Each test gets its own folder, which QTemporaryDir removes afterwards. With the settings made
// here the log is "frame.csv" in that folder.
class CsvLogging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configuration.setLoggingPath(dir.path());
        // Without this flag the file would be named after the timestamp and "frame" would be
        // ignored.
        configuration.setIsCustomFileName(true);
        configuration.setLoggingFileName("frame");
    }
    // Worked out anew on each call, so it follows later changes to the path or name in the
    // configuration.
    QString file() const { return configuration.fullFilePath(); }

    QTemporaryDir dir;
    LoggingConfiguration configuration{nullptr};
};
} // namespace

TEST(CsvFile, RowsBecomeCommaSeparatedLinesWithCrLf)
{
    struct Case
    {
        const char* label;
        CSVLoggerBuffer rows;
        QByteArray expected;
    };
    // Each row ends with CR LF, the last one too. An empty row and a row with one empty cell both
    // come out as a bare "\r\n", so the output does not tell them apart. Quotes inside a quoted
    // cell are doubled.
    const Case cases[] = {
        {"plain cells", {{"1.000000", "-2.5", "x"}}, "1.000000,-2.5,x\r\n"},
        {"empty row in the middle", {{"a"}, {}, {"b"}}, "a\r\n\r\nb\r\n"},
        {"single empty cell", {{""}}, "\r\n"},
        {"empty cells keep their columns", {{"", "", "z"}}, ",,z\r\n"},
        // Cells that would shift columns or rows are quoted.
        {"cell with a comma", {{"a,b", "c"}}, "\"a,b\",c\r\n"},
        {"cell with quotes", {{"say \"hi\""}}, "\"say \"\"hi\"\"\"\r\n"},
        {"cell with a line break", {{"two\nlines", "n"}}, "\"two\nlines\",n\r\n"},
        {"non-ASCII text",
         {{QStringLiteral("°C")}},
         "\xc2\xb0"
         "C\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        QBuffer rowsOut;
        QBuffer linesOut;
        ASSERT_TRUE(rowsOut.open(QIODevice::WriteOnly));
        ASSERT_TRUE(linesOut.open(QIODevice::WriteOnly));
        // The same rows go through both write functions into separate buffers, since the two must
        // produce identical bytes.
        CSVFile rowsWriter(&rowsOut);
        CSVFile linesWriter(&linesOut);
        EXPECT_TRUE(rowsWriter.writeRows(c.rows));
        EXPECT_TRUE(linesWriter.writeLines(c.rows));
        EXPECT_EQ(rowsOut.data(), c.expected);
        EXPECT_EQ(linesOut.data(), c.expected);
    }
}

TEST(CsvFile, WriteFailureIsReported)
{
    // The device is open, so the false result below comes from the refused write and not from a
    // closed device.
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    CSVFile writer(&readOnly);
    EXPECT_FALSE(writer.writeRows({{"a"}}));
}

TEST_F(CsvLogging, BuffersAreAppendedUntilCollectingStops)
{
    CSVFileLogging logging;
    QSignalSpy finished(&logging, &CSVFileLogging::finishedLogging);
    QSignalSpy errors(&logging, &CSVFileLogging::errorDetected);
    ASSERT_TRUE(logging.startLogging(&configuration));
    EXPECT_EQ(logging.filePath(), QDir(dir.path()).filePath("frame.csv"));

    const CSVLoggerBuffer first{{"1", "2"}, {"3", "4"}};
    const CSVLoggerBuffer second{{"5", "6"}};
    // Buffers are passed by address and must land in the file in call order. The null pointer that
    // follows is accepted and adds neither a row nor an error.
    logging.collectLoggingDataBuffer(&first);
    logging.collectLoggingDataBuffer(&second);
    logging.collectLoggingDataBuffer(nullptr);
    // This ends the log, not stopLogging(): it must emit finishedLogging once and leave the file
    // complete for reading.
    logging.collectingStopped();

    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(logging.isLogging());
    EXPECT_EQ(readFile(file()), QByteArray("1,2\r\n3,4\r\n5,6\r\n"));

    // Buffers after the stop are not written.
    logging.collectLoggingDataBuffer(&first);
    EXPECT_EQ(readFile(file()), QByteArray("1,2\r\n3,4\r\n5,6\r\n"));
}

TEST_F(CsvLogging, EachStartTruncatesTheFileOfTheSameName)
{
    CSVFileLogging logging;
    const CSVLoggerBuffer rows{{"old", "row"}};
    ASSERT_TRUE(logging.startLogging(&configuration));
    logging.collectLoggingDataBuffer(&rows);
    // Starting again without a stop is allowed. The row collected before must be gone, while the
    // logger stays active on the emptied file.
    ASSERT_TRUE(logging.startLogging(&configuration));
    EXPECT_TRUE(logging.isLogging());
    EXPECT_EQ(readFile(file()), QByteArray());
}

TEST_F(CsvLogging, FileThatCannotBeOpenedFailsTheStart)
{
    CSVFileLogging logging;
    QSignalSpy errors(&logging, &CSVFileLogging::errorDetected);
    // The folder does not exist and starting does not create it, so opening the file fails with
    // ENOENT.
    configuration.setLoggingPath(QDir(dir.path()).filePath("missing"));
    EXPECT_FALSE(logging.startLogging(&configuration));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Cannot open file for csv logging!"));
    // The signal's first argument is the general message, the second the path, a colon and the
    // system's reason. strerror() gives text in the local encoding, hence fromLocal8Bit().
    EXPECT_EQ(errors.at(0).at(1).toString(),
              configuration.fullFilePath() + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(logging.isLogging());
    // The attempted path stays readable after the failed start.
    EXPECT_EQ(logging.filePath(), configuration.fullFilePath());
}

TEST_F(CsvLogging, ShortSpaceStopsAStartAndDropsBuffers)
{
    TestLogging logging;
    QSignalSpy errors(&logging, &CSVFileLogging::errorDetected);
    // One byte below the minimum refuses the start, and before a file is created; exactly the
    // minimum, set further down, is enough.
    logging.freeBytes = CSVFileLogging::minimumFreeBytes - 1;
    EXPECT_FALSE(logging.startLogging(&configuration));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Not enough space to store data for logging!"));
    EXPECT_FALSE(QFile::exists(file()));

    logging.freeBytes = CSVFileLogging::minimumFreeBytes;
    ASSERT_TRUE(logging.startLogging(&configuration));
    // Space is checked again for a collected buffer. Too little drops that buffer and reports a
    // second error, but the log stays open, so a later buffer can still be written.
    logging.freeBytes = 0;
    const CSVLoggerBuffer rows{{"dropped"}};
    logging.collectLoggingDataBuffer(&rows);
    EXPECT_EQ(errors.count(), 2);
    EXPECT_TRUE(logging.isLogging());
    logging.freeBytes = -1; // unknown space passes
    const CSVLoggerBuffer kept{{"kept"}};
    logging.collectLoggingDataBuffer(&kept);
    logging.stopLogging();
    EXPECT_EQ(errors.count(), 2);
    // Only the row collected after the space check passed again is in the file; the dropped one is
    // not made up for.
    EXPECT_EQ(readFile(file()), QByteArray("kept\r\n"));
}

// The free space is that of the folder that will hold the file, which is
// known before the file exists.
TEST_F(CsvLogging, FreeSpaceIsProbedOnTheTargetFolder)
{
    TestLogging logging;
    configuration.setLoggingFileName("not-yet-there");
    logging.freeBytes = CSVFileLogging::minimumFreeBytes; // pass the start check
    ASSERT_TRUE(logging.startLogging(&configuration));
    logging.stopLogging();
    // With the file gone, a probe of the file's own path would have nothing to look at. A result
    // of zero or more shows that the folder was asked, as negative stands for unknown.
    QFile::remove(file());
    EXPECT_GE(logging.probedBytes(), 0);
}

// Unlike a shortage of space found before writing, a write that fails ends the log.
TEST_F(CsvLogging, WriteFailureClosesTheLog)
{
    TestLogging logging;
    logging.readOnlyDevice = true;
    QSignalSpy errors(&logging, &CSVFileLogging::errorDetected);
    ASSERT_TRUE(logging.startLogging(&configuration));
    const CSVLoggerBuffer rows{{"a"}};
    logging.collectLoggingDataBuffer(&rows);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Cannot write data to csv file!"));
    EXPECT_FALSE(logging.isLogging());
}

// Rows that do not reach a full disk: the error names the file and the reason.
TEST_F(CsvLogging, AFullDiskIsReportedWithTheFileAndTheReason)
{
    ScratchFileSystem fs;
    SCRATCH_FS_OR_SKIP(fs);
    configuration.setLoggingPath(QString::fromStdString(fs.path()));
    TestLogging logging;
    // 2^40 bytes is far more than the scratch file system has, so the shortage shows up in the
    // write itself.
    logging.freeBytes = qint64{1} << 40; // past the space probe, to the writes
    QSignalSpy errors(&logging, &CSVFileLogging::errorDetected);
    ASSERT_TRUE(logging.startLogging(&configuration));
    // Filled only after the start, so that the log file could still be created.
    ASSERT_TRUE(fs.fill());
    const CSVLoggerBuffer rows{{"a", "b"}};
    logging.collectLoggingDataBuffer(&rows);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Cannot write data to csv file!"));
    EXPECT_EQ(errors.at(0).at(1).toString(), file() + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_FALSE(logging.isLogging());
}

// No stop is called; the inner scope ends first, so the destructor alone has to get the row into
// the file before it is read.
TEST_F(CsvLogging, DestroyingAnOpenLoggerKeepsWhatWasWritten)
{
    {
        CSVFileLogging logging;
        ASSERT_TRUE(logging.startLogging(&configuration));
        const CSVLoggerBuffer rows{{"x", "y"}};
        logging.collectLoggingDataBuffer(&rows);
    }
    EXPECT_EQ(readFile(file()), QByteArray("x,y\r\n"));
}

TEST(LoggingConfiguration, FileNameComesFromTheCustomOrTheTimestampName)
{
    LoggingConfiguration configuration(nullptr);
    configuration.setLoggingPath("/data/logs");
    // No timestamp yet: the folder's own path plus ".csv".
    EXPECT_EQ(configuration.fullFilePath(), QStringLiteral("/data/logs.csv"));

    QSignalSpy timestampChanged(&configuration, &LoggingConfiguration::loggingFileNameTimestampChanged);
    configuration.collectTimestamp();
    EXPECT_EQ(timestampChanged.count(), 1);
    // The anchors allow nothing but the prefix, eight digits, a hyphen and six digits.
    EXPECT_TRUE(QRegularExpression("^target_log_\\d{8}-\\d{6}$")
                    .match(configuration.loggingFileNameTimestamp())
                    .hasMatch());
    EXPECT_EQ(configuration.fullFilePath(),
              QStringLiteral("/data/logs/%1.csv").arg(configuration.loggingFileNameTimestamp()));

    // The timestamp collected above is still set; the flag makes the custom name win over it.
    configuration.setLoggingFileName("mine");
    configuration.setIsCustomFileName(true);
    EXPECT_EQ(configuration.fullFilePath(), QStringLiteral("/data/logs/mine.csv"));
}

TEST(LoggingConfiguration, SettersSignalOnlyChanges)
{
    LoggingConfiguration configuration(nullptr);
    QSignalSpy path(&configuration, &LoggingConfiguration::loggingPathChanged);
    QSignalSpy name(&configuration, &LoggingConfiguration::loggingFileNameChanged);
    QSignalSpy logs(&configuration, &LoggingConfiguration::numberOfLogsChanged);
    QSignalSpy custom(&configuration, &LoggingConfiguration::isCustomFileNameChanged);
    // The second pass sets the values that are already there, so each spy must stay at the one
    // signal of the first pass.
    for (int i = 0; i < 2; ++i)
    {
        configuration.setLoggingPath("/x");
        configuration.setLoggingFileName("n");
        configuration.setNumberOfLogs(3);
        configuration.setIsCustomFileName(true);
    }
    EXPECT_EQ(path.count(), 1);
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(logs.count(), 1);
    EXPECT_EQ(custom.count(), 1);
}

TEST(LoggingConfiguration, LoggingPathIsFilledAndCreatedOneLevelDeep)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Qt finds the desktop folder from HOME and from the user-dirs.dirs file under
    // XDG_CONFIG_HOME. Both point into the temporary home, so the real user's settings and folders
    // stay out of the test.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());

    LoggingConfiguration configuration(nullptr);
    // Emptied before the spy is attached, so the one signal counted comes from the check filling
    // in the default path.
    configuration.setLoggingPath(QString());
    QSignalSpy pathChanged(&configuration, &LoggingConfiguration::loggingPathChanged);
    EXPECT_TRUE(configuration.checkIfLoggingPathIsValid());
    EXPECT_EQ(pathChanged.count(), 1);
    EXPECT_EQ(configuration.loggingPath(), QDir(home.path()).filePath("Desktop"));
    EXPECT_TRUE(QFileInfo(configuration.loggingPath()).isDir());
    // The path is valid by now, so the second check changes nothing and sends no further signal.
    EXPECT_TRUE(configuration.checkIfLoggingPathIsValid());
    EXPECT_EQ(pathChanged.count(), 1);

    // Neither "one" nor "one/two" exists. Two missing levels are refused; "one" alone is created,
    // its parent being there.
    configuration.setLoggingPath(QDir(home.path()).filePath("one/two"));
    EXPECT_FALSE(configuration.checkIfLoggingPathIsValid());
    configuration.setLoggingPath(QDir(home.path()).filePath("one"));
    EXPECT_TRUE(configuration.checkIfLoggingPathIsValid());

    qputenv("HOME", oldHome);
    // The environment belongs to the whole process, so later tests would see the changes. A null
    // value means the variable was not set, which differs from set but empty, so it is removed
    // again.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(CsvLogging, ExistenceAndOverwriteChecksLeaveFilesAlone)
{
    // The result is true while there is no file and false once there is one, as the second call
    // below shows.
    EXPECT_TRUE(configuration.checkIfFileExist());
    EXPECT_TRUE(configuration.checkIfFileCanBeOverwritten());
    // The overwrite check must not leave a file behind when it tries a path where none exists.
    EXPECT_FALSE(QFile::exists(file()));

    CSVFileLogging logging;
    ASSERT_TRUE(logging.startLogging(&configuration));
    const CSVLoggerBuffer rows{{"content"}};
    logging.collectLoggingDataBuffer(&rows);
    logging.stopLogging();

    EXPECT_FALSE(configuration.checkIfFileExist());
    EXPECT_TRUE(configuration.checkIfFileCanBeOverwritten());
    EXPECT_EQ(readFile(file()), QByteArray("content\r\n"));

    // With its folder missing the file could not be written, so the overwrite check fails here
    // although no file is in the way.
    configuration.setLoggingPath(QDir(dir.path()).filePath("missing"));
    EXPECT_FALSE(configuration.checkIfFileCanBeOverwritten());
}
