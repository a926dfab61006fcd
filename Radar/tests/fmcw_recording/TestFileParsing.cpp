// The conversion of a binary recording into the text format: chunks and
// progress, the settings file's "parsed_data", stopping, and failures.

#include "FakeRadarConfiguration.h"
#include "RecordingTestSupport.h"
#include <Radar/FMCW/StandardMode/RadarBinFile.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarTxtFile.h>

#include "../QtPrinting.h"

#include <ScratchFileSystem.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>

using namespace recording_test;

namespace
{
// A text writer that lets a test hold the conversion at a chunk, or fail it.
class GatedTxtWriter : public RadarTxtFile
{
public:
    // Runs in the conversion's thread. The call is counted before it fails or waits, so chunks
    // tells how many were begun, not how many were written, and a test can see that a chunk is
    // being held.
    bool writeFrames(uint64_t count, uint64_t samplesPerFrame,
                     const std::vector<RadarFileFrame>& frames) override
    {
        const int chunk = ++chunks;
        // Fails without writing anything, so the file keeps exactly the chunks before this one.
        if (chunk == failAt)
            return false;
        if (chunk > openChunks)
        {
            // Held until the test lets it go or the conversion is asked to stop.
            while (!gate.tryAcquire(1, 10) && !QThread::currentThread()->isInterruptionRequested())
            {
            }
        }
        return RadarTxtFile::writeFrames(count, samplesPerFrame, frames);
    }

    // Atomic because the conversion thread raises it while the test thread polls it.
    std::atomic<int> chunks{0};
    // Chunks are counted from 1, so the default 0 never matches and nothing fails.
    int failAt = 0;
    // How many chunks pass before the gate holds one; the default is far above what these
    // recordings need.
    int openChunks = 1 << 30;
    QSemaphore gate;
};

class TestParsing : public RadarFileParsing
{
public:
    using RadarFileParsing::RadarFileParsing;

    // Hands out the test's writer when there is one. The conversion shares its ownership, which
    // matters on destruction: the member gated is gone before the base class destructor runs,
    // while a chunk may still be under way.
    std::shared_ptr<IRadarFileWriter> createWriter(const QString& path) override
    {
        if (!gated)
            return RadarFileParsing::createWriter(path);
        return gated;
    }

    std::shared_ptr<GatedTxtWriter> gated;
};

// One Tx and one Rx antenna, 1 chirp of 256 samples.
RadarFileHeader header256()
{
    // The counts have to agree: 1 antenna x 1 chirp x 256 samples gives 256 samples per frame, or
    // 1024 bytes of sample data.
    RadarFileHeader header = smallHeader();
    header.Num_Rx_Antennas = 1;
    header.Mask_Rx_Antennas = 1;
    header.Chirps_per_Frame = 1;
    header.Samples_per_Chirp = 256;
    header.Samples_per_Frame = 256;
    return header;
}

// Sample 0 equals the frame number and the later ones fall by less than 0.5, so frames never share
// a value: frame 3 runs from 3.0 over 2.75 at sample 128 to about 2.502 at sample 255. All of
// these are exact in single precision.
float value(int frame, int sample)
{
    return static_cast<float>(frame) - static_cast<float>(sample) / 512.0f;
}

class FileParsing : public ::testing::Test
{
protected:
    // The common path of the three files, without extension. It is worked out at each call, so
    // m_folder has to be set before the first file is written.
    QString base() const { return QDir(m_folder.isEmpty() ? m_dir.path() : m_folder).filePath("ZR4310_rec"); }

    // A binary recording of `frames` frames of 256 samples and `extra` bytes more.
    void writeSource(int frames, int extra = 0, const RadarFileHeader& header = header256())
    {
        {
            // The inner scope destroys the writer, so the recording is complete before extra bytes
            // are appended or a conversion opens it.
            RadarBinFile writer;
            ASSERT_TRUE(writer.open(base() + ".raw.bin", QIODevice::WriteOnly));
            ASSERT_TRUE(writer.writeHeader(header));
            RadarFileFrame frame;
            frame.samples.resize(256);
            for (int f = 0; f < frames; ++f)
            {
                frame.frameNumber = f;
                for (int s = 0; s < 256; ++s)
                {
                    const float v = value(f, s);
                    // The samples are handed over as big-endian words: 1.0 becomes the bytes 3f 80
                    // 00 00. The swapped bits are copied with memcpy, as they are no longer a
                    // meaningful float and must not pass through a float operation.
                    uint32_t word = 0;
                    std::memcpy(&word, &v, sizeof word);
                    word = qToBigEndian(word);
                    std::memcpy(&frame.samples[static_cast<size_t>(s)], &word, sizeof word);
                }
                ASSERT_TRUE(writer.writeFrame(256, frame));
            }
        }
        if (extra > 0)
        {
            // Bytes of a frame that was never finished, as a recording cut off in mid-write would
            // have.
            QFile file(base() + ".raw.bin");
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(extra, '\x01'));
        }
    }

