#pragma once
// Replays a recording (".raw.bin" or ".raw.txt" with its ".json" settings
// file) as if a board delivered it. A reader thread reads chunks of up to 4
// frames, at most kReadAheadFrames ahead of the consumer, so memory stays
// flat however long the recording is; tasks on the global thread pool turn
// the records into SDK frames; the acquisition thread takes them in file
// order through getFrame, paced at the recorded frame period divided by the
// user's playback speed.
//
// load, pause, resume, stop and the queries run on the GUI thread. A
// recording is checked against the file's real size before anything is
// sized by its header; the replay delivers the whole frames the file holds
// and stops with a message at a read error, never inventing frames. The
// frames of a text recording are counted by a scan of the whole file, which
// the reader thread makes before it reads: load returns at once, and the
// replay is active and opening until the count is known.

#include <Radar/FMCW/Common/IRadarPlayback.h>
#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackClock.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackSchedule.h>
#include <Radar/FMCW/StandardMode/RadarReplayChecks.h>

#include <QPointer>
#include <QRunnable>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class IBroker;
class IRadarConfiguration;
class QThread;
class QThreadPool;
class RadarConfigurationUtils;

class RadarPlayback : public IRadarPlayback
{
    Q_OBJECT

public:
    using TimePoint = IRadarPlaybackClock::TimePoint;
    static constexpr uint64_t kChunkFrames = 4;
    static constexpr size_t kReadAheadFrames = 16;
    // The read-ahead of large frames is bounded by their bytes instead: the
    // records read and the frames built but not taken hold at most this
    // many sample bytes, or one frame where a frame is larger.
    static constexpr uint64_t kReadAheadBytes = 32u * 1024u * 1024u;
    // How long getFrame waits for a frame being built before it gives up.
    static constexpr std::chrono::seconds kFrameWait{30};
    // The slices of that wait, between which a stop is seen.
    static constexpr std::chrono::milliseconds kFrameWaitSlice{20};
    // How long a paused getFrame waits for the resume at most.
    static constexpr std::chrono::milliseconds kPauseWait{100};

    // The four values of the header that shape a frame.
    struct Geometry
    {
        uint32_t samplesPerChirp = 0;
        uint32_t chirpsPerFrame = 0;
        uint32_t txAntennas = 0;
        uint32_t rxAntennas = 0;
    };

    // What the reader thread queues and the pool tasks work off: records
    // read from the file, each with the promise of its frame.
    struct Chunk
    {
        std::vector<RadarFileFrame> records;
        std::vector<std::promise<SharedFrame>> promises;
    };
    struct ChunkQueue
    {
        std::recursive_mutex mutex;
        std::deque<Chunk> chunks;
        // Tasks started and not yet ended; the destructor waits for them.
        std::mutex tasksMutex;
        std::condition_variable tasksDone;
        int runningTasks = 0;
    };

    // Builds the frames of the front chunk. It shares the chunk queue, so it
    // never reaches into a playback that is gone. Every promise is fulfilled,
    // with null when the broker cannot make a frame.
    class Task : public QRunnable
    {
    public:
        Task(IBroker* broker, std::shared_ptr<ChunkQueue> queue, const Geometry& geometry);
        ~Task() override;
        void run() override;

    private:
        SharedFrame build(const RadarFileFrame& record) const;

        IBroker* const m_broker;
        const std::shared_ptr<ChunkQueue> m_queue;
        const Geometry m_geometry;
    };

    // None of the pointers is owned; utils may be null.
    RadarPlayback(IBroker* broker, IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                  QObject* parent = nullptr);
    // Stops the replay, joins the reader thread, then waits for the frame tasks.
    ~RadarPlayback() override;

    bool isSupportedFile(const QString& path) const override;
    bool load(const QUrl& url) override;
    void pause() override;
    void resume() override;
    void stop() override;
    bool isPaused() const override;
    bool isActive() const override;
    bool isOpening() const override;
    // The frames this replay delivers: the whole frames of the file, at most
    // the count the settings file names for a ".raw.txt".
    int totalFramesNumber() const override;

