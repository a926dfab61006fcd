// Replay of recordings: loading and its failures, frames in file order with
// their samples, the end of a replay, pause, pacing on a manual clock,
// bounded read-ahead, truncated and damaged recordings, and the life cycle
// under a running replay.

#include "PlaybackTestSupport.h"

#include <Radar/FMCW/StandardMode/RadarPlaybackSchedule.h>

#include "../QtPrinting.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace playback_test;
using RadarTest::EventLog;
using RadarTest::RaisedEvent;

namespace
{
// Fixture for a replay without a board. The playback keeps pointers to the broker and the
// configuration, which are declared before it and so outlive it. Time comes from a manual clock,
// so no test has to sit through real frame periods.
class Playback : public ::testing::Test
{
protected:
    Playback()
    {
        qRegisterMetaType<RadarEventCode>("RadarEventCode");
        clock = std::make_shared<ManualClock>();
        playback = std::make_unique<RadarPlayback>(&broker, &configuration, nullptr);
        playback->setClock(clock);
        events.watch(playback.get());
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // A recording "<base>.raw.bin" or "<base>.raw.txt" with its settings file.
    QUrl record(const QString& base, const char* type, int frames, int counted)
    {
        // The number of frames written and the number named by the settings file are separate
        // arguments, so a test can make them disagree. The settings file has one counter per
        // format: the one for this type gets the count, the other gets 0.
        const QString file = path(base + ".raw." + type);
        const bool bin = QByteArray(type) == "bin";
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(bin ? writeBin(file, frames) : writeTxt(file, frames));
        EXPECT_TRUE(writeSettings(path(base + ".json"), bin ? counted : 0, bin ? 0 : counted));
        return QUrl::fromLocalFile(file);
    }

    // A text recording is counted on the reader thread after load.
    bool opened()
    {
        // The wait runs the event loop, so signals queued from the reader thread are delivered
        // meanwhile. It returns at once when nothing is opening, and false only after 30 s.
        return QTest::qWaitFor([&] { return !playback->isOpening(); }, 30000);
    }

    // Resumes and takes frames until the replay ends or maxFrames have come; the default is the
    // largest size_t, in effect no limit. After a limited call the replay is still active and not
    // paused, and a second call goes on from the next frame.
    std::vector<SharedFrame> play(size_t maxFrames = ~size_t{0})
    {
        playback->resume();
        return drain(*playback, *configuration.deviceConfiguration(), maxFrames);
    }

    // Frame i has to be the recorded frame first + i, so a lost, repeated or swapped frame fails.
    // An empty list passes, which is why callers check the size as well.
    static bool inOrder(const std::vector<SharedFrame>& frames, int first = 0)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (!isRecordedFrame(frames[i], first + static_cast<int>(i)))
                return false;
        return true;
    }

    QTemporaryDir dir;
    TestBroker broker;
    PlaybackConfiguration configuration;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<RadarPlayback> playback;
    EventLog events;
};
} // namespace

