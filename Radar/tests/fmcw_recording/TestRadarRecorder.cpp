// The recorder's batches and countdown, and the presence-sensing log.

#include "RecordingTestSupport.h"
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>

#include "../QtPrinting.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ScratchFileSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <mutex>
#include <thread>

using namespace recording_test;

namespace
{
// What the recorder emitted, in order: batch sizes and frame numbers, and
// where finished came.
struct Emissions
{
    // Both connections have no receiver object, so each lambda runs directly in the thread that
    // emits, inside addFrame or stop. They capture this, so the object must stay at its address,
    // and the recorder must have ended before it goes: destroying an active recorder emits once
    // more.
    explicit Emissions(RadarRecorder& recorder)
    {
        QObject::connect(&recorder, &RadarRecorder::bufferReady,
                         [this](const ptrToBuffer& batch)
                         {
                             // The slot may run in the acquisition thread or in the thread that
                             // calls stop, so the shared vectors are changed under the lock.
                             std::lock_guard<std::mutex> lock(mutex);
                             sizes.push_back(batch ? static_cast<int>(batch->size()) : -1);
                             for (const auto& pair : *batch)
                             {
                                 numbers.push_back(pair.first);
                                 frames.push_back(pair.second);
                             }
                             // Once set this stays set, so a single batch that comes too late
                             // shows at the end of the test.
                             if (finished > 0)
                                 batchAfterFinished = true;
                         });
        QObject::connect(&recorder, &RadarRecorder::finished,
                         [this]
                         {
                             std::lock_guard<std::mutex> lock(mutex);
                             ++finished;
                         });
    }
    std::mutex mutex;
    std::vector<int> sizes;
    std::vector<int> numbers;
    // Holding the shared pointers lets a test compare addresses and so tell sharing from copying.
    std::vector<SharedFrame> frames;
    int finished = 0;
    bool batchAfterFinished = false;
};

// The numbers 0 to count - 1, so range(3) is {0, 1, 2}. Comparing emitted numbers with it catches
// gaps, duplicates and wrong order at once.
std::vector<int> range(int count)
{
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[static_cast<size_t>(i)] = i;
    return numbers;
}
} // namespace

TEST(RadarRecorder, BatchesOf32UntilTheCountIsReached)
{
    // 100 frames in batches of 32 give three full batches and a rest of 4, so both ways for a
    // batch to leave are covered.
    RadarRecorder recorder(100, 32);
    Emissions out(recorder);
    recorder.start();
    const SharedFrame frame = makeFrame(0, 1, 2, 2);
    for (int i = 0; i < 32; ++i)
        recorder.addFrame(frame, i);
    EXPECT_TRUE(out.sizes.empty()) << "a full batch leaves only with the next frame";
    recorder.addFrame(frame, 32);
    EXPECT_EQ(out.sizes, std::vector<int>{32});
    // By the same rule frame 64 pushes out the second batch and frame 96 the third. Frame 99 is
    // the hundredth, so the recorder hands on frames 96 to 99 and finishes without a call to stop.
    for (int i = 33; i < 100; ++i)
        recorder.addFrame(frame, i);
    EXPECT_EQ(out.sizes, (std::vector<int>{32, 32, 32, 4}));
    EXPECT_EQ(out.numbers, range(100));
    EXPECT_EQ(out.finished, 1);
    EXPECT_FALSE(recorder.isActive());
    // The batches share the frames, they do not copy them.
    EXPECT_EQ(out.frames.front().get(), frame.get());

    // Frames after the end are not taken, and stop has nothing left to do.
    recorder.addFrame(frame, 100);
    recorder.stop();
    EXPECT_EQ(out.numbers.size(), 100u);
    EXPECT_EQ(out.finished, 1);
}

