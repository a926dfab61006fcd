#include <Radar/FMCW/StandardMode/RadarFileParsing.h>

#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/StandardMode/IRadarFileReader.h>
#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>
#include <Radar/FMCW/StandardMode/RadarFileType.h>
#include <Radar/FMCW/StandardMode/RadarRecordingSettingsFile.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

// What the conversion thread works on. It is shared with the thread, so a
// conversion left running after a bounded stop never reaches into a destroyed
// object; `owner` is cleared then and nothing more is reported.
struct RadarFileParsing::Run
{
    std::recursive_mutex mutex;
    RadarFileParsing* owner = nullptr;
    std::shared_ptr<IRadarFileReader> reader;
    std::shared_ptr<IRadarFileWriter> writer;
    QString sourcePath;
    QString destinationPath;
    QString settingsPath;
    std::atomic<uint64_t> converted{0};
    bool finishedReported = false;

    // Calls report on the owner while it is attached.
    template <typename Report> void toOwner(Report report)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (owner)
            report(*owner);
    }

    void releaseFiles()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        reader.reset();
        writer.reset();
    }
};

RadarFileParsing::RadarFileParsing(IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                                   const QString& sourcePath, const QString& destinationPath,
                                   const QString& settingsPath)
    : m_configuration(configuration), m_utils(utils), m_sourcePath(sourcePath),
      m_destinationPath(destinationPath), m_settingsPath(settingsPath)
{
}

RadarFileParsing::~RadarFileParsing()
{
    if (m_thread && m_thread->isRunning() && QThread::currentThread() != m_thread)
        m_thread->requestInterruption();
    waitForThread();
    if (m_run)
    {
        std::lock_guard<std::recursive_mutex> lock(m_run->mutex);
        m_run->owner = nullptr;
        m_run->releaseFiles();
    }
}

uint64_t RadarFileParsing::convertedFrames() const
{
    return m_run ? m_run->converted.load() : 0;
}

std::shared_ptr<IRadarFileReader> RadarFileParsing::createReader(const QString& path)
{
    return makeRadarFileReader(path);
}

std::shared_ptr<IRadarFileWriter> RadarFileParsing::createWriter(const QString& path)
{
    return makeRadarFileWriter(path);
}

void RadarFileParsing::start()
{
    if (m_run)
        return;
    m_run = std::make_shared<Run>();
    m_run->owner = this;
    m_run->sourcePath = m_sourcePath;
    m_run->destinationPath = m_destinationPath;
    m_run->settingsPath = m_settingsPath;

    std::shared_ptr<IRadarFileReader> reader = createReader(m_sourcePath);
    std::shared_ptr<IRadarFileWriter> writer = createWriter(m_destinationPath);
    QString failure;
    QString details;
    if (!reader || !reader->open(m_sourcePath, QIODevice::ReadOnly))
    {
        failure = QStringLiteral("Cannot parse from source file!");
        details = QStringLiteral("%1 cannot be read.").arg(m_sourcePath);
    }
    else if (!writer || !writer->open(m_destinationPath, QIODevice::WriteOnly))
    {
        failure = QStringLiteral("Cannot parse to destination file!");
        const QString reason = writer ? writer->errorString() : QString();
        details = reason.isEmpty()
                      ? QStringLiteral("%1 cannot be created.").arg(m_destinationPath)
                      : QStringLiteral("%1 cannot be created: %2").arg(m_destinationPath, reason);
    }
    if (!failure.isEmpty())
    {
        // Nothing runs: the conversion is over at once, so its owner can release it.
        m_run->finishedReported = true;
        emit errorDetected(failure, details);
        emit finished();
        return;
    }
    m_run->reader = std::move(reader);
    m_run->writer = std::move(writer);
    startThread();
}

void RadarFileParsing::startThread()
{
    if (m_thread || !m_run)
        return;
    std::shared_ptr<Run> run = m_run;
    m_thread = QThread::create([run] { convert(run); });
    m_thread->start(QThread::InheritPriority);
}

void RadarFileParsing::waitForThread()
{
    if (!m_thread)
        return;
    QThread* thread = m_thread;
    m_thread = nullptr;
    if (thread->isRunning())
    {
        thread->quit();
        if (!thread->wait(kStopTimeoutMs))
        {
            // Never terminated: it may hold a lock. It ends after its chunk
            // and deletes its thread object then.
            qWarning() << "The conversion to" << m_destinationPath << "did not end within" << kStopTimeoutMs
                       << "ms; it is left to end on its own";
            if (m_run)
            {
                std::lock_guard<std::recursive_mutex> lock(m_run->mutex);
                m_run->owner = nullptr;
            }
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                thread->deleteLater();
            return;
        }
    }
    delete thread;
}

void RadarFileParsing::stop()
{
    if (m_thread && m_thread->isRunning() && QThread::currentThread() != m_thread)
    {
        m_thread->requestInterruption();
        waitForThread();
    }
    bool report = true;
    if (m_run)
    {
        std::lock_guard<std::recursive_mutex> lock(m_run->mutex);
        m_run->releaseFiles();
        report = !m_run->finishedReported;
        m_run->finishedReported = true;
    }
    if (report)
        emit finished();
}

void RadarFileParsing::storeParsedData(int frames)
{
    if (m_configuration && m_configuration->userSettings())
        m_configuration->userSettings()->recording()->setParsedData(frames);
}