TEST(RadarPlaybackSchedule, IntervalIsThePeriodDividedByTheSpeedAtLeastOne)
{
    struct Case
    {
        float periodS;
        int speed;
        long long ms;
    };
    // Fractions of a millisecond are dropped: 100 ms at speed 8 is 12.5 and gives 12, and 33.5 ms
    // gives 33. A speed of 0 or below counts as 1. A period that is zero, negative or not a number
    // gives no interval at all.
    const Case cases[] = {
        {0.1f, 1, 100}, {0.1f, 2, 50},   {0.1f, 4, 25}, {0.1f, 8, 12}, {0.0335f, 1, 33},
        {0.1f, 0, 100}, {0.1f, -4, 100}, {0.0f, 1, 0},  {-1.0f, 1, 0}, {std::nanf(""), 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RadarPlaybackSchedule::interval(c.periodS, c.speed).count(), c.ms)
            << c.periodS << " s at speed " << c.speed;
}

TEST(RadarPlaybackSchedule, DueTimesFollowThePreviousDueTimeAndResyncAfterAStall)
{
    using namespace std::chrono;
    RadarPlaybackSchedule schedule;
    const RadarPlaybackSchedule::TimePoint start{};
    auto at = [&](long long ms) { return start + milliseconds(ms); };
    auto ms = [&](RadarPlaybackSchedule::TimePoint t)
    { return duration_cast<milliseconds>(t - start).count(); };
    // The first call has no previous due time, so it counts from now: 0 + 50. The call at 80 then
    // gives 100, which is 50 + 50 and not 80 + 50.
    const milliseconds interval(50);
    // The consumer comes back 30 ms after each due time: no drift.
    EXPECT_EQ(ms(schedule.next(at(0), interval)), 50);
    EXPECT_EQ(ms(schedule.next(at(80), interval)), 100);
    EXPECT_EQ(ms(schedule.next(at(130), interval)), 150);
    // Late by less than an interval: the frame is due at once, the next on time.
    EXPECT_EQ(ms(schedule.next(at(240), interval)), 200);
    // The call at 240 followed a due time of 150 and gave 200, 40 ms in the past but less than one
    // interval. The grid is therefore kept, and this call gives 200 + 50.
    EXPECT_EQ(ms(schedule.next(at(245), interval)), 250);
    // A stall of many intervals: no burst of frames to catch up.
    EXPECT_EQ(ms(schedule.next(at(1000), interval)), 1000);
    // At 1000 the next grid time would have been 300, far more than one interval late, so the
    // schedule moved to 1000. That is the new base: 1000 + 50.
    EXPECT_EQ(ms(schedule.next(at(1010), interval)), 1050);
    // After a restart the next frame is due a full interval from now, 2000 + 50. Without it, the
    // grid time 1100 would count as a stall at 2000 and the frame would be due at once.
    schedule.restart();
    EXPECT_EQ(ms(schedule.next(at(2000), interval)), 2050);
}

TEST_F(Playback, ReplaysBothFormatsInFileOrderThenEnds)
{
    // The same playback object replays both formats, so the second round also shows that it can be
    // loaded again after a replay has ended. The spies are made anew in each round and count from
    // zero.
    for (const char* type : {"bin", "txt"})
    {
        SCOPED_TRACE(type);
        const QUrl file = record(QString("rec_") + type, type, 10, 10);
        QSignalSpy active(playback.get(), &IPlayback::isActiveChanged);
        QSignalSpy paused(playback.get(), &IPlayback::isPausedChanged);
        QSignalSpy total(playback.get(), &IRadarPlayback::totalFramesNumberChanged);
        QSignalSpy finished(playback.get(), &IRadarPlayback::finished);

        ASSERT_TRUE(playback->load(file));
        ASSERT_TRUE(opened());
        EXPECT_EQ(configuration.loadedPaths.last(), path(QString("rec_") + type + ".json"));
        EXPECT_TRUE(playback->isActive());
        EXPECT_TRUE(playback->isPaused());
        EXPECT_EQ(playback->totalFramesNumber(), 10);
        // A single announcement is expected for either format, at load for a binary recording and
        // after the count for a text one.
        ASSERT_EQ(total.count(), 1);
        EXPECT_EQ(total[0][0].toInt(), 10);
        ASSERT_EQ(active.count(), 1);
        EXPECT_TRUE(active[0][0].toBool());
        ASSERT_EQ(paused.count(), 1);
        EXPECT_TRUE(paused[0][0].toBool());

        // Paused: no frame, and nothing is taken from the queue.
        const std::pair<bool, SharedFrame> whilePaused =
            playback->getFrame(*configuration.deviceConfiguration());
        // The first value tells whether the replay goes on, the second is the frame. {true, null}
        // means no frame for now, {false, null} means that the replay is over and the consumer may
        // stop asking.
        EXPECT_TRUE(whilePaused.first);
        EXPECT_FALSE(whilePaused.second);

        const std::vector<SharedFrame> frames = play();
        EXPECT_EQ(frames.size(), 10u);
        EXPECT_TRUE(inOrder(frames));
        EXPECT_FALSE(playback->isActive());
        ASSERT_EQ(active.count(), 2);
        EXPECT_FALSE(active[1][0].toBool());
        EXPECT_EQ(playback->getFrame(*configuration.deviceConfiguration()),
                  (std::pair<bool, SharedFrame>{false, nullptr}));
        // The signal may have arrived before this line, so the count is tested before waiting for
        // a new one.
        EXPECT_TRUE(finished.count() == 1 || finished.wait(30000));
        // take() also empties the log, so the next format starts without old events.
        EXPECT_TRUE(events.take().isEmpty());
    }
}

TEST_F(Playback, PausedReplayHoldsItsPlaceAndResumesWithTheNextFrame)
{
    ASSERT_TRUE(playback->load(record("rec", "bin", 12, 12)));
    // Stops after three frames with the replay still running, so the pause falls in the middle of
    // the recording.
    std::vector<SharedFrame> frames = play(3);
    ASSERT_EQ(frames.size(), 3u);
    playback->pause();
    EXPECT_TRUE(playback->isPaused());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(playback->getFrame(*configuration.deviceConfiguration()),
                  (std::pair<bool, SharedFrame>{true, nullptr}));
    const std::vector<SharedFrame> rest = play();
    // Both parts are joined before the check. A frame dropped or replayed twice around the pause
    // would shift all later ones and fail the order.
    frames.insert(frames.end(), rest.begin(), rest.end());
    EXPECT_EQ(frames.size(), 12u);
    EXPECT_TRUE(inOrder(frames));
}

TEST_F(Playback, PacesAtThePeriodOverTheSpeedWithoutDrift)
{
    // The consumer spends 7 ms on every frame; each frame is still due one
    // interval after the previous due time.
    struct Case
    {
        int speed;
        long long interval;
    };
    // Speed 1 gives 100 ms, speed 8 gives 12.5 cut to 12, and speed 0 is played as speed 1.
    const Case cases[] = {{1, 100}, {2, 50}, {4, 25}, {8, 12}, {0, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        configuration.setSpeed(c.speed);
        // A new clock for each speed, because dueTimes() collects what the clock was asked for and
        // the intervals of two speeds must not mix. It is set while no replay is running.
        clock = std::make_shared<ManualClock>();
        playback->setClock(clock);
        ASSERT_TRUE(playback->load(record("pace", "bin", 30, 30)));
        playback->resume();
        int delivered = 0;
        // Real time, not the manual clock: it only keeps a replay that never ends from hanging the
        // test.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000)
        {
            const std::pair<bool, SharedFrame> result =
                playback->getFrame(*configuration.deviceConfiguration());
            if (!result.first)
                break;
            if (result.second)
                ++delivered;
            // If due times were counted from the moment of the call, these 7 ms would show up in
            // each interval, as 107 instead of 100 at speed 1.
            clock->advance(std::chrono::milliseconds(7));
        }
        EXPECT_EQ(delivered, 30);
        const std::vector<long long> due = clock->dueTimes();
        // Thirty frames and the call that finds the end make at least 31 due times.
        ASSERT_GT(due.size(), 30u);
        for (size_t i = 1; i < due.size(); ++i)
            ASSERT_EQ(due[i] - due[i - 1], c.interval) << "call " << i;
    }
}

TEST_F(Playback, ReadsAheadABoundedNumberOfFrames)
{
    // The recording has to hold more frames than the bound, or the queue could never show that the
    // reader stops there.
    ASSERT_TRUE(playback->load(record("long", "bin", 300, 300)));
    playback->resume();
    // Nothing is consumed: the reader fills the queue up to its bound and waits.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return playback->queuedFrames() >= RadarPlayback::kReadAheadFrames; }, 30000));
    // Gives a reader that does not stop at the bound time to go past it before the exact
    // comparison.
    QTest::qWait(50);
    EXPECT_EQ(playback->queuedFrames(), RadarPlayback::kReadAheadFrames);
    size_t most = 0;
    std::vector<SharedFrame> frames;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000)
    {
        // The queue is measured before each frame is taken, so the bound is also checked while the
        // reader refills behind a working consumer. This is why the loop is written out here
        // instead of using play().
        most = std::max(most, playback->queuedFrames());
        const std::pair<bool, SharedFrame> result = playback->getFrame(*configuration.deviceConfiguration());
        if (!result.first)
            break;
        if (result.second)
            frames.push_back(result.second);
    }
    EXPECT_LE(most, RadarPlayback::kReadAheadFrames);
    EXPECT_EQ(frames.size(), 300u);
    EXPECT_TRUE(inOrder(frames));
}

TEST_F(Playback, ReadsAheadAtMostItsByteBoundOfLargeFrames)
{
    // Frames of the largest geometry (2 Tx, 4 Rx, 512 chirps of 1024
    // samples: 16 MiB) and of 3 Rx (12 MiB), in sparse files.
    struct Case
    {
        const char* name;
        uint32_t rxMask;
        QVector<int> rx;
    };
    const Case cases[] = {{"16 MiB frames", 0xF, {1, 2, 3, 4}}, {"12 MiB frames", 0x7, {1, 2, 3}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RadarFileHeader h = playbackHeader();
        h.Mask_Tx_Antennas = 3;
        h.Mask_Rx_Antennas = c.rxMask;
        h.Chirps_per_Frame = 512;
        h.Samples_per_Chirp = 1024;
        // With 4 Rx antennas this is 2 * 4 * 512 * 1024 = 4194304 samples, at 4 bytes each 16 MiB;
        // with 3 it is 3145728 samples or 12 MiB. The first factor is the two Tx antennas of mask
        // 3.
        const uint64_t samples = 2ull * static_cast<uint64_t>(c.rx.size()) * 512 * 1024;
        h.Samples_per_Frame = static_cast<uint32_t>(samples);
        const int kFrames = 6;
        {
            // The block closes the writer, so the header is in the file before its size is changed
            // below.
            RadarBinFile writer;
            ASSERT_TRUE(writer.open(path("large.raw.bin"), QIODevice::WriteOnly));
            ASSERT_TRUE(writer.writeHeader(h));
        }
        // 88 bytes precede the first frame, and each frame takes 4 bytes plus 4 per sample.
        // Growing the file fills it with zeros without writing about 96 MiB. The samples are thus
        // all zero, and the test compares only the number of frames.
        ASSERT_TRUE(QFile(path("large.raw.bin")).resize(88 + kFrames * static_cast<qint64>(4 + 4 * samples)));
        ASSERT_TRUE(writeSettings(path("large.json"), kFrames, 0));
        // The settings have to name the same geometry as the header, or the load would be refused
        // as a mismatch.
        configuration.setGeometry({1, 2}, c.rx, 512, 1024);

        ASSERT_TRUE(playback->load(url("large.raw.bin")));
        // For large frames the byte bound decides how many frames may be queued, so the limit is
        // asked of the loaded replay instead of taken from kReadAheadFrames.
        EXPECT_LE(playback->readAheadFrames() * 4 * samples, RadarPlayback::kReadAheadBytes);
        // A chunk larger than the whole read-ahead could not be queued without breaking the bound.
        EXPECT_LE(playback->chunkFrames(), playback->readAheadFrames());
        playback->resume();
        // Nothing is consumed: the reader fills up to its bound and waits.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return playback->queuedFrames() >= playback->readAheadFrames(); }, 30000));
        QTest::qWait(100);
        EXPECT_LE(playback->queuedFrames() * 4 * samples, RadarPlayback::kReadAheadBytes);
        const std::vector<SharedFrame> frames = play();
        EXPECT_EQ(frames.size(), static_cast<size_t>(kFrames));
        EXPECT_TRUE(events.take().isEmpty());
    }
}

namespace
{
// A playback whose count of a text recording waits until the test lets it
// go, or until the replay is stopped.
class HeldCountPlayback : public RadarPlayback
{
public:
    using RadarPlayback::RadarPlayback;
    // Holds the reader thread here until one of three things happens: the test releases it, the
    // replay is stopped, or 30 s pass. A stop returns false and leaves count untouched; the other
    // two go on to the real count.
    bool countTextFrames(const QString& path, uint64_t samplesPerFrame,
                         RadarReplayChecks::TextFrameCount& count,
                         const std::atomic<bool>& keepGoing) override
    {
        // Tells the test that the reader has arrived here, so its checks run while the count is
        // really pending.
        counting = true;
        QElapsedTimer timer;
        timer.start();
        while (!released && keepGoing && timer.elapsed() < 30000)
            QThread::msleep(1);
        if (!keepGoing)
        {
            calledOff = true;
            return false;
        }
        return RadarPlayback::countTextFrames(path, samplesPerFrame, count, keepGoing);
    }
    // These flags are set on one thread and polled on another, hence atomic.
    std::atomic<bool> counting{false};
    std::atomic<bool> released{false};
    std::atomic<bool> calledOff{false};
};
} // namespace

TEST_F(Playback, ATextRecordingIsCountedAfterLoadWhileStopStillWorks)
{
    HeldCountPlayback held(&broker, &configuration, nullptr);
    held.setClock(clock);
    events.watch(&held);
    QSignalSpy active(&held, &IPlayback::isActiveChanged);
    QSignalSpy opening(&held, &IRadarPlayback::isOpeningChanged);
    QSignalSpy total(&held, &IRadarPlayback::totalFramesNumberChanged);

    // Load returns while the count runs; the replay is active and opening.
    ASSERT_TRUE(held.load(record("long", "txt", 5, 5)));
    // Waits for the reader to enter the count. Before that, the checks below could not tell a
    // pending count from one not yet begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.counting.load(); }, 30000));
    EXPECT_TRUE(held.isActive());
    EXPECT_TRUE(held.isOpening());
    ASSERT_GE(opening.count(), 1);
    EXPECT_TRUE(opening[0][0].toBool());
    EXPECT_EQ(held.totalFramesNumber(), 0);
    EXPECT_EQ(total.count(), 0);
    // Resumed meanwhile, it gives no frame and does not take the unknown
    // count for the end.
    held.resume();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(held.getFrame(*configuration.deviceConfiguration()),
                  (std::pair<bool, SharedFrame>{true, nullptr}));
    EXPECT_TRUE(held.isActive());

    // Stop ends the replay at once and calls the count off.
    held.stop();
    EXPECT_FALSE(held.isActive());
    EXPECT_FALSE(held.isOpening());
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active[1][0].toBool());
    // Seen only when the reader left through the stop and not through the 30 s limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.calledOff.load(); }, 30000));
    EXPECT_TRUE(events.take().isEmpty());

    // Counted to its end, the replay plays its frames.
    held.released = true;
    ASSERT_TRUE(held.load(record("long", "txt", 5, 5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.isOpening(); }, 30000));
    EXPECT_EQ(held.totalFramesNumber(), 5);
    ASSERT_GE(total.count(), 1);
    EXPECT_EQ(total.last()[0].toInt(), 5);
    held.resume();
    const std::vector<SharedFrame> frames = drain(held, *configuration.deviceConfiguration());
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_TRUE(inOrder(frames));

    // A text recording without frames ends its replay once counted.
    events.take();
    writeTxt(path("empty.raw.txt"), 0);
    writeSettings(path("empty.json"), 0, 0);
    active.clear();
    // The load succeeds although there are no frames, since this is known only after the count. A
    // binary recording without frames is refused by load itself.
    ASSERT_TRUE(held.load(url("empty.raw.txt")));
    // Two changes are expected: active at load, and inactive when the count finds nothing. The spy
    // was cleared so that the earlier replays are not included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return active.count() == 2; }, 30000));
    EXPECT_FALSE(active[1][0].toBool());
    EXPECT_FALSE(held.isActive());
    const QVector<RaisedEvent> raised = events.take();
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].code, RadarEventCode::Error);
    EXPECT_EQ(raised[0].message, "Cannot read data from file!");
    EXPECT_TRUE(raised[0].details.contains("empty.raw.txt holds no frames"))
        << raised[0].details.toStdString();
}