    void writeSettings()
    {
        // The old count of 5 differs from the counts the chunk test expects, so a counter that was
        // not updated is noticed. The other two values are there to show that the rest of the file
        // survives.
        writeAll(base() + ".json",
                 "{\n    \"device_config\": {\n        \"frame_repetition_time_s\": 0.1\n    },\n"
                 "    \"recording\": {\n        \"parsed_data\": 5,\n        \"recorded_data\": 20\n"
                 "    }\n}\n");
    }

    std::unique_ptr<TestParsing> makeParsing(const QString& source)
    {
        return std::make_unique<TestParsing>(&m_configuration, nullptr, source, base() + ".raw.txt",
                                             base() + ".json");
    }

    QJsonObject settings() const { return QJsonDocument::fromJson(readAll(base() + ".json")).object(); }

    // The frame numbers of the text file; every sample checked against the source.
    std::vector<int> textFrames() const
    {
        RadarTxtFile reader;
        EXPECT_TRUE(reader.isValid(base() + ".raw.txt"));
        EXPECT_TRUE(reader.open(base() + ".raw.txt", QIODevice::ReadOnly));
        RadarFileHeader header;
        EXPECT_TRUE(reader.readHeader(header));
        EXPECT_EQ(header.Samples_per_Chirp, 256u);
        std::vector<int> numbers;
        std::vector<RadarFileFrame> frames(1);
        while (reader.readFrames(1, 256, frames))
        {
            numbers.push_back(frames[0].frameNumber);
            // Steps of 51 compare six samples of each frame, 0, 51, 102, 153, 204 and 255, and so
            // include both ends. The tolerance allows for the rounding of decimal text.
            for (int s = 0; s < 256; s += 51)
                EXPECT_NEAR(frames[0].samples[static_cast<size_t>(s)], value(frames[0].frameNumber, s), 1e-6);
        }
        return numbers;
    }

    static std::vector<int> progress(const QSignalSpy& spy)
    {
        std::vector<int> values;
        for (const QList<QVariant>& call : spy)
            values.push_back(call[0].toInt());
        return values;
    }

    QTemporaryDir m_dir;
    QString m_folder; // where the recording is, when not in m_dir
    FakeRadarConfiguration m_configuration;
};

// The frame numbers of an unbroken recording, counted from 0: range(3) is 0, 1, 2.
std::vector<int> range(int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(i);
    return numbers;
}
} // namespace

TEST_F(FileParsing, ConvertsInChunksOfEightWithProgress)
{
    struct Case
    {
        int frames;
        int extra; // bytes of a partial frame after the last whole one
        std::vector<int> progress;
    };
    // Progress is the percentage after each chunk, then a closing 0. For 20 frames the chunks end
    // at 8, 16 and 20, which gives 40, 80 and 100. Three frames fit one chunk, and without frames
    // just the 0 remains. The 1027 bytes exceed the 1024 of the samples but are still no whole
    // frame, as a frame stores its number as well.
    const std::vector<Case> cases{
        {20, 0, {40, 80, 100, 0}},
        {3, 600, {100, 0}},
        {0, 0, {0}},
        {0, 1027, {0}},
    };
    for (const Case& c : cases)
    {
        writeSource(c.frames, c.extra);
        writeSettings();
        auto parsing = makeParsing(base() + ".raw.bin");
        // The spies are attached before the start, so that no signal of the conversion's thread is
        // missed.
        QSignalSpy progressSpy(parsing.get(), &RadarFileParsing::convertingToTxt);
        QSignalSpy finished(parsing.get(), &RadarFileParsing::finished);
        QSignalSpy errors(parsing.get(), &RadarFileParsing::errorDetected);
        parsing->start();
        ASSERT_TRUE(finished.wait(10000)) << c.frames;
        // The signals come from another thread and may be delivered after finished, so the count
        // is waited for before the values are compared.
        EXPECT_TRUE(
            waitUntil([&] { return progressSpy.count() == static_cast<int>(c.progress.size()); }, 5000));
        EXPECT_EQ(progress(progressSpy), c.progress) << c.frames;
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(parsing->convertedFrames(), static_cast<uint64_t>(c.frames));
        EXPECT_EQ(textFrames(), range(c.frames));
        // The settings file changes only in its counter.
        const QJsonObject json = settings();
        EXPECT_EQ(json.value("recording").toObject().value("parsed_data").toInt(), c.frames);
        EXPECT_EQ(json.value("recording").toObject().value("recorded_data").toInt(), 20);
        EXPECT_EQ(json.value("device_config").toObject().value("frame_repetition_time_s").toDouble(), 0.1);
        EXPECT_TRUE(waitUntil(
            [&] { return m_configuration.userSettings()->recording()->parsedData() == c.frames; }, 5000));
        EXPECT_EQ(m_configuration.userSettings()->recording()->parsedData(), c.frames);
        // The configuration is shared by all cases. Without this reset the last case, which
        // expects 0 like the one before it, would find its value already there and the wait would
        // prove nothing.
        m_configuration.userSettings()->recording()->setParsedData(-1);

        // Finished comes once per conversion, also with a later stop.
        parsing->stop();
        EXPECT_EQ(finished.count(), 1);
    }
    // A source without frames gives a text file of the header alone.
    EXPECT_TRUE(readAll(base() + ".raw.txt").endsWith("# Frame_Period_sec = 0.100000\r\n\r\n"));
}

