#include <Radar/FMCW/StandardMode/RadarPlayback.h>

#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/RadarFileType.h>
#include <Radar/FMCW/StandardMode/RadarRecordingSettingsFile.h>
#include <Radar/FMCW/StandardMode/RadarReplayChecks.h>

#include <Core/RegularFile.h>

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <limits>

RadarPlayback::RadarPlayback(IBroker* broker, IRadarConfiguration* configuration,
                             RadarConfigurationUtils* utils, QObject* parent)
    : IRadarPlayback(parent), m_broker(broker), m_configuration(configuration), m_utils(utils),
      m_chunkQueue(std::make_shared<ChunkQueue>()), m_pool(QThreadPool::globalInstance()),
      m_clock(std::make_shared<RadarSteadyClock>())
{
}

RadarPlayback::~RadarPlayback()
{
    shutDownReplay();
    reset();
}

void RadarPlayback::setClock(std::shared_ptr<IRadarPlaybackClock> clock)
{
    if (clock)
        m_clock = std::move(clock);
}

size_t RadarPlayback::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_frameQueue.size();
}

bool RadarPlayback::isSupportedFile(const QString& path) const
{
    return radarFileType(path) != RadarFileTypeUnknown;
}

bool RadarPlayback::isPaused() const
{
    return m_paused;
}

bool RadarPlayback::isActive() const
{
    return m_active;
}

bool RadarPlayback::isOpening() const
{
    return m_opening;
}

void RadarPlayback::setOpening(bool opening)
{
    if (m_opening.exchange(opening) != opening)
        emit isOpeningChanged(opening);
}

int RadarPlayback::totalFramesNumber() const
{
    return clampedFrameCount(m_totalFrames);
}

void RadarPlayback::wakeWaiters()
{
    // Taken so that a waiter between its check and its wait cannot miss the change.
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
    }
    m_frameCondition.notify_all();
}

void RadarPlayback::pause()
{
    if (m_active && !m_paused.exchange(true))
    {
        emit isPausedChanged(true);
        wakeWaiters();
    }
}

void RadarPlayback::resume()
{
    if (m_active && m_paused.exchange(false))
    {
        m_restartSchedule = true;
        emit isPausedChanged(false);
        wakeWaiters();
    }
}

void RadarPlayback::stop()
{
    if (!m_active.exchange(false))
    {
        // Ended already; an end still on its way is announced now, so that
        // whoever stops before loading anew sees it before the new replay.
        if (QThread::currentThread() == thread())
            announcePendingEnd();
        return;
    }
    setOpening(false);
    announceEnd();
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_frameQueue.clear();
    }
    m_frameCondition.notify_all();
}

void RadarPlayback::announceEnd()
{
    if (QThread::currentThread() == thread())
    {
        m_endPending = false;
        emit isActiveChanged(false);
        return;
    }
    // The acquisition thread found the end of the recording. The notice goes
    // to the GUI thread, where a replay loaded meanwhile must not take it for
    // its own end: whichever of load, stop or this call comes first announces
    // it, once.
    m_endPending = true;
    QMetaObject::invokeMethod(
        this, [this] { announcePendingEnd(); }, Qt::QueuedConnection);
}

void RadarPlayback::announcePendingEnd()
{
    if (m_endPending.exchange(false))
        emit isActiveChanged(false);
}

void RadarPlayback::shutDownReplay()
{
    stop();
    wakeWaiters();
    if (m_readerThread)
    {
        m_readerThread->wait();
        delete m_readerThread.data();
    }
    std::unique_lock<std::mutex> lock(m_chunkQueue->tasksMutex);
    m_chunkQueue->tasksDone.wait(lock, [this] { return m_chunkQueue->runningTasks == 0; });
}

void RadarPlayback::reset()
{
    m_recordingPath.clear();
    m_settingsPath.clear();
    m_suffix.clear();
    m_reader.reset();
    m_active = false;
    m_paused = false;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_frameQueue.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_chunkQueue->mutex);
        m_chunkQueue->chunks.clear();
    }
    m_geometry = Geometry{};
    m_samplesPerFrame = 0;
    m_framesRemaining = 0;
    m_lastChunkSize = 0;
    m_readAheadFrames = kReadAheadFrames;
    m_totalFrames = 0;
    setOpening(false);
    m_settingsFrames = 0;
    m_restartSchedule = true;
}

bool RadarPlayback::fail(const QString& message, const QString& details)
{
    m_reader.reset();
    emit triggerEvent(RadarEventCode::Error, message, details);
    return false;
}