TEST_F(Playback, LoadFailuresAreReportedWithWhatIsWrongInWhichFile)
{
    RadarFileHeader huge = playbackHeader();
    // 65536 * 65536 is 2 to the 32nd, which wraps to 0 in 32 bits. The expected refusal names the
    // limit of the boards, so the dimensions have to be judged one by one and not by their
    // product.
    huge.Chirps_per_Frame = 65536;
    huge.Samples_per_Chirp = 65536;
    RadarFileHeader noSamples = playbackHeader();
    noSamples.Mask_Rx_Antennas = 0;
    RadarFileHeader wrongTotal = playbackHeader();
    // The true number is 1 Tx * 2 Rx * 2 chirps * 3 samples = 12.
    wrongTotal.Samples_per_Frame = 6;
    // An antenna or a chirp beyond the boards, in a header that agrees with
    // itself and with its settings file.
    RadarFileHeader moreTx = playbackHeader();
    // Mask 7 has three bits set, so three Tx antennas, and the total below is 3 * 2 * 2 * 3 = 36
    // to match.
    moreTx.Mask_Tx_Antennas = 0x7;
    moreTx.Samples_per_Frame = 3 * 2 * 2 * 3;
    RadarFileHeader moreRx = playbackHeader();
    moreRx.Mask_Rx_Antennas = 0x1F;
    moreRx.Samples_per_Frame = 1 * 4 * 2 * 3;
    RadarFileHeader rxBeyondTheBoards = playbackHeader();
    // 0x15 is 21 = 16 + 4 + 1, so antennas 1, 3 and 5. Only the fifth is out of range; the other
    // two are those of the settings file.
    rxBeyondTheBoards.Mask_Rx_Antennas = 0x15;
    RadarFileHeader moreChirps = playbackHeader();
    // One chirp above the limit of 512, with the total adjusted to 1 * 2 * 513 * 3 = 3078 so that
    // nothing else is wrong.
    moreChirps.Chirps_per_Frame = 513;
    moreChirps.Samples_per_Frame = 1 * 2 * 513 * 3;
    // Writes a recording together with settings that name the same number of frames. A case that
    // uses it fails for its header or its geometry and not for a wrong count.
    auto bin = [&](const RadarFileHeader& h = playbackHeader(), int frames = 2)
    {
        writeBin(path("a.raw.bin"), frames, h);
        writeSettings(path("a.json"), frames, 0);
    };
    // Opening a FIFO for reading blocks until someone opens it for writing. The loader has to look
    // at the kind of file first, or the test would hang here.
    auto fifo = [&](const char* name)
    { ASSERT_EQ(mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0); };
    // The message has to match in full, the details only in the quoted part. Each file name is
    // relative to the temporary folder.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* file;
        const char* message;
        const char* details; // a part of the details
    };
    const std::vector<Case> cases{
        {"no settings file", [&] { writeBin(path("a.raw.bin"), 2); }, "a.raw.bin",
         "Cannot load configuration file for playback", "a.json"},
        {"settings file without counters",
         [&]
         {
             writeBin(path("a.raw.bin"), 2);
             writeAll(path("a.json"), "{}");
         },
         "a.raw.bin", "Cannot load configuration file for playback", "a.json"},
        {"settings file is a FIFO",
         [&]
         {
             writeBin(path("a.raw.bin"), 2);
             fifo("a.json");
         },
         "a.raw.bin", "Cannot load configuration file for playback", "not a regular file"},
        {"settings file is a link to a device",
         [&]
         {
             writeBin(path("a.raw.bin"), 2);
             // The link itself is an ordinary entry of the folder, but reading its target would
             // never reach an end. The loader has to judge what the link leads to.
             QFile::link("/dev/zero", path("a.json"));
         },
         "a.raw.bin", "Cannot load configuration file for playback", "not a regular file"},
        {"recording is a FIFO",
         [&]
         {
             fifo("a.raw.bin");
             writeSettings(path("a.json"), 2, 2);
         },
         "a.raw.bin", "Cannot read data from file!", "not a regular file"},
        {"not a recording", [&] { writeSettings(path("a.json"), 2, 2); }, "a.json",
         "This file for playback is not supported", "a.json"},
        {"wrong magic",
         [&]
         {
             RadarFileHeader h = playbackHeader();
             h.Magic = 0x51445243u;
             bin(h);
         },
         "a.raw.bin", "This file for playback is not supported", "a.raw.bin"},
        {"header cut short",
         [&]
         {
             bin(playbackHeader(), 0);
             // 40 bytes end inside the header, which takes 88.
             QFile(path("a.raw.bin")).resize(40);
         },
         "a.raw.bin", "Cannot read data from file!", "header of"},
        {"no antennas", [&] { bin(noSamples); }, "a.raw.bin", "Cannot read data from file!",
         "without samples"},
        {"binary frames beyond the boards", [&] { bin(huge); }, "a.raw.bin", "Cannot read data from file!",
         "65536 samples per chirp; the radar boards make at most 1024"},
        {"binary with more Tx antennas than the boards",
         [&]
         {
             bin(moreTx);
             // The settings follow the header, so that the refusal has to come from the limit of
             // the boards and not from a mismatch between the two files.
             configuration.setGeometry({1, 2, 3}, {1, 3}, 2, 3);
         },
         "a.raw.bin", "Cannot read data from file!", "3 Tx antennas; the radar boards make at most 2"},
        {"binary with more Rx antennas than the boards",
         [&]
         {
             bin(moreRx);
             configuration.setGeometry({1}, {1, 2, 3, 4}, 2, 3);
         },
         "a.raw.bin", "Cannot read data from file!", "5 Rx antennas; the radar boards make at most 4"},
        {"binary with an Rx antenna the boards do not have",
         [&]
         {
             bin(rxBeyondTheBoards);
             configuration.setGeometry({1}, {1, 3}, 2, 3);
         },
         "a.raw.bin", "Cannot read data from file!",
         "Rx antenna mask 21; the radar boards have Rx antennas 1 to 4 only"},
        {"binary with more chirps than the boards",
         [&]
         {
             bin(moreChirps);
             configuration.setGeometry({1}, {1, 3}, 513, 3);
         },
         "a.raw.bin", "Cannot read data from file!",
         "513 chirps per frame; the radar boards make at most 512"},
        {"text frames beyond the boards",
         [&]
         {
             // The header of a text recording is judged during load, before the frames are counted
             // on the reader thread, so this case also makes load return false.
             writeTxt(path("a.raw.txt"), 2, huge);
             writeSettings(path("a.json"), 0, 2);
         },
         "a.raw.txt", "Cannot read data from file!", "the radar boards make at most"},
        {"header disagreeing with its Samples_per_Frame", [&] { bin(wrongTotal); }, "a.raw.bin",
         "Cannot read data from file!",
         "Samples_per_Frame 6, but its 1 Tx and 2 Rx antennas with 2 chirps of 3 "
         "samples make 12"},
        {"settings file of other frames",
         [&]
         {
             bin();
             // Two fields differ, and both have to be named: Rx antennas 1 and 3 give mask 5
             // against 3 for antennas 1 and 2, and there are 3 samples per chirp against 4.
             configuration.setGeometry({1}, {1, 2}, 2, 4);
         },
         "a.raw.bin", "The recording does not match its settings file",
         "Rx antenna mask 5 in a.raw.bin, 3 in a.json; samples per chirp 3 in a.raw.bin, 4 in a.json"},
        // As many Rx antennas, other ones: frames of the same size.
        {"settings file of other Rx antennas",
         [&]
         {
             bin();
             // Both sides make 12 samples per frame, so the size of the frames cannot reveal the
             // difference. The quoted details run from "disagree" to the full stop, which shows
             // that no other field is named.
             configuration.setGeometry({1}, {1, 2}, 2, 3);
         },
         "a.raw.bin", "The recording does not match its settings file",
         "disagree: Rx antenna mask 5 in a.raw.bin, 3 in a.json."},
        {"binary without frames", [&] { bin(playbackHeader(), 0); }, "a.raw.bin",
         "Cannot read data from file!", "a.raw.bin holds no frames"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder. A leftover FIFO would block the next writer, and
        // a leftover settings file would spoil the case that needs none. Removing a link leaves
        // its target alone.
        for (const char* name : {"a.raw.bin", "a.raw.txt", "a.json"})
            QFile::remove(path(name));
        // Set before prepare(), because some cases replace it with a geometry of their own.
        configuration.setGeometry({1}, {1, 3}, 2, 3);
        c.prepare();
        QSignalSpy active(playback.get(), &IPlayback::isActiveChanged);
        EXPECT_FALSE(playback->load(url(c.file)));
        EXPECT_FALSE(playback->isActive());
        // A refused load must not show up as a replay that started and ended.
        EXPECT_EQ(active.count(), 0);
        const QVector<RaisedEvent> raised = events.take();
        // Fatal on purpose, since the lines below index the first event.
        ASSERT_EQ(raised.size(), 1);
        EXPECT_EQ(raised[0].code, RadarEventCode::Error);
        EXPECT_EQ(raised[0].message, c.message);
        EXPECT_TRUE(raised[0].details.contains(c.details)) << raised[0].details.toStdString();
        // The refusal leaves the playback as after an ended replay, and the same object has to
        // take the next load.
        EXPECT_EQ(playback->getFrame(*configuration.deviceConfiguration()),
                  (std::pair<bool, SharedFrame>{false, nullptr}));
    }
}

