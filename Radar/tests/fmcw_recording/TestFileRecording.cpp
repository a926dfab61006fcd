// The file recording: the binary file a recording writes, the settings file
// beside it, what the writer thread does with its queue, and the errors.

#include "FakeRadarConfiguration.h"
#include "RecordingTestSupport.h"
#include <Radar/FMCW/StandardMode/RadarBatchWriter.h>
#include <Radar/FMCW/StandardMode/RadarBinFile.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>

#include "../QtPrinting.h"

#include <ScratchFileSystem.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

using namespace recording_test;

namespace
{
constexpr uint32_t kChirps = 3;
constexpr uint32_t kSamples = 5;
constexpr uint8_t kMatrices = 2; // Tx 1 with Rx 1 and 3
constexpr uint64_t kSamplesPerFrame = kMatrices * kChirps * kSamples;
constexpr qint64 kFrameBytes = 4 + 4 * kSamplesPerFrame;

class FileRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerRadarRecordingBatchType();
        RadarDeviceConfiguration* cfg = m_configuration.deviceConfiguration();
        m_configuration.setGeometry({1}, {1, 3}, kChirps, kSamples);
        cfg->deviceInfo()->setNumTxAntennas(1);
        cfg->deviceInfo()->setNumRxAntennas(3);
        cfg->metrics()->setSampleRateHz(1000000);
        cfg->parameters()->setLowerFrequencyHz(58000000000ull);
        cfg->parameters()->setUpperFrequencyHz(63000000000ull);
        cfg->parameters()->setChirpTime(0.000064f);
        cfg->parameters()->setChirpRepetitionTimeS(0.0001f);
        cfg->parameters()->setFrameRepetitionTimeS(0.1f);
        // A count left from an earlier conversion must not reach this recording's file.
        m_configuration.userSettings()->recording()->setParsedData(77);
    }

    QString base() const { return QDir(m_folder.isEmpty() ? m_dir.path() : m_folder).filePath("ZR4310_rec"); }

    std::unique_ptr<RadarFileRecording> makeRecording(const QString& dataPath)
    {
        return std::make_unique<RadarFileRecording>(&m_configuration, nullptr, dataPath, base() + ".json");
    }

    static ptrToBuffer batch(std::vector<std::pair<int, SharedFrame>> frames)
    {
        return std::make_shared<std::vector<std::pair<int, SharedFrame>>>(std::move(frames));
    }

    // The b-th batch of 32 frames, numbered on from the batches before it.
    static ptrToBuffer numberedBatch(int b)
    {
        std::vector<std::pair<int, SharedFrame>> frames;
        for (int i = 0; i < 32; ++i)
            frames.emplace_back(b * 32 + i, makeFrame(b * 32 + i, kMatrices, kChirps, kSamples));
        return batch(std::move(frames));
    }

    QJsonObject settingsRecording() const
    {
        return QJsonDocument::fromJson(readAll(base() + ".json")).object().value("recording").toObject();
    }

    // The frames of the data file; their samples must be those makeFrame gave.
    std::vector<int> recordedFrameNumbers(bool checkSamples = true) const
    {
        RadarBinFile reader;
        EXPECT_TRUE(reader.open(base() + ".raw.bin", QIODevice::ReadOnly));
        RadarFileHeader header;
        EXPECT_TRUE(reader.readHeader(header));
        std::vector<int> numbers;
        std::vector<RadarFileFrame> frames(1);
        while (reader.readFrames(1, kSamplesPerFrame, frames))
        {
            numbers.push_back(frames[0].frameNumber);
            if (!checkSamples)
                continue;
            size_t i = 0;
            for (unsigned m = 0; m < kMatrices; ++m)
                for (unsigned c = 0; c < kChirps; ++c)
                    for (unsigned s = 0; s < kSamples; ++s)
                        EXPECT_EQ(frames[0].samples[i++], sampleValue(frames[0].frameNumber, m, c, s))
                            << frames[0].frameNumber << " " << m << " " << c << " " << s;
        }
        return numbers;
    }

    QTemporaryDir m_dir;
    QString m_folder; // where the recording goes, when not in m_dir
    FakeRadarConfiguration m_configuration;
};

std::vector<int> range(int from, int to)
{
    std::vector<int> numbers;
    for (int i = from; i < to; ++i)
        numbers.push_back(i);
    return numbers;
}
} // namespace