TEST(RadarRecorder, StopHandsOnTheRestOnce)
{
    RadarRecorder recorder(100, 32);
    Emissions out(recorder);
    const SharedFrame frame = makeFrame(0, 1, 1, 1);
    recorder.addFrame(frame, 0); // before start: not recorded
    recorder.start();
    for (int i = 0; i < 10; ++i)
        recorder.addFrame(frame, i);
    // Ten frames are below the batch size, so nothing has been emitted yet; stop itself must emit
    // them, and then finished.
    recorder.stop();
    EXPECT_EQ(out.sizes, std::vector<int>{10});
    EXPECT_EQ(out.numbers, range(10));
    EXPECT_EQ(out.finished, 1);
    // The second stop and the late frame must leave both the batches and the finished count as
    // they are.
    recorder.stop();
    recorder.addFrame(frame, 10);
    EXPECT_EQ(out.sizes, std::vector<int>{10});
    EXPECT_EQ(out.finished, 1);

    // Stopped before any frame: finished without a batch.
    RadarRecorder empty(5, 32);
    Emissions none(empty);
    empty.start();
    empty.stop();
    EXPECT_TRUE(none.sizes.empty());
    EXPECT_EQ(none.finished, 1);
}

TEST(RadarRecorder, ZeroFramesRecordsUntilStoppedOrDestroyed)
{
    // These stand outside the inner block because the recorder's destructor still emits into them.
    std::vector<int> sizes;
    int finished = 0;
    {
        // A count of 0 means no limit, so the countdown never ends this recording.
        RadarRecorder recorder(0, 32);
        QObject::connect(&recorder, &RadarRecorder::bufferReady,
                         [&sizes](const ptrToBuffer& batch)
                         { sizes.push_back(static_cast<int>(batch->size())); });
        QObject::connect(&recorder, &RadarRecorder::finished, [&finished] { ++finished; });
        recorder.start();
        const SharedFrame frame = makeFrame(0, 1, 1, 1);
        for (int i = 0; i < 100; ++i)
            recorder.addFrame(frame, i);
        // Frame 96 pushed out the third batch; frames 96 to 99 are still held, which is why three
        // sizes and not four are seen here.
        EXPECT_EQ(sizes, (std::vector<int>{32, 32, 32}));
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(recorder.isActive());
    }
    // Destruction ends the active recording as stop does.
    EXPECT_EQ(sizes, (std::vector<int>{32, 32, 32, 4}));
    EXPECT_EQ(finished, 1);
}

TEST(RadarRecorder, StopRacingTheAcquisitionThreadLosesNothingAndEndsOnce)
{
    // The acquisition thread adds frames while the GUI thread stops: every
    // frame taken leaves in one of the batches, in order, before finished.
    for (int round = 0; round < 20; ++round)
    {
        // A batch size of 4 makes batches leave often, so stop has many chances to meet one on its
        // way out.
        RadarRecorder recorder(0, 4);
        Emissions out(recorder);
        recorder.start();
        const SharedFrame frame = makeFrame(0, 1, 1, 1);
        // Raised after addFrame returns, so once the test thread reads n here, n frames have been
        // through the recorder.
        std::atomic<int> added{0};
        std::thread acquisition(
            [&]
            {
                // The largest number waited for below is 10 + 19 * 20 = 390, far under 2000, so
                // the wait is sure to end as long as the recorder stays active.
                for (int i = 0; i < 2000 && recorder.isActive(); ++i)
                {
                    recorder.addFrame(frame, i);
                    added = i + 1;
                }
            });
        // The threshold grows with the round, which moves the stop to a different point within a
        // batch and within the run.
        while (added < 10 + round * 20)
            std::this_thread::yield();
        // Stop comes before join on purpose: the other thread may be inside addFrame at this
        // moment.
        recorder.stop();
        acquisition.join();
        std::lock_guard<std::mutex> lock(out.mutex);
        EXPECT_EQ(out.finished, 1);
        EXPECT_FALSE(out.batchAfterFinished);
        // Comparing with a range of the same length proves that the numbers start at 0 and have no
        // gap, whatever the total turned out to be.
        EXPECT_EQ(out.numbers, range(static_cast<int>(out.numbers.size())));
        EXPECT_GE(out.numbers.size(), static_cast<size_t>(10 + round * 20));
        // A frame may be refused when stop falls between the isActive check and addFrame. It still
        // counts in added, so added is an upper bound and not the exact number.
        EXPECT_LE(out.numbers.size(), static_cast<size_t>(added.load()));
    }
}