TEST_F(Playback, AFolderNamedLikeARecordingKeepsItsName)
{
    // The folder carries the ending too. Replacing each ".raw.bin" in the path would look for the
    // settings in "old.json", so only the ending of the file name may change.
    ASSERT_TRUE(QDir(dir.path()).mkpath("old.raw.bin"));
    const QString file = path("old.raw.bin/rec.raw.bin");
    ASSERT_TRUE(writeBin(file, 3));
    ASSERT_TRUE(writeSettings(path("old.raw.bin/rec.json"), 3, 0));
    ASSERT_TRUE(playback->load(QUrl::fromLocalFile(file)));
    EXPECT_EQ(configuration.loadedPaths.last(), path("old.raw.bin/rec.json"));
    EXPECT_EQ(play().size(), 3u);
}

TEST_F(Playback, TruncatedRecordingsReplayTheirWholeFramesAndSaySo)
{
    // With 12 samples this is 4 + 48 = 52 bytes per frame.
    const qint64 binRecord = 4 + 4 * static_cast<qint64>(kSamplesPerFrame);
    struct Case
    {
        const char* name;
        const char* type;
        int counted;                        // frames named by the settings file
        std::function<qint64(qint64)> size; // the cut, from the whole size
        size_t frames;                      // frames replayed
        const char* warning;                // at load, or empty
        const char* error;                  // during the replay, or empty
    };
    // The first cut leaves 88 + 6 * 52 + 9 = 409 of 608 bytes: six whole frames and 9 bytes of the
    // seventh. The text cut of 30 bytes stays within the last frame, so nine remain. The other
    // files are whole, and only the count in their settings is wrong, too low or too high.
    const std::vector<Case> cases{
        {"binary cut in its seventh frame", "bin", 10, [&](qint64) { return 88 + 6 * binRecord + 9; }, 6,
         "The recording is incomplete", ""},
        {"binary with a stale count after a crash", "bin", 0, [](qint64 whole) { return whole; }, 10,
         "The recording is incomplete", ""},
        {"text cut in a frame", "txt", 10, [](qint64 whole) { return whole - 30; }, 9,
         "The recording is incomplete", ""},
        {"text left by a killed conversion", "txt", 0, [](qint64 whole) { return whole; }, 10,
         "The recording is incomplete", ""},
        {"text counting more frames than it holds", "txt", 100000, [](qint64 whole) { return whole; }, 10,
         "The recording is incomplete", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QUrl file = record("cut", c.type, 10, c.counted);
        QFile data(file.toLocalFile());
        // The file is cut after its settings were written, so these still name the old count.
        ASSERT_TRUE(data.resize(c.size(data.size())));
        ASSERT_TRUE(playback->load(file));
        ASSERT_TRUE(opened());
        QVector<RaisedEvent> raised = events.take();
        if (*c.warning)
        {
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].code, RadarEventCode::Warning);
            EXPECT_EQ(raised[0].message, c.warning);
            // The count it names is the count replayed.
            EXPECT_TRUE(raised[0].details.contains(QStringLiteral("holds %1 frames").arg(c.frames)))
                << raised[0].details.toStdString();
            // The total follows the frames found in the file, not the settings: 10 for the
            // recording whose settings claim 100000.
            EXPECT_EQ(playback->totalFramesNumber(), static_cast<int>(c.frames));
        }
        else
            EXPECT_TRUE(raised.isEmpty());
        const std::vector<SharedFrame> frames = play();
        EXPECT_EQ(frames.size(), c.frames);
        // The whole frames in front of a cut have to come back unchanged and in their places.
        EXPECT_TRUE(inOrder(frames));
        EXPECT_FALSE(playback->isActive());
        raised = events.take();
        if (*c.error)
        {
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].code, RadarEventCode::Error);
            EXPECT_EQ(raised[0].message, c.error);
        }
        else
            EXPECT_TRUE(raised.isEmpty());
    }
}