TEST_F(FileRecording, RecordsTheFramesOfARecordingAndItsSettings)
{
    RadarRecorder recorder(100, 32);
    auto recording = makeRecording(base() + ".raw.bin");
    QObject::connect(&recorder, &RadarRecorder::bufferReady, recording.get(),
                     &RadarFileRecording::collectRadarBuffer);
    QObject::connect(&recorder, &RadarRecorder::finished, recording.get(),
                     &RadarFileRecording::collectingStopped);
    QSignalSpy finished(recording.get(), &RadarFileRecording::finished);
    QSignalSpy errors(recording.get(), &RadarFileRecording::errorDetected);
    recorder.start();
    recording->start();
    EXPECT_EQ(recording->samplesPerFrame(), kSamplesPerFrame);

    // The frames come from the acquisition thread, so batches and the end arrive queued.
    std::thread acquisition(
        [&recorder]
        {
            for (int i = 0; i < 110; ++i)
                recorder.addFrame(makeFrame(i, kMatrices, kChirps, kSamples), i);
        });
    acquisition.join();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_EQ(errors.count(), 0);

    const QByteArray bytes = readAll(base() + ".raw.bin");
    ASSERT_EQ(bytes.size(), 88 + 100 * kFrameBytes);
    EXPECT_EQ(bytes.left(88).toHex(), fromHex("51445242"
                                              "3f800000"
                                              "00000058"
                                              "00000001"
                                              "00000003"
                                              "00000001"
                                              "00000005"
                                              "00000001"
                                              "00000001"
                                              "00000000"
                                              "4c5d40a0"
                                              "4c705370"
                                              "447a0000"
                                              "0000000c"
                                              "00000001"
                                              "00000000"
                                              "00000003"
                                              "00000005"
                                              "0000001e"
                                              "388637bd"
                                              "38d1b717"
                                              "3dcccccd")
                                          .toHex());
    EXPECT_EQ(recordedFrameNumbers(), range(0, 100));
    EXPECT_EQ(recording->writtenFrames(), 100u);
    EXPECT_EQ(m_configuration.savedPaths, QStringList{base() + ".json"});
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 100);
    EXPECT_EQ(settingsRecording().value("parsed_data").toInt(), 0);

    // A second end changes nothing.
    recording->collectingStopped();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_configuration.savedPaths.size(), 1);
}

TEST_F(FileRecording, AStopOnTheGuiThreadKeepsTheBatchesStillOnTheirWay)
{
    // A recording without a frame limit, stopped by the user. A batch emitted
    // by the acquisition thread is still in the GUI thread's event queue when
    // the stop arrives; it must reach the file all the same.
    RadarRecorder recorder(0, 32);
    auto recording = makeRecording(base() + ".raw.bin");
    QObject::connect(&recorder, &RadarRecorder::bufferReady, recording.get(),
                     &RadarFileRecording::collectRadarBuffer);
    QObject::connect(&recorder, &RadarRecorder::finished, recording.get(),
                     &RadarFileRecording::collectingStopped);
    QSignalSpy finished(recording.get(), &RadarFileRecording::finished);
    recorder.start();
    recording->start();
    std::thread acquisition(
        [&recorder]
        {
            for (int i = 0; i < 50; ++i)
                recorder.addFrame(makeFrame(i, kMatrices, kChirps, kSamples), i);
        });
    acquisition.join();
    recorder.stop(); // finished reaches collectingStopped directly, before the queued batch
    // The writer thread writes the rest; this thread is not held up meanwhile.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(recordedFrameNumbers(), range(0, 50));
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 50);
}

TEST_F(FileRecording, StopDrainsEveryQueuedBatch)
{
    auto recording = makeRecording(base() + ".raw.bin");
    recording->start();
    // Far more than the writer thread can have written when the stop comes.
    int number = 0;
    for (int b = 0; b < 60; ++b)
    {
        std::vector<std::pair<int, SharedFrame>> frames;
        for (int i = 0; i < 32; ++i, ++number)
            frames.emplace_back(number, makeFrame(number, kMatrices, kChirps, kSamples));
        recording->collectRadarBuffer(batch(std::move(frames)));
    }
    recording->collectRadarBuffer(nullptr); // ignored
    recording->stop();
    EXPECT_EQ(recording->writtenFrames(), 60u * 32u);
    recording.reset(); // closes the file
    EXPECT_EQ(readAll(base() + ".raw.bin").size(), 88 + 60 * 32 * kFrameBytes);
    EXPECT_EQ(recordedFrameNumbers(false), range(0, 60 * 32));
}