std::shared_ptr<IRadarFileReader> RadarPlayback::createReader(const QString& path)
{
    RadarRecordingUserSettings* recording = m_configuration && m_configuration->userSettings()
                                                ? m_configuration->userSettings()->recording()
                                                : nullptr;
    std::shared_ptr<IRadarFileReader> reader = makeRadarFileReader(path);
    if (!reader)
        return nullptr;
    // A data file's frame count is kept under its own key of the settings.
    const bool text = radarFileType(path) == RadarFileTypeTxt;
    m_settingsFrames = !recording ? 0 : text ? recording->parsedData() : recording->recordedData();
    m_framesRemaining = static_cast<uint64_t>(std::max(0, m_settingsFrames));
    return reader;
}

bool RadarPlayback::load(const QUrl& url)
{
    // A replay that runs ends first: its reader and tasks must be gone
    // before anything they use is reset.
    shutDownReplay();
    reset();

    m_recordingPath = url.toLocalFile();
    m_suffix = QFileInfo(m_recordingPath).suffix();
    // Only the ending names the settings file: a folder called like a
    // recording's ending in the path stays as it is.
    m_settingsPath = m_recordingPath;
    const QString ending = QStringLiteral("raw.") + m_suffix;
    if (m_settingsPath.endsWith(ending))
        m_settingsPath.replace(m_settingsPath.size() - ending.size(), ending.size(), QStringLiteral("json"));
    const QString recordingName = QFileInfo(m_recordingPath).fileName();
    const QString settingsName = QFileInfo(m_settingsPath).fileName();

    if (isSupportedFile(m_recordingPath))
    {
        // Checked before anything opens them: a FIFO would block the GUI thread.
        const QString notAFile = RegularFile::check(m_recordingPath);
        if (!notAFile.isEmpty())
            return fail(QStringLiteral("Cannot read data from file!"), notAFile);
    }

    const QString error = m_configuration ? m_configuration->loadPlaybackConfiguration(m_settingsPath)
                                          : QStringLiteral("No configuration manager");
    if (!error.isEmpty())
        return fail(QStringLiteral("Cannot load configuration file for playback"),
                    QStringLiteral("%1: %2").arg(m_settingsPath, error));

    m_reader = createReader(m_recordingPath);
    if (!m_reader || !m_reader->isValid(m_recordingPath))
        return fail(QStringLiteral("This file for playback is not supported"),
                    QStringLiteral("%1 is not a recording of the radar boards.").arg(m_recordingPath));

    RadarFileHeader header;
    if (!m_reader->open(m_recordingPath, QIODevice::ReadOnly) || !m_reader->readHeader(header))
        return fail(QStringLiteral("Cannot read data from file!"),
                    QStringLiteral("The header of %1 cannot be read.").arg(m_recordingPath));

    const QString headerFault = RadarReplayChecks::headerFault(header, recordingName);
    if (!headerFault.isEmpty())
        return fail(QStringLiteral("Cannot read data from file!"), headerFault);
    if (m_configuration->deviceConfiguration())
    {
        const QString mismatch = RadarReplayChecks::settingsMismatch(
            header, *m_configuration->deviceConfiguration(), recordingName, settingsName);
        if (!mismatch.isEmpty())
            return fail(QStringLiteral("The recording does not match its settings file"), mismatch);
    }

    m_geometry = Geometry{header.Samples_per_Chirp, header.Chirps_per_Frame,
                          radarFileEnabledAntennas(header.Mask_Tx_Antennas),
                          radarFileEnabledAntennas(header.Mask_Rx_Antennas)};
    // Within the boards' limits the product always fits; checked all the same.
    if (!radarFileSamplesPerFrame(header, m_samplesPerFrame))
        return fail(
            QStringLiteral("Cannot read data from file!"),
            QStringLiteral("The header of %1 describes frames that cannot be sized.").arg(recordingName));
    if (!boundFrames())
        return false;

    if (radarFileType(m_recordingPath) == RadarFileTypeBin)
        emit totalFramesNumberChanged(clampedFrameCount(m_totalFrames));

    startReading();
    if (m_readerThread && !m_readerThread->isRunning())
    {
        // A text recording is counted by the reader thread first.
        setOpening(radarFileType(m_recordingPath) == RadarFileTypeTxt);
        m_active = true;
        emit isActiveChanged(true);
        pause();
        m_readerThread->start(QThread::InheritPriority);
    }
    return true;
}

bool RadarPlayback::boundFrames()
{
    // The read-ahead holds at most a bounded number of bytes, and at least
    // one frame; chunks are no larger than the read-ahead.
    const uint64_t frameBytes = 4u * m_samplesPerFrame;
    m_readAheadFrames =
        static_cast<size_t>(std::clamp<uint64_t>(kReadAheadBytes / frameBytes, 1, kReadAheadFrames));
    if (radarFileType(m_recordingPath) != RadarFileTypeBin)
        return true; // counted by countFrames
    // The file size is trusted over the frame count of the settings file,
    // which a recording cut short by a crash does not update.
    const uint64_t data = radarFileDataBytes(QFileInfo(m_recordingPath).size());
    const uint64_t record = radarFileRecordBytes(m_samplesPerFrame);
    return takeFrameCount(data / record, data % record != 0);
}