// A text recording of frames made by hand: its header as the writer writes
// it, then per frame its frame-number line and the given sample lines.
QByteArray forgedText(const QString& headerFile, const std::vector<std::vector<QByteArray>>& frames,
                      const QByteArray& lineEnd = "\r\n")
{
    // Writes a recording without frames to a side file and reads it back, so the header has the
    // writer's own form and line ends. The lineEnd argument affects only the lines added below.
    EXPECT_TRUE(writeTxt(headerFile, 0));
    QByteArray text = readAll(headerFile);
    for (size_t f = 0; f < frames.size(); ++f)
    {
        // The numbers start at 100, while the refusals count positions from 1. A message naming
        // frame 2 therefore speaks of frames[1], whose own number is 101.
        text += "# Frame_Number = " + QByteArray::number(static_cast<qulonglong>(100 + f)) + lineEnd;
        for (const QByteArray& line : frames[f])
            text += line + lineEnd;
    }
    return text;
}

TEST_F(Playback, ForgedTextRecordingsAreRefusedWhenCountedAndSayWhy)
{
    // A whole frame has 12 lines, as its header says. All samples have the same value, so these
    // recordings are checked by their number of frames and not by isRecordedFrame.
    const std::vector<QByteArray> whole(kSamplesPerFrame, "0.250000");
    const std::vector<QByteArray> three(3, "0.250000");
    const QString header = path("header.raw.txt");
    struct Case
    {
        const char* name;
        std::function<QByteArray()> text;
        int frames;          // replayed; 0: refused when counted
        const char* details; // a part of the refusal's details
    };
    // The last case has 60000 frames, each with 12 sample lines of 10 bytes and a number line of
    // about 24, together more than 8 MB. Frames then cross the borders of the blocks in which the
    // count reads the file.
    const std::vector<Case> cases{
        {"middle frames of three lines, the last whole",
         [&]
         {
             std::vector<std::vector<QByteArray>> frames(2000, three);
             // With only the last frame whole, a check of the final frame alone would accept the
             // file. The refusal has to name the first bad one.
             frames.back() = whole;
             return forgedText(header, frames);
         },
         0, "Frame 1 of forged.raw.txt holds 3 sample lines, but its header gives 12 samples per frame"},
        {"lines ending in a carriage return alone",
         [&] { return forgedText(header, std::vector<std::vector<QByteArray>>(100, whole), "\r"); }, 0,
         "The lines of frame 1 of forged.raw.txt end in a carriage return alone"},
        {"one frame ending in carriage returns alone", [&] { return forgedText(header, {whole}, "\r"); }, 0,
         "Its lines end in a carriage return alone"},
        {"a frame with a line too many",
         [&]
         {
             std::vector<std::vector<QByteArray>> frames(4, whole);
             // The thirteenth line lands in the second frame, so the count has to go past a good
             // first frame to find it.
             frames[1].push_back("0.5");
             return forgedText(header, frames);
         },
         0, "Frame 2 of forged.raw.txt holds 13 sample lines"},
        {"a frame number inside a line",
         [&]
         {
             std::vector<std::vector<QByteArray>> frames(4, whole);
             // The marker stands at the end of the second frame's last line. Where it appears, a
             // third frame would begin, so the refusal names frame 3.
             frames[1].back() += " # Frame_Number = 7";
             return forgedText(header, frames);
         },
         0, "The frame number of frame 3 of forged.raw.txt does not begin a line"},
        {"blank lines between frames, as the reader skips them",
         [&]
         {
             std::vector<std::vector<QByteArray>> frames(5, whole);
             // Empty lines and lines of spaces and tabs do not count as samples, so each frame
             // still has its 12.
             for (auto& frame : frames)
                 frame.insert(frame.end(), {"", " \t", ""});
             return forgedText(header, frames);
         },
         5, ""},
        {"whole frames over several blocks of the count",
         [&] { return forgedText(header, std::vector<std::vector<QByteArray>>(60000, whole)); }, 60000, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path("forged.raw.txt"), c.text()));
        // The settings name the frames that will be replayed, so a good recording raises no
        // warning about its count.
        ASSERT_TRUE(writeSettings(path("forged.json"), 0, c.frames));
        events.take();
        // Even the refused files load at first. Their headers are in order, and the fault is found
        // only when the frames are counted, which opened() waits for.
        ASSERT_TRUE(playback->load(url("forged.raw.txt")));
        ASSERT_TRUE(opened());
        const QVector<RaisedEvent> raised = events.take();
        if (c.frames == 0)
        {
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].code, RadarEventCode::Error);
            EXPECT_EQ(raised[0].message, QStringLiteral("Cannot read data from file!"));
            EXPECT_TRUE(raised[0].details.contains(QString::fromUtf8(c.details)))
                << raised[0].details.toStdString();
            EXPECT_FALSE(playback->isActive()) << "refused when counted, before any frame is announced";
            continue;
        }
        EXPECT_TRUE(raised.isEmpty());
        EXPECT_EQ(playback->totalFramesNumber(), c.frames);
        // The count and the reader have to agree on what a frame is: as many frames must arrive as
        // were announced.
        EXPECT_EQ(play().size(), static_cast<size_t>(c.frames));
        EXPECT_TRUE(events.take().isEmpty()) << "every frame announced is read";
    }
}