void RadarFileParsing::convert(const std::shared_ptr<Run>& run)
{
    if (!run)
        return;
    std::shared_ptr<IRadarFileReader> reader;
    std::shared_ptr<IRadarFileWriter> writer;
    {
        std::lock_guard<std::recursive_mutex> lock(run->mutex);
        reader = run->reader;
        writer = run->writer;
    }
    // details: empty for a source that is no recording, else the text file
    // and the system's reason.
    auto reportFailure = [&run](const QString& details = QString())
    {
        run->toOwner([details](RadarFileParsing& owner)
                     { emit owner.errorDetected(QStringLiteral("Cannot parse file!"), details); });
    };
    // A text file that holds no frame is of no use and goes; one cut short is
    // kept with its whole frames and named as cut.
    auto writeFailure = [&run, &writer](uint64_t converted, uint64_t frames)
    {
        QString reason = writer->errorString();
        if (reason.isEmpty())
            reason = QStringLiteral("Unknown error");
        const QString note = converted > 0
                                 ? QStringLiteral("The text file is incomplete: it holds %1 of %2 frames.")
                                       .arg(converted)
                                       .arg(frames)
                                 : QStringLiteral("The text file was removed.");
        return QStringLiteral("%1: %2. %3").arg(run->destinationPath, reason, note);
    };
    // Files closed first: whoever reacts to finished finds the text file complete.
    // removeText: the text file goes; cutAt >= 0: it is cut to that length.
    auto finish = [&run, &reader, &writer](bool removeText = false, qint64 cutAt = -1)
    {
        reader.reset();
        writer.reset();
        run->releaseFiles();
        if (removeText)
            QFile::remove(run->destinationPath);
        else if (cutAt >= 0)
            QFile::resize(run->destinationPath, cutAt);
        run->toOwner(
            [&run](RadarFileParsing& owner)
            {
                if (!run->finishedReported)
                {
                    run->finishedReported = true;
                    emit owner.finished();
                }
                emit owner.convertingToTxt(0);
            });
    };

    RadarFileHeader header;
    uint64_t samplesPerFrame = 0;
    // The geometry is checked as well: a corrupted header must not size the frames.
    if (!reader || !writer || !reader->readHeader(header) ||
        !radarFileSamplesPerFrame(header, samplesPerFrame))
    {
        reportFailure();
        finish(true);
        return;
    }
    if (!writer->writeHeader(header))
    {
        reportFailure(writeFailure(0, 0));
        finish(true);
        return;
    }

    // Whole frames only: a partial last frame is not counted.
    const uint64_t data = radarFileDataBytes(QFileInfo(run->sourcePath).size());
    const uint64_t frames = data / radarFileRecordBytes(samplesPerFrame);

    // Data that cannot hold a single frame is a recording cut short in its
    // first frame, unless the geometry disagrees with the frame size the
    // recorder stored: such a header is corrupt, which is an error and not
    // an empty recording.
    if (frames == 0 && data > 0 && header.Samples_per_Frame != samplesPerFrame)
    {
        reportFailure();
        finish(true);
        return;
    }

    std::vector<RadarFileFrame> chunk(static_cast<size_t>(std::min(kChunkFrames, frames)));
    QThread* const self = QThread::currentThread();
    uint64_t converted = 0;
    bool failed = false;
    bool writeFailed = false;
    // The length of the text file after the last chunk that reached it: a
    // chunk that failed half-way is cut off, so the file ends after a frame.
    qint64 wholeBytes = -1;
    while (!self->isInterruptionRequested() && converted < frames)
    {
        const uint64_t n = std::min(kChunkFrames, frames - converted);
        // The first failure ends the conversion: only frames that reached the
        // file count, so each chunk is flushed before it is counted.
        if (!reader->readFrames(n, samplesPerFrame, chunk))
        {
            failed = true;
            break;
        }
        if (!writer->writeFrames(n, samplesPerFrame, chunk) || !writer->flush())
        {
            failed = writeFailed = true;
            break;
        }
        wholeBytes = QFileInfo(run->destinationPath).size();
        converted += n;
        run->converted = converted;
        const int progress = static_cast<int>(converted * 100u / frames);
        run->toOwner([progress](RadarFileParsing& owner) { emit owner.convertingToTxt(progress); });
    }
    const bool removeText = writeFailed && converted == 0;
    if (writeFailed)
        reportFailure(writeFailure(converted, frames));
    else if (failed)
        reportFailure();

    const int parsed = clampedFrameCount(converted);
    // Only this recording's own settings file changes, and only its counter:
    // the configuration applied meanwhile is not written into it.
    QString reason;
    if (!updateRecordingCounter(run->settingsPath, QStringLiteral("parsed_data"), parsed, &reason))
        run->toOwner(
            [reason](RadarFileParsing& owner)
            { emit owner.errorDetected(QStringLiteral("Cannot write to recording file!"), reason); });
    run->toOwner(
        [parsed](RadarFileParsing& owner)
        {
            QMetaObject::invokeMethod(
                &owner, [&owner, parsed] { owner.storeParsedData(parsed); }, Qt::QueuedConnection);
        });
    finish(removeText, writeFailed ? wholeBytes : -1);
}