bool RadarPlayback::takeFrameCount(uint64_t frames, bool cutShort, bool bareCarriageReturns)
{
    // Said of a last frame cut short whose lines end in a carriage return alone.
    const QString why = bareCarriageReturns
                            ? QStringLiteral(" Its lines end in a carriage return alone; the lines "
                                             "of a text recording end in a line feed.")
                            : QString();
    const QString name = QFileInfo(m_recordingPath).fileName();
    const uint64_t settingsFrames = static_cast<uint64_t>(std::max(0, m_settingsFrames));
    if (frames == 0)
        return fail(
            QStringLiteral("Cannot read data from file!"),
            cutShort
                ? QStringLiteral("%1 holds no whole frame of %2 samples.").arg(name).arg(m_samplesPerFrame) +
                      why
                : QStringLiteral("%1 holds no frames.").arg(name));
    if (frames != settingsFrames || cutShort)
    {
        QString details = QStringLiteral("%1 holds %2 frames to replay; its settings file names %3.")
                              .arg(name)
                              .arg(frames)
                              .arg(settingsFrames);
        if (cutShort)
            details += QStringLiteral(" Its last frame is cut short.") + why;
        emit triggerEvent(RadarEventCode::Warning, QStringLiteral("The recording is incomplete"), details);
    }
    m_framesRemaining = frames;
    m_totalFrames = frames;
    return true;
}

bool RadarPlayback::countTextFrames(const QString& path, uint64_t samplesPerFrame,
                                    RadarReplayChecks::TextFrameCount& count,
                                    const std::atomic<bool>& keepGoing)
{
    return RadarReplayChecks::countTextFrames(path, samplesPerFrame, count, &keepGoing);
}

bool RadarPlayback::countFrames()
{
    RadarReplayChecks::TextFrameCount count;
    // A text file is counted too: a conversion that was killed leaves frames
    // that its settings file does not count, and a cut one a part of a frame.
    const bool counted = countTextFrames(m_recordingPath, m_samplesPerFrame, count, m_active);
    if (!m_active)
        return false; // stopped meanwhile
    bool ok = false;
    const QString fault =
        RadarReplayChecks::textFrameFault(count, m_samplesPerFrame, QFileInfo(m_recordingPath).fileName());
    if (!counted)
        fail(QStringLiteral("Cannot read data from file!"),
             QStringLiteral("%1 cannot be read to its end.").arg(m_recordingPath));
    else if (!fault.isEmpty())
        fail(QStringLiteral("Cannot read data from file!"), fault);
    else
        ok = takeFrameCount(count.frames, count.cutShort, count.lastBareCarriageReturns);
    // The replay ends before its opening does, so that no one sees an opened
    // replay without frames.
    if (!ok)
    {
        stop();
        return false;
    }
    emit totalFramesNumberChanged(clampedFrameCount(m_totalFrames));
    setOpening(false);
    wakeWaiters();
    return true;
}

void RadarPlayback::startReading()
{
    if (m_readerThread)
        return;
    QThread* thread = QThread::create([this] { readLoop(); });
    m_readerThread = thread;
    connect(thread, &QThread::finished, this, &IRadarPlayback::finished);
    // Its own end deletes it: the late end of an earlier reader must not
    // delete the reader of a replay loaded since.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

bool RadarPlayback::waitToRead()
{
    std::unique_lock<std::mutex> lock(m_frameMutex);
    m_frameCondition.wait(
        lock, [this]
        { return !m_active || (!m_paused && m_frameQueue.size() + chunkFrames() <= m_readAheadFrames); });
    return m_active;
}

void RadarPlayback::readLoop()
{
    if (m_opening && !countFrames())
        return;
    uint64_t remaining = m_framesRemaining - m_lastChunkSize;
    const uint64_t total = remaining;
    while (m_active)
    {
        if (remaining == 0)
            return;
        if (!waitToRead())
            return;
        const uint64_t n = std::min(chunkFrames(), remaining);
        Chunk chunk = readChunk(n);
        const uint64_t got = chunk.records.size();
        if (got > 0)
            enqueueChunk(std::move(chunk));
        if (got < n)
        {
            // Nothing is invented for what the file does not give: the
            // replay ends after the frames read so far. Reported before the
            // count drops, so the message comes before the end of the replay.
            emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot read data from file!"),
                              QStringLiteral("Frame %1 of %2 cannot be read; the replay ends before it.")
                                  .arg(total - remaining + got + 1)
                                  .arg(total));
            m_framesRemaining -= std::min<uint64_t>(m_framesRemaining, remaining - got);
            return;
        }
        remaining -= n;
    }
}