TEST_F(Playback, RecordingsCutAtEveryOffsetAreRefusedOrReplayedInPart)
{
    for (const char* type : {"bin", "txt"})
    {
        SCOPED_TRACE(type);
        const QString whole = record("whole", type, 3, 3).toLocalFile();
        const QByteArray bytes = readAll(whole);
        const QString cut = path(QString("cut.raw.") + type);
        ASSERT_TRUE(writeSettings(path("cut.json"), 3, 3));
        // Runs from the empty file to the complete one, both included, so a cut falls into each
        // byte of the header, the frame numbers and the samples.
        for (int size = 0; size <= bytes.size(); ++size)
        {
            ASSERT_TRUE(writeAll(cut, bytes.left(size)));
            // Drops what the previous size raised, so the checks for silence below concern this
            // size only.
            events.take();
            if (!playback->load(QUrl::fromLocalFile(cut)))
            {
                EXPECT_FALSE(events.take().isEmpty()) << "refused in silence at " << size;
                continue;
            }
            // There is no wait for the count here. While a text recording is being counted
            // getFrame gives {true, null}, and play() keeps asking.
            const std::vector<SharedFrame> frames = play();
            ASSERT_LE(frames.size(), 3u) << size;
            // A text file cut inside its last number still ends in a number
            // (a final line end is optional): only that sample may differ.
            const bool openLastLine = QByteArray(type) == "txt" && !bytes.left(size).endsWith('\n');
            for (size_t i = 0; i < frames.size(); ++i)
            {
                const bool last = i + 1 == frames.size();
                ASSERT_TRUE(isRecordedFrame(frames[i], static_cast<int>(i), last && openLastLine))
                    << "invented or shifted frame " << i << " at " << size;
            }
            EXPECT_FALSE(playback->isActive()) << size;
            // Fewer than three frames have to be explained by an event. With all three replayed
            // silence is allowed, as when only the final line end was cut off.
            if (frames.size() < 3u)
            {
                EXPECT_FALSE(events.take().isEmpty()) << "a cut replayed in silence at " << size;
            }
        }
    }
}