TEST_F(FileRecording, AFileThatCannotBeCreatedIsReportedAndCountsNothing)
{
    auto recording = makeRecording(m_dir.filePath("missing/folder/rec.raw.bin"));
    QSignalSpy errors(recording.get(), &RadarFileRecording::errorDetected);
    QSignalSpy finished(recording.get(), &RadarFileRecording::finished);
    recording->start();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Cannot write to recording file!");
    EXPECT_EQ(errors[0][1].toString(), m_dir.filePath("missing/folder/rec.raw.bin") + " cannot be created: " +
                                           QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(recording->isWriting());
    recording->collectRadarBuffer(batch({{0, makeFrame(0, kMatrices, kChirps, kSamples)}}));
    recording->collectingStopped();
    EXPECT_EQ(finished.count(), 1); // nothing to wait for without a data file
    EXPECT_EQ(recording->writtenFrames(), 0u);
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 0);
    EXPECT_EQ(errors.count(), 1);

    // A name of no recording format gives no writer at all.
    auto unknown = makeRecording(base() + ".dat");
    QSignalSpy unknownErrors(unknown.get(), &RadarFileRecording::errorDetected);
    unknown->start();
    EXPECT_EQ(unknownErrors.count(), 1);
    EXPECT_FALSE(QFile::exists(base() + ".dat"));
}

TEST_F(FileRecording, FramesWithoutTheRecordedAntennaDataAreReported)
{
    struct Case
    {
        const char* name;
        SharedFrame frame;
        bool written;
    };
    const std::vector<Case> cases{
        {"no frame", nullptr, false},
        {"one matrix of two", makeFrame(1, 1, kChirps, kSamples), false},
        {"fewer chirps", makeFrame(1, kMatrices, kChirps - 1, kSamples), false},
        {"fewer samples", makeFrame(1, kMatrices, kChirps, kSamples - 1), false},
        {"more of everything", makeFrame(1, kMatrices + 1, kChirps + 1, kSamples + 2), true},
    };
    for (const Case& c : cases)
    {
        auto recording = makeRecording(base() + ".raw.bin");
        QSignalSpy errors(recording.get(), &RadarFileRecording::errorDetected);
        recording->start();
        // The frame that fails drops the rest of its batch; the next batch is written.
        recording->collectRadarBuffer(batch({{0, makeFrame(0, kMatrices, kChirps, kSamples)},
                                             {1, c.frame},
                                             {2, makeFrame(2, kMatrices, kChirps, kSamples)}}));
        recording->collectRadarBuffer(batch({{3, makeFrame(3, kMatrices, kChirps, kSamples)}}));
        QSignalSpy finished(recording.get(), &RadarFileRecording::finished);
        recording->collectingStopped();
        ASSERT_TRUE(finished.count() == 1 || finished.wait(10000)) << c.name;
        QCoreApplication::processEvents(); // errors of the writer thread arrive queued
        EXPECT_EQ(recordedFrameNumbers(),
                  c.written ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0, 3}))
            << c.name;
        EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), c.written ? 4 : 2) << c.name;
        // The frame that failed, then at the end the count of what was lost
        // with it (the failed frame and the rest of its batch).
        ASSERT_EQ(errors.count(), c.written ? 0 : 2) << c.name;
        if (!c.written)
        {
            EXPECT_EQ(errors[0][0].toString(), "Cannot write data to recording file!");
            EXPECT_EQ(errors[0][1].toString(), "Data status: Antenna data is empty");
            EXPECT_EQ(errors[1][0].toString(), "Cannot write data to recording file!");
            EXPECT_EQ(errors[1][1].toString(), "2 of 4 frames could not be written");
        }
    }
}

