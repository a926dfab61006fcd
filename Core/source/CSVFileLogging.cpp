/*
 * Logs buffers of rows to a CSV file between a start and a stop. startLogging opens the device and
 * puts a writer on it; collectLoggingDataBuffer then appends through that writer, and a failed
 * write ends the session. Device and writer exist together, and a null m_device means that no
 * logging runs.
 */
#include <Core/CSVFileLogging.h>

#include <Core/CSVFile.h>
#include <Core/FileReplacement.h>
#include <Core/LoggingConfiguration.h>

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

CSVFileLogging::CSVFileLogging() = default;

CSVFileLogging::~CSVFileLogging()
{
    if (m_device)
    {
        closeDevice(m_device);
        m_device = nullptr;
        deleteWriter(m_writer);
        m_writer = nullptr;
    }
}

bool CSVFileLogging::startLogging(LoggingConfiguration* configuration)
{
    if (!configuration)
        return false;
    // Set before the space check, which looks up the storage of this path.
    m_filePath = configuration->fullFilePath();
    // Ends a running session first, so its file is completed before the new one is opened.
    stopLogging();
    if (!hasEnoughSpace())
        return false;
    m_openFailure.clear();
    m_device = openDevice(m_filePath);
    if (!m_device)
    {
        emit errorDetected(QStringLiteral("Cannot open file for csv logging!"),
                           m_openFailure.isEmpty()
                               ? QString()
                               : FileReplacement::describeFailure(m_filePath, m_openFailure));
        return false;
    }
    m_writer = createWriter();
    return true;
}

CSVFile* CSVFileLogging::createWriter()
{
    return new CSVFile(m_device);
}

void CSVFileLogging::deleteWriter(CSVFile* writer)
{
    delete writer;
}

QIODevice* CSVFileLogging::openDevice(const QString& path)
{
    auto* file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        // Saved before the file object is deleted, for the message in startLogging.
        m_openFailure = file->errorString();
        delete file;
        return nullptr;
    }
    return file;
}

void CSVFileLogging::closeDevice(QIODevice* device)
{
    if (!device)
        return;
    // Closing announces aboutToClose, on which the writer's stream flushes.
    device->close();
    delete device;
}

void CSVFileLogging::stopLogging()
{
    if (!m_device)
        return;
    // The device goes first: the flush on closing needs the writer's stream to be alive still.
    closeDevice(m_device);
    m_device = nullptr;
    deleteWriter(m_writer);
    m_writer = nullptr;
}

// The space is that of the folder that receives the file: the file itself
// does not exist before the first start.
qint64 CSVFileLogging::availableBytes() const
{
    const QStorageInfo storage(QFileInfo(m_filePath).absolutePath());
    // -1 stands for unknown, and hasEnoughSpace lets logging go on in that case.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool CSVFileLogging::hasEnoughSpace()
{
    const qint64 available = availableBytes();
    if (available >= 0 && available < minimumFreeBytes)
    {
        emit errorDetected(QStringLiteral("Not enough space to store data for logging!"), QString());
        return false;
    }
    return true;
}

void CSVFileLogging::collectLoggingDataBuffer(const CSVLoggerBuffer* buffer)
{
    // Buffers that arrive while no logging runs are dropped silently. Too little space drops the
    // buffer with an error but leaves the session open.
    if (!buffer || !m_writer || !hasEnoughSpace())
        return;
    if (!m_writer->writeRows(*buffer))
    {
        // The error text must be read before stopLogging deletes the device.
        emit errorDetected(QStringLiteral("Cannot write data to csv file!"),
                           FileReplacement::describeFailure(m_filePath, m_device->errorString()));
        stopLogging();
    }
}

// Announces the end even when no session was open.
void CSVFileLogging::collectingStopped()
{
    stopLogging();
    emit finishedLogging();
}
