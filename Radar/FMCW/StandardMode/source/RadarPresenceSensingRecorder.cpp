/*
 * Streams a time stamp and a presence flag per result into a text file. start opens the device and
 * attaches the stream, write appends lines and flushes them in batches, and stop or the destructor
 * flushes, detaches and closes. Stream, file, line count and failure flag change under one mutex.
 * Signals are emitted after it is released, so a directly connected slot may call stop without a
 * deadlock.
 */
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>

#include <Core/FileReplacement.h>

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

RadarPresenceSensingRecorder::RadarPresenceSensingRecorder(const QString& basePath) : m_basePath(basePath) {}

RadarPresenceSensingRecorder::~RadarPresenceSensingRecorder()
{
    // close returns its failure instead of emitting it; the text is dropped here, so no signal
    // leaves an object being destroyed.
    close();
}

std::unique_ptr<QIODevice> RadarPresenceSensingRecorder::openDevice(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        m_openFailure = file->errorString();
        return nullptr;
    }
    return file;
}

void RadarPresenceSensingRecorder::start()
{
    const QString path = m_basePath + QStringLiteral(".psdata");
    m_openFailure.clear();
    // Opened before the lock is taken, so a write is not held up while the system creates the
    // file.
    std::unique_ptr<QIODevice> device = openDevice(path);
    {
        QMutexLocker lock(&m_mutex);
        // Detaching flushes what the stream still buffers to the old device, so it must come
        // before the assignment that destroys that device.
        m_stream.setDevice(nullptr);
        m_file = std::move(device);
        m_failureReported = false;
        if (m_file)
        {
            m_stream.setDevice(m_file.get());
            m_stream.resetStatus();
            m_unflushedLines = 0;
            m_active = true;
        }
        else
        {
            m_active = false;
        }
    }
    // Only the default openDevice sets m_openFailure; an override that returns null by itself gets
    // the general text.
    if (!m_active)
        emit errorDetected(QStringLiteral("Cannot create file for wav recordings"),
                           m_openFailure.isEmpty() ? QStringLiteral("Output device is NULL")
                                                   : FileReplacement::describeFailure(path, m_openFailure));
}

void RadarPresenceSensingRecorder::write(std::shared_ptr<const qdx_PresenceSensing_Result_t> result)
{
    if (!result)
    {
        emit errorDetected(QStringLiteral("Stream to presence sensing text file for recording is corrupted!"),
                           QStringLiteral("Data is NULL"));
        return;
    }
    // Taken before the lock, so waiting for the mutex does not shift the time stamp.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QString failure;
    {
        QMutexLocker lock(&m_mutex);
        // Tested under the lock, because stop may have closed the file since the call began.
        if (!m_active)
            return;
        // State 0 is presence.
        m_stream << now << ", " << (result->state == 0 ? 1 : 0) << "\r\n";
        // Handed to the file with each batch of the data file, so that an
        // abrupt end keeps the lines of the frames the data file keeps.
        if (++m_unflushedLines >= kLinesPerFlush)
        {
            m_stream.flush();
            m_unflushedLines = 0;
        }
        // The stream hands its buffer to the file now and then; a failure shows here.
        if (!m_failureReported)
        {
            failure = writeFailure();
            // The stream's status stays failed after an error; without this flag each later line
            // would emit the same message again.
            m_failureReported = !failure.isEmpty();
        }
    }
    if (!failure.isEmpty())
        reportWriteFailure(failure);
}

void RadarPresenceSensingRecorder::stop()
{
    const QString failure = close();
    if (!failure.isEmpty())
        reportWriteFailure(failure);
}

QString RadarPresenceSensingRecorder::writeFailure() const
{
    if (m_stream.status() == QTextStream::Ok)
        return {};
    return FileReplacement::describeFailure(m_basePath + QStringLiteral(".psdata"),
                                            m_file ? m_file->errorString() : QString());
}

void RadarPresenceSensingRecorder::reportWriteFailure(const QString& details)
{
    emit errorDetected(QStringLiteral("Cannot write to recording file!"), details);
}

QString RadarPresenceSensingRecorder::close()
{
    QMutexLocker lock(&m_mutex);
    if (!m_active)
        return {};
    m_active = false;
    m_stream.flush();
    // Asked while stream and file are still there, since both supply the answer. A failure that
    // write has already reported yields an empty text.
    const QString failure = m_failureReported ? QString() : writeFailure();
    // The stream must let go before reset destroys the device it points to.
    m_stream.setDevice(nullptr);
    if (m_file)
        m_file->close();
    m_file.reset();
    return failure;
}