// A conversion onto a full disk fails as such, and the settings file keeps
// what it held instead of being emptied by a counter that cannot be stored.
TEST_F(FileParsing, AFullDiskFailsTheConversionAndKeepsTheSettingsFile)
{
    // A small file system of its own, so that it can be filled without touching the real disk;
    // where none can be set up the test is skipped.
    ScratchFileSystem fs(512 * 1024);
    SCRATCH_FS_OR_SKIP(fs);
    m_folder = QString::fromStdString(fs.path());
    writeSource(20);
    writeSettings();
    const QByteArray settingsBefore = readAll(base() + ".json");
    // Filled after the source and settings are in place: the conversion can still read both, but
    // cannot add anything.
    ASSERT_TRUE(fs.fill());
    auto parsing = makeParsing(base() + ".raw.bin");
    QSignalSpy finished(parsing.get(), &RadarFileParsing::finished);
    QSignalSpy errors(parsing.get(), &RadarFileParsing::errorDetected);
    parsing->start();
    ASSERT_TRUE(finished.wait(10000));
    // Delivers errors that were queued from the conversion's thread and have not reached the spy
    // yet.
    QCoreApplication::processEvents();

    EXPECT_EQ(readAll(base() + ".json"), settingsBefore);
    QStringList seen;
    for (const QList<QVariant>& error : errors)
        seen << error[0].toString() + " | " + error[1].toString();
    // No frame reached the text file: it is not left behind.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Two errors in this order: first the text file, then the settings file, whose counter is on
    // the same full disk.
    EXPECT_EQ(seen, (QStringList{"Cannot parse file! | " + base() + ".raw.txt: " + noSpace +
                                     ". The text file was removed.",
                                 "Cannot write to recording file! | " + base() + ".json: " + noSpace}));
    EXPECT_FALSE(QFile::exists(base() + ".raw.txt"));
}

// A disk that fills during the conversion: the text file keeps its whole
// frames, the error names it as cut with the reason, and the settings file
// counts what it holds.
TEST_F(FileParsing, ATextFileCutByAFullDiskIsNamedAsCut)
{
    ScratchFileSystem fs(512 * 1024);
    SCRATCH_FS_OR_SKIP(fs);
    m_folder = QString::fromStdString(fs.path());
    writeSource(20);
    writeSettings();
    // The settings file on a disk with room, so that its count can be read.
    const QString settingsPath = m_dir.filePath("settings.json");
    writeAll(settingsPath, readAll(base() + ".json"));
    // Room for a few chunks of the text file (about 2.5 kB a frame).
    ASSERT_TRUE(fs.fill(40 * 1024));
    // Built by hand, since makeParsing would put the settings file on the full disk beside the
    // recording.
    auto parsing = std::make_unique<TestParsing>(&m_configuration, nullptr, base() + ".raw.bin",
                                                 base() + ".raw.txt", settingsPath);
    QSignalSpy finished(parsing.get(), &RadarFileParsing::finished);
    QSignalSpy errors(parsing.get(), &RadarFileParsing::errorDetected);
    parsing->start();
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    // Destroys the conversion, and its hold on the text file, before the file is read back.
    parsing.reset();

    const int kept = static_cast<int>(textFrames().size());
    // All 20 frames would take about 50 kB, more than the 40 KiB left free, while one chunk of 8
    // needs about 20 kB. So some frames fit, but not all.
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 20);
    // One error here, not two: the settings file is on another disk and its counter can be stored.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Cannot parse file!");
    EXPECT_EQ(errors[0][1].toString().toStdString(),
              QStringLiteral("%1.raw.txt: %2. The text file is incomplete: it holds %3 of 20 frames.")
                  .arg(base(), QString::fromLocal8Bit(std::strerror(ENOSPC)))
                  .arg(kept)
                  .toStdString());
    EXPECT_EQ(QJsonDocument::fromJson(readAll(settingsPath))
                  .object()
                  .value("recording")
                  .toObject()
                  .value("parsed_data")
                  .toInt(),
              kept);
}