TEST_F(FileRecording, DestroyedWhileRecordingLeavesAWholeFile)
{
    auto recording = makeRecording(base() + ".raw.bin");
    recording->start();
    for (int b = 0; b < 5; ++b)
    {
        std::vector<std::pair<int, SharedFrame>> frames;
        for (int i = 0; i < 32; ++i)
            frames.emplace_back(b * 32 + i, makeFrame(b * 32 + i, kMatrices, kChirps, kSamples));
        recording->collectRadarBuffer(batch(std::move(frames)));
    }
    recording.reset();
    EXPECT_EQ(recordedFrameNumbers(), range(0, 160));
    // Saved when the recording started, and its count follows the file.
    EXPECT_EQ(m_configuration.savedPaths, QStringList{base() + ".json"});
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 160);
}

namespace
{
// A data file on storage that holds every frame write until released, and
// then fails the writes from a given frame on, as a full disk does.
class GatedBinFile : public RadarBinFile
{
public:
    GatedBinFile(std::shared_ptr<std::atomic<bool>> open, uint64_t failFrom)
        : m_open(std::move(open)), m_failFrom(failFrom)
    {
    }
    bool writeFrame(uint64_t samplesPerFrame, const RadarFileFrame& frame) override
    {
        while (!m_open->load())
            std::this_thread::yield();
        if (static_cast<uint64_t>(frame.frameNumber) >= m_failFrom)
            return false;
        return RadarBinFile::writeFrame(samplesPerFrame, frame);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_open;
    uint64_t m_failFrom;
};

class GatedRecording : public RadarFileRecording
{
public:
    GatedRecording(IRadarConfiguration* configuration, const QString& base,
                   std::shared_ptr<std::atomic<bool>> open, uint64_t failFrom)
        : RadarFileRecording(configuration, nullptr, base + ".raw.bin", base + ".json"),
          m_open(std::move(open)), m_failFrom(failFrom)
    {
    }
    std::shared_ptr<IRadarFileWriter> createWriter(const QString&) override
    {
        return std::make_shared<GatedBinFile>(m_open, m_failFrom);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_open;
    uint64_t m_failFrom;
};
} // namespace

TEST_F(FileRecording, TheEndOnSlowStorageNeitherBlocksThisThreadNorLosesFramesSilently)
{
    struct Case
    {
        const char* name;
        uint64_t failFrom; // frames from this number on cannot be written
        int written;
        QString lost;
    };
    const Case cases[] = {
        {"slow", 1000, 64, QString()},
        {"slow and then full", 40, 40, QStringLiteral("24 of 64 frames could not be written")},
    };
    for (const Case& c : cases)
    {
        auto open = std::make_shared<std::atomic<bool>>(false);
        GatedRecording recording(&m_configuration, base(), open, c.failFrom);
        QSignalSpy finished(&recording, &RadarFileRecording::finished);
        QSignalSpy errors(&recording, &RadarFileRecording::errorDetected);
        recording.start();
        // The settings file is there from the start, counting nothing yet.
        EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 0) << c.name;
        for (int b = 0; b < 2; ++b)
            recording.collectRadarBuffer(numberedBatch(b));
        // Returns while the storage still holds every write.
        recording.collectingStopped();
        EXPECT_EQ(finished.count(), 0) << c.name;
        EXPECT_EQ(recording.writtenFrames(), 0u) << c.name;

        open->store(true);
        ASSERT_TRUE(finished.wait(20000)) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(recording.writtenFrames(), static_cast<uint32_t>(c.written)) << c.name;
        EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), c.written) << c.name;
        if (c.lost.isEmpty())
        {
            EXPECT_EQ(errors.count(), 0) << c.name;
            continue;
        }
        ASSERT_FALSE(errors.isEmpty()) << c.name;
        EXPECT_EQ(errors.last()[0].toString(), "Cannot write data to recording file!") << c.name;
        EXPECT_EQ(errors.last()[1].toString(), c.lost) << c.name;
    }
}

namespace
{
// Whole frames in a data file of this fixture's geometry.
qint64 wholeFramesIn(const QString& dataPath)
{
    const qint64 size = QFileInfo(dataPath).size();
    return size < 88 ? 0 : (size - 88) / kFrameBytes;
}

const char* const kKilledRecordingFolder = "SORVAN_KILLED_RECORDING_FOLDER";
} // namespace