TEST_F(Playback, AFrameThatCannotBeBuiltEndsTheReplayWithAnEvent)
{
    // The pool may build chunks in any order, so the very first frame fails.
    broker.failFrom = 1;
    // The load still succeeds: frames are built during the replay, so the failure can only show
    // there.
    ASSERT_TRUE(playback->load(record("rec", "bin", 10, 10)));
    EXPECT_TRUE(play().empty());
    EXPECT_FALSE(playback->isActive());
    const QVector<RaisedEvent> raised = events.take();
    // One event for the whole replay, even if more than one frame was under construction when it
    // failed.
    ASSERT_EQ(raised.size(), 1);
    EXPECT_EQ(raised[0].code, RadarEventCode::Error);
    EXPECT_EQ(raised[0].message, "Cannot create frame for playback");
}

TEST_F(Playback, LoadDuringAReplayEndsItFirst)
{
    ASSERT_TRUE(playback->load(record("first", "bin", 50, 50)));
    ASSERT_EQ(play(3).size(), 3u);
    // Attached after the first replay has started, so it sees only the second load: first inactive
    // for the old replay, then active for the new one.
    QSignalSpy active(playback.get(), &IPlayback::isActiveChanged);
    ASSERT_TRUE(playback->load(record("second", "txt", 5, 5)));
    ASSERT_TRUE(opened());
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active[0][0].toBool());
    EXPECT_TRUE(active[1][0].toBool());
    EXPECT_EQ(playback->totalFramesNumber(), 5);
    const std::vector<SharedFrame> frames = play();
    EXPECT_EQ(frames.size(), 5u);
    // Counting starts again at frame 0, so a frame read ahead from the first recording would fail
    // here or in the count above.
    EXPECT_TRUE(inOrder(frames));
}

TEST_F(Playback, DestroyedDuringAReplayJoinsItsReaderAndTasks)
{
    // Destroyed paused, while reading ahead, and while the consumer is idle.
    for (int consumed : {0, 1, 7})
    {
        auto replay = std::make_unique<RadarPlayback>(&broker, &configuration, nullptr);
        replay->setClock(std::make_shared<ManualClock>());
        ASSERT_TRUE(replay->load(record("rec", "bin", 200, 200)));
        if (consumed > 0)
        {
            replay->resume();
            EXPECT_EQ(drain(*replay, *configuration.deviceConfiguration(), consumed).size(),
                      static_cast<size_t>(consumed));
        }
        QSignalSpy active(replay.get(), &IPlayback::isActiveChanged);
        // The destructor has to end the replay and announce it once. The broker and the
        // configuration are still alive at this point, as the playback requires.
        replay.reset();
        EXPECT_EQ(active.count(), 1) << consumed;
    }
}