TEST(RadarRecorder, BatchesCrossThreadsAsQueuedSignals)
{
    // A queued connection stores a copy of the argument in an event, which Qt can do only for a
    // registered metatype.
    registerRadarRecordingBatchType();
    // The lookup is by text and gives 0 for an unknown name, so the registered spelling must match
    // this one to the character.
    EXPECT_TRUE(QMetaType::type("std::shared_ptr<std::vector<std::pair<int,SharedFrame> > >") != 0);
    RadarRecorder recorder(3, 32);
    // It lives in the test's thread, so the queued slot runs here and numbers needs no lock.
    QObject receiver;
    std::vector<int> numbers;
    QObject::connect(
        &recorder, &RadarRecorder::bufferReady, &receiver,
        [&numbers](const ptrToBuffer& batch)
        {
            for (const auto& pair : *batch)
                numbers.push_back(pair.first);
        },
        Qt::QueuedConnection);
    QSignalSpy finished(&recorder, &RadarRecorder::finished);
    recorder.start();
    std::thread acquisition(
        [&]
        {
            for (int i = 0; i < 3; ++i)
                recorder.addFrame(makeFrame(i, 1, 1, 1), i);
        });
    acquisition.join();
    // The third frame ends the recording, normally before join returns. The count is looked at
    // first because wait would sit out its five seconds for a signal that has already come.
    EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
    // The batch is still an event in this thread's queue; without this call the slot would not be
    // sure to have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
}

namespace
{
// A result with the given state; make_shared<T>() value-initialises the struct, so the fields not
// set here are zero.
std::shared_ptr<const qdx_PresenceSensing_Result_t> result(uint32_t state)
{
    auto r = std::make_shared<qdx_PresenceSensing_Result_t>();
    r->state = state;
    return r;
}
} // namespace

TEST(RadarPresenceSensingRecorder, OneLinePerFrameWithTimeAndPresence)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("board_1");
    RadarPresenceSensingRecorder recorder(base);
    QSignalSpy errors(&recorder, &RadarPresenceSensingRecorder::errorDetected);
    // Written before start, so that the line count below also shows that start empties an existing
    // file.
    writeAll(base + ".psdata", "old content that must go\r\n");
    recorder.start();
    EXPECT_TRUE(recorder.isActive());
    // The two clock readings enclose the three writes, so each logged time can be checked against
    // a range instead of an exact value.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    recorder.write(result(0));
    recorder.write(result(1));
    recorder.write(result(2));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // A null result raises an error and adds no line, but it does not end the recording.
    recorder.write(nullptr);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Stream to presence sensing text file for recording is corrupted!");
    EXPECT_EQ(errors[0][1].toString(), "Data is NULL");
    recorder.stop();
    recorder.write(result(0)); // after stop: no file, nothing written

    // Three lines that each end in CR LF split into four pieces: three with a trailing CR and an
    // empty last one.
    const QList<QByteArray> lines = readAll(base + ".psdata").split('\n');
    ASSERT_EQ(lines.size(), 4) << readAll(base + ".psdata").toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
    // State 0 is logged as 1, while states 1 and 2 are both logged as 0.
    const char* flags[] = {", 1\r", ", 0\r", ", 0\r"};
    for (int i = 0; i < 3; ++i)
    {
        const QByteArray& line = lines[i];
        EXPECT_TRUE(line.endsWith(flags[i])) << line.toStdString();
        bool ok = false;
        const qint64 ms = line.left(line.indexOf(',')).toLongLong(&ok);
        EXPECT_TRUE(ok) << line.toStdString();
        EXPECT_GE(ms, before);
        EXPECT_LE(ms, after);
    }
}