TEST_F(FileParsing, StopEndsAfterTheCurrentChunkAndKeepsItsCount)
{
    writeSource(100);
    writeSettings();
    auto parsing = makeParsing(base() + ".raw.bin");
    parsing->gated = std::make_shared<GatedTxtWriter>();
    // Chunks 1 and 2 pass and the third is held, which leaves the conversion at a known point when
    // stop is called.
    parsing->gated->openChunks = 2;
    QSignalSpy progressSpy(parsing.get(), &RadarFileParsing::convertingToTxt);
    QSignalSpy finished(parsing.get(), &RadarFileParsing::finished);
    parsing->start();
    EXPECT_TRUE(waitUntil([&] { return parsing->gated->chunks.load() == 3; }, 10000));
    EXPECT_EQ(parsing->gated->chunks.load(), 3); // the third chunk waits
    // The stop request also releases the held writer, which then writes its chunk. Finished is
    // checked right after the call, without processing events, so stop has to wait for the
    // conversion to end.
    parsing->stop();
    EXPECT_EQ(finished.count(), 1);
    // The chunk under way was finished, no further one begun.
    EXPECT_EQ(parsing->convertedFrames(), 24u);
    EXPECT_EQ(parsing->gated->chunks.load(), 3);
    EXPECT_TRUE(waitUntil([&] { return progressSpy.count() == 4; }, 5000));
    EXPECT_EQ(progressSpy.count(), 4);
    // With 100 frames the percentage equals the frame count: 8, 16 and 24, followed by the closing
    // 0.
    EXPECT_EQ(progress(progressSpy), (std::vector<int>{8, 16, 24, 0}));
    EXPECT_EQ(settings().value("recording").toObject().value("parsed_data").toInt(), 24);
    // The fixture's reference would keep the writer alive, so it is dropped before the text file
    // is read.
    parsing->gated.reset();
    EXPECT_EQ(textFrames(), range(24));
}

TEST_F(FileParsing, AFailingChunkEndsTheConversionAndCountsOnlyWhatWasWritten)
{
    writeSource(30);
    writeSettings();
    auto parsing = makeParsing(base() + ".raw.bin");
    parsing->gated = std::make_shared<GatedTxtWriter>();
    parsing->gated->failAt = 3;
    QSignalSpy progressSpy(parsing.get(), &RadarFileParsing::convertingToTxt);
    QSignalSpy finished(parsing.get(), &RadarFileParsing::finished);
    QSignalSpy errors(parsing.get(), &RadarFileParsing::errorDetected);
    parsing->start();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(waitUntil([&] { return progressSpy.count() == 3; }, 5000));
    EXPECT_EQ(progressSpy.count(), 3);
    // Of 30 frames, 8 are 26.7 percent and 16 are 53.3, both cut to whole numbers. The failed
    // third chunk reports no progress, but the closing 0 still comes.
    EXPECT_EQ(progress(progressSpy), (std::vector<int>{26, 53, 0}));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Cannot parse file!");
    EXPECT_EQ(parsing->gated->chunks.load(), 3) << "no chunk after the failure";
    // Two whole chunks of 8; the failed one adds nothing to the stored count.
    EXPECT_EQ(settings().value("recording").toObject().value("parsed_data").toInt(), 16);
    parsing->gated.reset();
    parsing.reset();
    EXPECT_EQ(textFrames(), range(16));
}