    virtual std::shared_ptr<IRadarFileReader> createReader(const QString& path);
    virtual void startReading();
    // Counts the whole frames of a text recording, on the reader thread;
    // false when it cannot be read or once keepGoing is false.
    virtual bool countTextFrames(const QString& path, uint64_t samplesPerFrame,
                                 RadarReplayChecks::TextFrameCount& count,
                                 const std::atomic<bool>& keepGoing);

    std::pair<bool, SharedFrame> getFrame(RadarDeviceConfiguration& cfg) override;

    // The clock that paces getFrame (the steady clock unless replaced).
    void setClock(std::shared_ptr<IRadarPlaybackClock> clock);
    // Frames read and not yet taken by getFrame.
    size_t queuedFrames() const;
    // The most frames read ahead, and the most read at once.
    size_t readAheadFrames() const { return m_readAheadFrames; }
    uint64_t chunkFrames() const { return std::min<uint64_t>(kChunkFrames, m_readAheadFrames); }

private:
    void reset();
    // Ends a replay that runs and waits until its reader and tasks are done.
    void shutDownReplay();
    // Tells that the replay ended: at once on the GUI thread, queued from another.
    void announceEnd();
    // Announces an end queued from another thread, unless it was announced.
    void announcePendingEnd();
    bool fail(const QString& message, const QString& details = QString());
    // How many frames the file can hold, checked against its size; false
    // with a message when not even one frame fits. A text file is counted
    // later, by countFrames.
    bool boundFrames();
    // Takes the whole frames found (of a file with a cut last frame when
    // cutShort): warns where the settings file names another count; false
    // with a message when there is none.
    bool takeFrameCount(uint64_t frames, bool cutShort, bool bareCarriageReturns = false);
    // On the reader thread: counts a text recording's frames; false when the
    // replay ends instead (stopped meanwhile, unreadable, no frames).
    bool countFrames();
    void setOpening(bool opening);
    void readLoop();
    // Reads up to n frames one by one; a failure ends the replay's frames there.
    Chunk readChunk(uint64_t n);
    void enqueueChunk(Chunk chunk);
    // Whether the reader may read on (wakes up for stop, pause and consumption).
    bool waitToRead();
    void wakeWaiters();
    RadarPlaybackSchedule::Interval currentInterval() const;
    // The replay ended, or the thread that asks for frames is asked to end.
    bool stopRequested() const;

    IBroker* const m_broker;
    IRadarConfiguration* const m_configuration;
    RadarConfigurationUtils* const m_utils;

    QString m_recordingPath;
    QString m_settingsPath;
    QString m_suffix;
    QPointer<QThread> m_readerThread;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_paused{false};
    // An end found by the acquisition thread and not yet announced.
    std::atomic<bool> m_endPending{false};
    // A text recording whose frames are being counted.
    std::atomic<bool> m_opening{false};

    std::shared_ptr<ChunkQueue> m_chunkQueue;
    mutable std::mutex m_frameMutex;
    std::condition_variable m_frameCondition;
    std::deque<std::future<SharedFrame>> m_frameQueue;
    QThreadPool* m_pool;

    Geometry m_geometry;
    uint64_t m_samplesPerFrame = 0;
    // Frames still to be delivered; lowered by the reader when the file
    // ends early.
    std::atomic<uint64_t> m_framesRemaining{0};
    uint64_t m_lastChunkSize = 0;
    size_t m_readAheadFrames = kReadAheadFrames;
    std::atomic<uint64_t> m_totalFrames{0};
    int m_settingsFrames = 0;
    std::shared_ptr<IRadarFileReader> m_reader;

    std::shared_ptr<IRadarPlaybackClock> m_clock;
    // Used by getFrame only; the other threads ask for a fresh start.
    RadarPlaybackSchedule m_schedule;
    std::atomic<bool> m_restartSchedule{true};
};