TEST(RadarPresenceSensingRecorder, AFileThatCannotBeCreatedIsReported)
{
    QTemporaryDir dir;
    RadarPresenceSensingRecorder recorder(dir.filePath("missing/folder/board"));
    QSignalSpy errors(&recorder, &RadarPresenceSensingRecorder::errorDetected);
    // The missing folder makes the open fail. Start returns nothing, so the signal and isActive
    // are how a caller learns of it.
    recorder.start();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Cannot create file for wav recordings");
    EXPECT_EQ(errors[0][1].toString(),
              dir.filePath("missing/folder/board.psdata: ") + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(recorder.isActive());
    // After the failed start neither call may raise a second error.
    recorder.write(result(0));
    recorder.stop();
    EXPECT_EQ(errors.count(), 1);
}

// Lines reach the file with each batch of the data file, so that a recording
// that ends abruptly keeps them: only the lines after the last batch wait.
TEST(RadarPresenceSensingRecorder, LinesReachTheFileWithEachBatch)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("board_1");
    RadarPresenceSensingRecorder recorder(base);
    recorder.start();
    for (int i = 0; i < 70; ++i)
        recorder.write(result(i % 2));
    // 64 of the 70 lines are in the file while it is still being recorded; the other six arrive
    // with stop.
    EXPECT_EQ(readAll(base + ".psdata").count('\n'), 64);
    recorder.stop();
    EXPECT_EQ(readAll(base + ".psdata").count('\n'), 70);
}

// Lines that do not reach a full disk are reported once, naming the file
// and the reason, whether the stream noticed while writing or at the stop.
TEST(RadarPresenceSensingRecorder, LinesLostOnAFullDiskAreReportedOnce)
{
    // Three lines can wait in the buffer until stop, while 5000 run into the full disk during the
    // writes.
    for (const int lines : {3, 5000})
    {
        ScratchFileSystem fs;
        SCRATCH_FS_OR_SKIP(fs);
        const QString base = QString::fromStdString(fs.path()) + "/board_1";
        RadarPresenceSensingRecorder recorder(base);
        QSignalSpy errors(&recorder, &RadarPresenceSensingRecorder::errorDetected);
        recorder.start();
        // The disk is filled after start, so creating the file succeeds and just the lines fail.
        ASSERT_TRUE(fs.fill());
        for (int i = 0; i < lines; ++i)
            recorder.write(result(i % 2));
        recorder.stop();
        // Thousands of writes may fail in the long run, yet the error must come a single time.
        ASSERT_EQ(errors.count(), 1) << lines;
        EXPECT_EQ(errors[0][0].toString(), "Cannot write to recording file!");
        EXPECT_EQ(errors[0][1].toString(),
                  base + ".psdata: " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
}

TEST(RadarPresenceSensingRecorder, WritesDoNotOverlapTheClosingStop)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("race");
    for (int round = 0; round < 20; ++round)
    {
        RadarPresenceSensingRecorder recorder(base);
        recorder.start();
        // Set after the first write has returned, so stop falls among the remaining writes and not
        // before them.
        std::atomic<bool> started{false};
        std::thread acquisition(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    recorder.write(result(static_cast<uint32_t>(i % 2)));
                    started = true;
                }
            });
        while (!started)
            std::this_thread::yield();
        recorder.stop();
        acquisition.join();
        // Whatever reached the file is whole lines.
        const QByteArray text = readAll(base + ".psdata");
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        // Equal counts of CR and LF show that no line end was split by the close.
        EXPECT_EQ(text.count('\n'), text.count('\r'));
    }
}