TEST_F(Playback, AWaitForASlowFrameEndsAtOnceOnStopOrInterruption)
{
    // A frame period above the worker's 3 s stop bound, on a clock that never
    // reaches the due time by itself: only the stop can end the wait.
    configuration.deviceConfiguration()->metrics()->setFrameRepetitionTimeS(5.0f);
    clock->freeze();
    for (const bool interrupt : {false, true})
    {
        SCOPED_TRACE(interrupt ? "thread interrupted" : "replay stopped");
        ASSERT_TRUE(playback->load(record("slow", "bin", 10, 10)));
        playback->resume();
        // Both rounds share one clock, so only a due time beyond this number belongs to the
        // present consumer.
        const size_t waitsBefore = clock->dueTimes().size();
        std::atomic<bool> ended{false};
        QThread* consumer = QThread::create(
            [&]
            {
                // Ends the way an acquisition loop does: after an interruption it sees the
                // request, after a stop it gets false from getFrame.
                while (!QThread::currentThread()->isInterruptionRequested() &&
                       playback->getFrame(*configuration.deviceConfiguration()).first)
                {
                }
                ended = true;
            });
        consumer->start();
        // A new due time shows that the consumer has reached the wait, so the interruption or the
        // stop has a wait to end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock->dueTimes().size() > waitsBefore; }, 30000));
        if (interrupt)
            consumer->requestInterruption();
        else
            playback->stop();
        const bool joined = consumer->wait(30000);
        EXPECT_TRUE(joined);
        EXPECT_TRUE(ended);
        if (!joined)
        {
            clock->advance(std::chrono::hours(48)); // lets the thread end before it is deleted
            consumer->wait();
        }
        delete consumer;
        // An interruption concerns only the consumer's thread and leaves the replay active; a stop
        // ends the replay.
        EXPECT_EQ(playback->isActive(), interrupt);
    }
}

TEST_F(Playback, AnInterruptedWaitForAFrameKeepsItForTheNextAcquisition)
{
    // The acquisition thread is interrupted while its frame is still being
    // built; the replay stays, and the next acquisition replays every frame.
    configuration.deviceConfiguration()->metrics()->setFrameRepetitionTimeS(0.0f);
    ASSERT_TRUE(playback->load(record("held", "bin", 4, 4)));
    // Set before the resume, so that no frame can be finished until the broker is released.
    broker.hold(true);
    playback->resume();
    // Frames count as queued before they are built: all four are here while the broker still holds
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback->queuedFrames() == 4; }, 30000));
    std::pair<bool, SharedFrame> interrupted{false, nullptr};
    QThread* acquisition =
        QThread::create([&] { interrupted = playback->getFrame(*configuration.deviceConfiguration()); });
    acquisition->start();
    // The first frame is taken from the queue: the thread waits for it.
    const bool waiting = QTest::qWaitFor([&] { return playback->queuedFrames() == 3; }, 30000);
    acquisition->requestInterruption();
    // The broker is still holding, so a thread that ends now was ended by the interruption and not
    // by a finished frame.
    const bool joined = acquisition->wait(30000);
    // Released before the unbounded wait, so the thread can finish even if the interruption had no
    // effect.
    broker.hold(false);
    acquisition->wait();
    delete acquisition;
    // The assertions come after the cleanup, because a fatal one before it would return with the
    // thread running and the broker held.
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(joined);
    EXPECT_EQ(interrupted, (std::pair<bool, SharedFrame>{true, nullptr}));
    EXPECT_TRUE(playback->isActive());

    const std::vector<SharedFrame> frames = play();
    // All four frames come, including the one already taken from the queue when the thread was
    // interrupted. Dropping it would leave three, starting at frame 1.
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_TRUE(inOrder(frames));
    EXPECT_FALSE(playback->isActive());
}

TEST_F(Playback, PausedReplayWaitsForTheResumeInsteadOfSpinning)
{
    // No interval to wait for: only the pause wait holds the consumer back.
    configuration.deviceConfiguration()->metrics()->setFrameRepetitionTimeS(0.0f);
    ASSERT_TRUE(playback->load(record("rec", "bin", 4, 4)));
    const IRadarPlaybackClock::TimePoint start = clock->now();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(playback->getFrame(*configuration.deviceConfiguration()),
                  (std::pair<bool, SharedFrame>{true, nullptr}));
    // The manual clock shows the time spent waiting. Calls that returned at once would leave it
    // where it was, and the consumer would loop without a rest.
    EXPECT_GE(clock->now() - start, 5 * RadarPlayback::kPauseWait);
    EXPECT_EQ(play().size(), 4u);
}

TEST_F(Playback, StopDropsTheFramesReadAhead)
{
    ASSERT_TRUE(playback->load(record("long", "bin", 100, 100)));
    playback->resume();
    // Waits for at least one chunk, so that the stop has frames to drop while the reader may be
    // busy with more.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return playback->queuedFrames() >= RadarPlayback::kChunkFrames; }, 30000));
    playback->stop();
    EXPECT_EQ(playback->queuedFrames(), 0u);
    // Nor does a chunk that the reader was reading come in afterwards.
    QTest::qWait(20);
    // Checked a second time because a chunk finished by the reader just after the stop would fill
    // the queue again.
    EXPECT_EQ(playback->queuedFrames(), 0u);
    EXPECT_EQ(playback->getFrame(*configuration.deviceConfiguration()),
              (std::pair<bool, SharedFrame>{false, nullptr}));
}

TEST(RadarSteadyClock, AWaitEndsWhenDoneHoldsNotifiedOrNot)
{
    using namespace std::chrono;
    // A wait of an hour: only done can end it within the test's bound.
    for (const bool notify : {true, false})
    {
        SCOPED_TRACE(notify ? "notified" : "not notified");
        RadarSteadyClock clock;
        std::mutex mutex;
        std::condition_variable condition;
        std::atomic<bool> done{false};
        // -1 means that the wait has not returned; afterwards it is 1 or 0 for true or false. The
        // check for 1 thus also fails for a waiter that is still stuck.
        std::atomic<int> result{-1};
        QThread* waiter = QThread::create(
            [&]
            {
                std::unique_lock<std::mutex> lock(mutex);
                result =
                    clock.waitUntil(lock, condition, clock.now() + hours(1), [&] { return done.load(); });
            });
        waiter->start();
        // Gives the waiter time to fall asleep. The outcome does not depend on it, since a wait
        // entered later finds done already set.
        QTest::qWait(30);
        {
            // Under the mutex, done cannot change between the waiter's test of it and its falling
            // asleep, where a notification would be lost.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        // Without the notification the clock has to look at done again by itself, well before the
        // hour is over.
        if (notify)
            condition.notify_all();
        EXPECT_TRUE(waiter->wait(30000));
        EXPECT_EQ(result, 1);
        if (waiter->isRunning())
            std::abort(); // an hour-long wait cannot be left behind
        delete waiter;
    }
    // The opposite case: done never holds, so the wait has to end at its due time after 5 ms and
    // return false.
    RadarSteadyClock clock;
    std::mutex mutex;
    std::condition_variable condition;
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_FALSE(clock.waitUntil(lock, condition, clock.now() + milliseconds(5), [] { return false; }));
}