TEST_F(FileParsing, FilesThatCannotBeConvertedAreReported)
{
    RadarFileHeader noAntennas = header256();
    // The mask alone is cleared, while the header's number of Tx antennas still says 1.
    noAntennas.Mask_Tx_Antennas = 0;
    RadarFileHeader huge = header256();
    // 65536 x 65536 is 2 to the power of 32, which wraps to 0 in 32 bits. A size check done in 32
    // bits would take such a frame for an empty one, while the file holds just three small frames.
    huge.Chirps_per_Frame = 65536;
    huge.Samples_per_Chirp = 65536;
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        QString source;
        QString destinationFolder; // empty: the recording's folder
        const char* message;
    };
    const QString bin = base() + ".raw.bin";
    // The first three cases fail when a file is opened, the others once the header is read. The
    // full header is 22 words of 4 bytes, so 50 of its 88 bytes end in the middle of a field.
    const std::vector<Case> cases{
        {"missing source", [] {}, bin, {}, "Cannot parse from source file!"},
        {"source of no recording type",
         [this] { writeSource(3); },
         base() + ".bin",
         {},
         "Cannot parse from source file!"},
        {"destination folder missing", [this] { writeSource(3); }, bin, "missing",
         "Cannot parse to destination file!"},
        {"header cut short",
         [bin] { writeAll(bin, smallHeaderBytes().left(50)); },
         bin,
         {},
         "Cannot parse file!"},
        {"no antennas in the header",
         [this, noAntennas] { writeSource(3, 0, noAntennas); },
         bin,
         {},
         "Cannot parse file!"},
        {"frames larger than the file",
         [this, huge] { writeSource(3, 0, huge); },
         bin,
         {},
         "Cannot parse file!"},
    };
    for (const Case& c : cases)
    {
        // Both files are removed first, so a case cannot run on what the previous one left, and
        // the missing source is really missing.
        QFile::remove(bin);
        QFile::remove(base() + ".raw.txt");
        c.prepare();
        writeSettings();
        const QByteArray settingsBefore = readAll(base() + ".json");
        const QString destination = c.destinationFolder.isEmpty()
                                        ? base() + ".raw.txt"
                                        : m_dir.filePath(c.destinationFolder + "/rec.raw.txt");
        RadarFileParsing parsing(&m_configuration, nullptr, c.source, destination, base() + ".json");
        QSignalSpy errors(&parsing, &RadarFileParsing::errorDetected);
        QSignalSpy finished(&parsing, &RadarFileParsing::finished);
        parsing.start();
        // A failure may report finished from within start(). The count is checked first because
        // wait() looks for a new signal and would then run into its timeout.
        EXPECT_TRUE(finished.count() == 1 || finished.wait(10000)) << c.name;
        EXPECT_TRUE(waitUntil([&] { return errors.count() == 1; }, 5000));
        ASSERT_EQ(errors.count(), 1) << c.name;
        EXPECT_EQ(errors[0][0].toString(), c.message) << c.name;
        // An open failure names its file.
        const QString message = QString::fromLatin1(c.message);
        // Open failures carry the path in the second argument; for the failures found in the
        // header that argument is expected to be empty.
        const QString named = message == "Cannot parse from source file!"      ? c.source
                              : message == "Cannot parse to destination file!" ? destination
                                                                               : QString();
        if (named.isEmpty())
            EXPECT_EQ(errors[0][1].toString(), "") << c.name;
        else
            EXPECT_TRUE(errors[0][1].toString().contains(named)) << c.name;
        EXPECT_EQ(parsing.convertedFrames(), 0u) << c.name;
        // A conversion that never began must not reset the stored count: parsed_data keeps its old
        // value instead of becoming 0.
        EXPECT_EQ(readAll(base() + ".json"), settingsBefore) << c.name;
        parsing.stop();
        EXPECT_EQ(finished.count(), 1) << c.name;
    }
}

// A caller that waits for finished after a stop must not hang because nothing was started. No
// source file is written either, as stop needs none.
TEST_F(FileParsing, StopWithoutAConversionStillReportsFinished)
{
    RadarFileParsing parsing(&m_configuration, nullptr, base() + ".raw.bin", base() + ".raw.txt",
                             base() + ".json");
    QSignalSpy finished(&parsing, &RadarFileParsing::finished);
    parsing.stop();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(parsing.convertedFrames(), 0u);
}

TEST_F(FileParsing, DestroyedWhileConvertingStopsCleanly)
{
    writeSource(200);
    writeSettings();
    {
        auto parsing = makeParsing(base() + ".raw.bin");
        parsing->gated = std::make_shared<GatedTxtWriter>();
        // The first chunk passes and the second is held, so the conversion is certain to be
        // running when the scope ends.
        parsing->gated->openChunks = 1;
        parsing->start();
        EXPECT_TRUE(waitUntil([&] { return parsing->gated->chunks.load() == 2; }, 10000));
        EXPECT_EQ(parsing->gated->chunks.load(), 2);
    }
    // Destruction acts like a stop: the held chunk is completed and counted, which makes 2 x 8 =
    // 16 frames, and no third one begins. The counter and the text file have to agree on that.
    EXPECT_EQ(settings().value("recording").toObject().value("parsed_data").toInt(), 16);
    EXPECT_EQ(textFrames(), range(16));
}