RadarPlayback::Chunk RadarPlayback::readChunk(uint64_t n)
{
    m_lastChunkSize = n;
    Chunk chunk;
    chunk.records.reserve(static_cast<size_t>(n));
    std::vector<RadarFileFrame> one(1);
    for (uint64_t i = 0; i < n; ++i)
    {
        if (!m_reader->readFrames(1, m_samplesPerFrame, one))
            break;
        chunk.records.push_back(std::move(one[0]));
        one[0] = RadarFileFrame{};
    }
    return chunk;
}

void RadarPlayback::enqueueChunk(Chunk chunk)
{
    chunk.promises.resize(chunk.records.size());
    {
        // Futures first, in file order, so each exists before its task runs.
        // A replay stopped while the chunk was read keeps nothing of it.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (!m_active)
            return;
        for (std::promise<SharedFrame>& promise : chunk.promises)
            m_frameQueue.push_back(promise.get_future());
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_chunkQueue->mutex);
        m_chunkQueue->chunks.push_back(std::move(chunk));
    }
    {
        std::lock_guard<std::mutex> lock(m_chunkQueue->tasksMutex);
        ++m_chunkQueue->runningTasks;
    }
    m_pool->start(new Task(m_broker, m_chunkQueue, m_geometry));
}

RadarPlaybackSchedule::Interval RadarPlayback::currentInterval() const
{
    if (!m_configuration || !m_configuration->deviceConfiguration() || !m_configuration->userSettings())
        return RadarPlaybackSchedule::Interval(0);
    const float period = m_configuration->deviceConfiguration()->metrics()->frameRepetitionTimeS();
    const int speed = m_configuration->userSettings()->playback()->playbackSpeed();
    return RadarPlaybackSchedule::interval(period, speed);
}

bool RadarPlayback::stopRequested() const
{
    return !m_active || QThread::currentThread()->isInterruptionRequested();
}

std::pair<bool, SharedFrame> RadarPlayback::getFrame(RadarDeviceConfiguration& cfg)
{
    Q_UNUSED(cfg)
    if (m_restartSchedule.exchange(false))
        m_schedule.restart();
    {
        // Waited for on the condition that stop notifies, never in a plain
        // sleep: a frame period of seconds must not hold up a stop.
        const TimePoint due = m_schedule.next(m_clock->now(), currentInterval());
        std::unique_lock<std::mutex> lock(m_frameMutex);
        m_clock->waitUntil(lock, m_frameCondition, due, [this] { return stopRequested(); });
    }

    if (!m_active)
        return {false, nullptr};
    if (stopRequested())
        return {true, nullptr}; // the acquisition loop ends; the replay stays
    if (m_paused || m_opening)
    {
        // Waits for the resume (or the count) rather than coming back at once, so a short
        // interval does not turn the acquisition loop into a spin.
        std::unique_lock<std::mutex> lock(m_frameMutex);
        m_clock->waitUntil(lock, m_frameCondition, m_clock->now() + kPauseWait,
                           [this] { return stopRequested() || (!m_paused && !m_opening); });
        m_restartSchedule = true;
        return {true, nullptr};
    }

    std::future<SharedFrame> front;
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (!m_frameQueue.empty())
        {
            front = std::move(m_frameQueue.front());
            m_frameQueue.pop_front();
        }
    }
    if (!front.valid())
    {
        if (m_framesRemaining == 0)
            stop(); // the end of the recording
        return {true, nullptr};
    }
    m_frameCondition.notify_all(); // room for the reader

    // Waited for without the queue's mutex, so stop and the reader go on,
    // and in slices, so a stop meanwhile is seen.
    SharedFrame frame;
    bool ready = false;
    for (auto waited = std::chrono::milliseconds(0); !ready && waited < kFrameWait && !stopRequested();
         waited += kFrameWaitSlice)
        ready = front.wait_for(kFrameWaitSlice) == std::future_status::ready;
    if (ready)
    {
        try
        {
            frame = front.get();
        }
        catch (const std::future_error&)
        {
            frame = nullptr;
        }
    }
    if (!ready && stopRequested())
    {
        // When only the acquisition thread was interrupted the replay stays,
        // and the frame still being built is the first the next acquisition
        // gets. After a stop it goes with the rest of the queue.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (!m_active)
            return {false, nullptr};
        m_frameQueue.push_front(std::move(front));
        return {true, nullptr};
    }
    if (m_framesRemaining > 0)
        --m_framesRemaining;
    if (!frame)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot create frame for playback"),
                          QStringLiteral("%1 matrices of %2 x %3 samples")
                              .arg(m_geometry.txAntennas * m_geometry.rxAntennas)
                              .arg(m_geometry.chirpsPerFrame)
                              .arg(m_geometry.samplesPerChirp));
        stop();
        return {true, nullptr};
    }
    return {true, frame};
}