// Runs in a process of its own, started by the next test: records batch
// after batch until it is killed.
TEST_F(FileRecording, KilledRecordingHelper)
{
    const QByteArray folder = qgetenv(kKilledRecordingFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by KilledRecordingNeverCountsMoreFramesThanItsFileHolds";
    m_folder = QString::fromLocal8Bit(folder);
    auto recording = makeRecording(base() + ".raw.bin");
    recording->start();
    for (int b = 0; b < 100000; ++b)
    {
        recording->collectRadarBuffer(numberedBatch(b));
        // Keeps the queue short: the kill should find frames on their way.
        ASSERT_TRUE(waitUntil([&] { return recording->writtenFrames() >= static_cast<uint32_t>(b * 32); }));
    }
}

// The settings file counts frames only once they left the process, so a
// kill at any moment leaves no count above the whole frames of the file.
TEST_F(FileRecording, KilledRecordingNeverCountsMoreFramesThanItsFileHolds)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKilledRecordingFolder), m_dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FileRecording.KilledRecordingHelper")});
    ASSERT_TRUE(child.waitForStarted(30000));
    const auto counted = [this] { return settingsRecording().value("recorded_data").toInt(); };
    ASSERT_TRUE(waitUntil([&] { return counted() >= 320 || child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardOutput().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    const int recorded = counted();
    EXPECT_GE(recorded, 320);
    EXPECT_LE(recorded, wholeFramesIn(base() + ".raw.bin"));
}

// A disk that fills up during a recording: the settings file keeps its last
// good count instead of being emptied, the count never exceeds the frames
// on disk, and both failures reach the user with the file and the reason.
TEST_F(FileRecording, AFullDiskKeepsTheSettingsFileAndReportsTheFiles)
{
    ScratchFileSystem fs(256 * 1024);
    SCRATCH_FS_OR_SKIP(fs);
    m_folder = QString::fromStdString(fs.path());
    auto recording = makeRecording(base() + ".raw.bin");
    QSignalSpy finished(recording.get(), &RadarFileRecording::finished);
    QSignalSpy errors(recording.get(), &RadarFileRecording::errorDetected);
    recording->start();
    recording->collectRadarBuffer(numberedBatch(0));
    ASSERT_TRUE(waitUntil([&] { return settingsRecording().value("recorded_data").toInt() == 32; }));
    const QByteArray settingsBefore = readAll(base() + ".json");

    ASSERT_TRUE(fs.fill());
    for (int b = 1; b < 8; ++b)
        recording->collectRadarBuffer(numberedBatch(b));
    recording->collectingStopped();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
    QCoreApplication::processEvents();

    EXPECT_EQ(readAll(base() + ".json"), settingsBefore);
    EXPECT_LE(settingsRecording().value("recorded_data").toInt(), wholeFramesIn(base() + ".raw.bin"));
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStringList seen;
    for (const QList<QVariant>& error : errors)
        seen << error[0].toString() + " | " + error[1].toString();
    const QString all = seen.join('\n');
    EXPECT_TRUE(all.contains("Cannot write to recording file! | " + base() + ".json: " + noSpace))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Cannot write data to recording file! | ")) << all.toStdString();
    EXPECT_TRUE(all.contains(base() + ".raw.bin: " + noSpace)) << all.toStdString();
}

// A disk that fills in the middle of a batch: the frames that reached the
// file whole are counted, in the settings file and in the message about the
// rest, although the flush of their batch failed; the cut frame is removed.
TEST_F(FileRecording, AFillingDiskCountsTheWholeFramesInTheFile)
{
    ScratchFileSystem fs(256 * 1024);
    SCRATCH_FS_OR_SKIP(fs);
    const QString data = QString::fromStdString(fs.path()) + "/ZR4310_rec.raw.bin";
    RadarFileRecording recording(&m_configuration, nullptr, data, base() + ".json");
    QSignalSpy finished(&recording, &RadarFileRecording::finished);
    QSignalSpy errors(&recording, &RadarFileRecording::errorDetected);
    recording.start();
    recording.collectRadarBuffer(numberedBatch(0));
    ASSERT_TRUE(waitUntil([&] { return settingsRecording().value("recorded_data").toInt() == 32; }));
    // Room for a part of the next batches only.
    ASSERT_TRUE(fs.fill(4096));
    for (int b = 1; b < 3; ++b)
        recording.collectRadarBuffer(numberedBatch(b));
    std::vector<std::pair<int, SharedFrame>> last;
    for (int i = 96; i < 100; ++i)
        last.emplace_back(i, makeFrame(i, kMatrices, kChirps, kSamples));
    recording.collectRadarBuffer(batch(std::move(last)));
    recording.collectingStopped();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
    QCoreApplication::processEvents();

    const qint64 whole = wholeFramesIn(data);
    ASSERT_GT(whole, 32);
    ASSERT_LT(whole, 100);
    // The disk filled in the middle of a frame; that part is cut off again.
    EXPECT_EQ(QFileInfo(data).size(), 88 + whole * kFrameBytes);
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), whole);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last()[0].toString(), "Cannot write data to recording file!");
    EXPECT_EQ(errors.last()[1].toString().toStdString(),
              QStringLiteral("%1 of 100 frames could not be written to %2: %3")
                  .arg(100 - whole)
                  .arg(data, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                  .toStdString());
}

// A settings file that could not be saved at the start (the configuration
// manager reported that) gets no second report from the frame counts of the
// batches or of the end; the frames are recorded all the same.
TEST_F(FileRecording, ASettingsFileThatCannotBeSavedIsReportedOnlyByItsSave)
{
    const QString settings = base() + "-missing/ZR4310_rec.json";
    RadarFileRecording recording(&m_configuration, nullptr, base() + ".raw.bin", settings);
    QSignalSpy finished(&recording, &RadarFileRecording::finished);
    QSignalSpy errors(&recording, &RadarFileRecording::errorDetected);
    recording.start();
    ASSERT_TRUE(recording.isWriting());
    EXPECT_EQ(m_configuration.savedPaths, QStringList{settings});
    for (int b = 0; b < 2; ++b)
        recording.collectRadarBuffer(numberedBatch(b));
    recording.collectingStopped();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000));
    QCoreApplication::processEvents();

    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).value(1).toString().toStdString();
    EXPECT_EQ(wholeFramesIn(base() + ".raw.bin"), 64);
    EXPECT_FALSE(QFileInfo::exists(settings));
}

TEST_F(FileRecording, TheSettingsFileCountsEachBatchAsItIsWritten)
{
    // A recording cut short (a crash, a kill) still describes what its data file holds.
    auto recording = makeRecording(base() + ".raw.bin");
    recording->start();
    ASSERT_TRUE(recording->isWriting());
    EXPECT_EQ(settingsRecording().value("recorded_data").toInt(), 0);
    for (int b = 0; b < 2; ++b)
    {
        std::vector<std::pair<int, SharedFrame>> frames;
        for (int f = 0; f < 32; ++f)
            frames.emplace_back(b * 32 + f, makeFrame(b * 32 + f, kMatrices, kChirps, kSamples));
        recording->collectRadarBuffer(batch(std::move(frames)));
        const int expected = (b + 1) * 32;
        EXPECT_TRUE(waitUntil([&] { return settingsRecording().value("recorded_data").toInt() == expected; }))
            << "after batch " << b;
    }
    recording->collectingStopped();
}

TEST(RadarBatchWriter, AnIdleWriterThreadWaitsForItsNextBatch)
{
    // The writer thread calls writeTask back to back: with nothing queued a
    // call must wait for the next batch rather than return at once.
    QTemporaryDir dir;
    RadarBatchWriter writer(kMatrices, kChirps, kSamples);
    auto file = std::make_shared<RadarBinFile>();
    ASSERT_TRUE(file->open(dir.filePath("rec.raw.bin"), QIODevice::WriteOnly));
    writer.setWriter(file);
    std::atomic<int> calls{0};
    std::thread thread(
        [&]
        {
            while (writer.writtenFrames() == 0 && calls < 100000)
            {
                ++calls;
                writer.writeTask();
            }
        });
    QTest::qWait(30);
    writer.push(std::make_shared<std::vector<std::pair<int, SharedFrame>>>(
        std::vector<std::pair<int, SharedFrame>>{{0, makeFrame(0, kMatrices, kChirps, kSamples)}}));
    thread.join();
    EXPECT_EQ(writer.writtenFrames(), 1u);
    // Each wait lasts until a batch or a bound of 100 ms; a spinning writer
    // makes thousands of calls before the batch comes.
    EXPECT_LT(calls, 50);
}
