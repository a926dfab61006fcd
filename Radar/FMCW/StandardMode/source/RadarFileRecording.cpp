#include <Radar/FMCW/StandardMode/RadarFileRecording.h>

#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/StandardMode/IRadarFileWriter.h>
#include <Radar/FMCW/StandardMode/RadarBatchWriter.h>
#include <Radar/FMCW/StandardMode/RadarFileType.h>
#include <Radar/FMCW/StandardMode/RadarRecordingSettingsFile.h>

#include <Core/CyclicTaskWorker.h>
#include <Core/FileReplacement.h>

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace
{
uint32_t enabled(const RadarAntennas& antennas)
{
    return RadarConfigurationUtils::countEnabledAntennas(antennas.mask());
}
} // namespace

RadarFileRecording::RadarFileRecording(IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                                       const QString& dataPath, const QString& settingsPath)
    : m_configuration(configuration), m_utils(utils), m_dataPath(dataPath), m_settingsPath(settingsPath),
      m_batches(std::make_shared<RadarBatchWriter>(0, 0, 0))
{
}

RadarFileRecording::~RadarFileRecording()
{
    stop();
    m_batches->setErrorHandler({});
    // Whatever reached the file stays described by its settings file.
    if (m_worker == nullptr && !m_completed && m_batches->writtenFrames() > 0)
    {
        m_batches->releaseWriter();
        QString reason;
        const uint32_t frames = trimToWholeFrames();
        if (m_settingsSaved && !updateRecordingCounter(m_settingsPath, QStringLiteral("recorded_data"),
                                                       clampedFrameCount(frames), &reason))
            qCritical().noquote() << "Cannot count the recorded frames:" << reason;
    }
}

// The whole frames that reached the closed data file. A write that failed
// half-way (a full disk) leaves a part of a frame at the end, and frames
// written after the last successful flush may have reached the file too.
uint32_t RadarFileRecording::framesInFile() const
{
    const uint64_t whole =
        radarFileDataBytes(QFileInfo(m_dataPath).size()) / radarFileRecordBytes(m_batches->samplesPerFrame());
    return static_cast<uint32_t>(std::min<uint64_t>(whole, m_batches->writtenFrames()));
}

uint32_t RadarFileRecording::trimToWholeFrames() const
{
    const uint32_t frames = framesInFile();
    if (radarFileType(m_dataPath) != RadarFileTypeBin)
        return frames;
    const qint64 whole = static_cast<qint64>(
        RadarFileHeader::kHeaderSize + uint64_t{frames} * radarFileRecordBytes(m_batches->samplesPerFrame()));
    QFile file(m_dataPath);
    if (file.exists() && file.size() > whole && !file.resize(whole))
        qWarning() << "Cannot cut the cut frame off the end of" << m_dataPath << file.errorString();
    return frames;
}

bool RadarFileRecording::isWriting() const
{
    return m_worker != nullptr;
}

uint32_t RadarFileRecording::writtenFrames() const
{
    return m_batches->writtenFrames();
}

uint64_t RadarFileRecording::samplesPerFrame() const
{
    return m_batches->samplesPerFrame();
}

std::shared_ptr<IRadarFileWriter> RadarFileRecording::createWriter(const QString& path)
{
    return makeRadarFileWriter(path);
}

void RadarFileRecording::start()
{
    if (m_worker)
        return;
    const RadarDeviceConfiguration* cfg = m_configuration->deviceConfiguration();
    const RadarDeviceParameters* parameters = cfg->parameters();
    const uint32_t matrices = enabled(*cfg->metrics()->tx()) * enabled(*cfg->metrics()->rx());
    auto batches = std::make_shared<RadarBatchWriter>(matrices, parameters->numChirpsPerFrame(),
                                                      parameters->numSamplesPerChirp());
    // Errors of frames written on the writer thread reach the GUI thread queued.
    batches->setErrorHandler(
        [this](const QString& message, const QString& details)
        {
            QMetaObject::invokeMethod(
                this, [this, message, details] { emit errorDetected(message, details); }, Qt::AutoConnection);
        });
    m_batches->setErrorHandler({});
    m_batches = batches;

    std::shared_ptr<IRadarFileWriter> writer = createWriter(m_dataPath);
    const bool opened = writer && writer->open(m_dataPath, QIODevice::WriteOnly);
    m_batches->setWriter(opened ? writer : nullptr);
    if (!opened || !writeFileHeader())
    {
        const QString reason = writer ? writer->errorString() : QString();
        m_batches->releaseWriter();
        emit errorDetected(QStringLiteral("Cannot write to recording file!"),
                           reason.isEmpty()
                               ? QStringLiteral("%1 cannot be created.").arg(m_dataPath)
                               : QStringLiteral("%1 cannot be created: %2").arg(m_dataPath, reason));
        return;
    }
    // The settings file describes the frames from the first one on: the
    // configuration now applied, with no frame counted yet.
    RadarRecordingUserSettings* recording = m_configuration->userSettings()->recording();
    recording->setRecordedData(0);
    recording->setParsedData(0);
    // The configuration manager reports a settings file it cannot save;
    // without one there is no counter to update.
    m_settingsSaved = m_configuration->saveExtendedConfiguration(m_settingsPath);
    if (!m_settingsSaved)
        qWarning() << "Cannot save the settings file of the recording" << m_settingsPath;
    const QString settingsPath = m_settingsPath;
    if (m_settingsSaved)
        batches->setBatchWrittenHandler(
            [settingsPath](uint32_t flushed)
            {
                QString reason;
                updateRecordingCounter(settingsPath, QStringLiteral("recorded_data"),
                                       clampedFrameCount(flushed), &reason);
                return reason;
            });
    QPointer<RadarFileRecording> self(this);
    m_worker = std::make_unique<CyclicTaskWorker>([batches] { return batches->writeTask(); },
                                                  std::function<void()>(),
                                                  [self]
                                                  {
                                                      // On the writer thread, once everything queued is
                                                      // written.
                                                      QMetaObject::invokeMethod(
                                                          self.data(),
                                                          [self]
                                                          {
                                                              if (self)
                                                                  self->onWriterDone();
                                                          },
                                                          Qt::QueuedConnection);
                                                  });
    m_worker->start();
}

bool RadarFileRecording::writeFileHeader()
{
    const RadarDeviceConfiguration* cfg = m_configuration->deviceConfiguration();
    const Metrics* metrics = cfg->metrics();
    const RadarDeviceParameters* parameters = cfg->parameters();
    const DeviceInfo* info = cfg->deviceInfo();

    RadarFileHeader header;
    header.Magic = RadarFileHeader::kMagic;
    header.Version = 1.0f;
    header.Header_Size = RadarFileHeader::kHeaderSize;
    header.Num_Tx_Antennas = info->numTxAntennas();
    header.Num_Rx_Antennas = info->numRxAntennas();
    header.Mask_Tx_Antennas = metrics->tx()->mask();
    header.Mask_Rx_Antennas = metrics->rx()->mask();
    header.Are_Rx_Antennas_Interleaved = 1;
    header.Modulation_Type_Enum = RadarConstants::FMCW;
    header.Chirp_Shape_Enum = RadarConstants::UP_CHIRP;
    header.Lower_RF_Frequency_kHz = static_cast<float>(parameters->lowerFrequencyHz()) / 1000.0f;
    header.Upper_RF_Frequency_kHz = static_cast<float>(parameters->upperFrequencyHz()) / 1000.0f;
    header.Sampling_Frequency_kHz = static_cast<float>(metrics->sampleRateHz()) / 1000.0f;
    header.ADC_Resolution_Bits = 12;
    header.Are_ADC_Samples_Normalized = 1;
    header.Data_Format_Enum = RadarConstants::DATA_REAL;
    header.Chirps_per_Frame = parameters->numChirpsPerFrame();
    header.Samples_per_Chirp = parameters->numSamplesPerChirp();
    const uint64_t samples = m_batches->samplesPerFrame();
    header.Samples_per_Frame = samples > std::numeric_limits<uint32_t>::max()
                                   ? std::numeric_limits<uint32_t>::max()
                                   : static_cast<uint32_t>(samples);
    header.Chirp_Time_sec = parameters->chirpTime();
    header.Pulse_Repetition_Time_sec = parameters->chirpRepetitionTimeS();
    header.Frame_Period_sec = parameters->frameRepetitionTimeS();
    return m_batches->writeHeader(header);
}

bool RadarFileRecording::event(QEvent* event)
{
    if (event->type() != QEvent::MetaCall)
        return QObject::event(event);
    QPointer<RadarFileRecording> self(this);
    const bool previous = m_inQueuedCall;
    m_inQueuedCall = true;
    const bool result = QObject::event(event);
    if (self)
        m_inQueuedCall = previous;
    return result;
}

void RadarFileRecording::collectPostedBatches()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RadarFileRecording::collectRadarBuffer(ptrToBuffer batch)
{
    // Batches come queued from the acquisition thread; the last one comes
    // directly when the recording is stopped in this thread. That one must
    // not overtake batches still waiting in the event queue.
    if (!m_inQueuedCall)
        collectPostedBatches();
    // After the end of the recording nothing would write a batch any more.
    // Without a data file (its failure was reported) nothing is collected.
    if (!batch || m_collectingStopped || !m_worker)
        return;
    m_batches->push(std::move(batch));
}

void RadarFileRecording::stop()
{
    m_batches->requestStop();
    if (m_worker)
    {
        m_worker->stop();
        m_worker.reset();
    }
    m_batches->drain();
}

void RadarFileRecording::collectingStopped()
{
    if (m_collectingStopped)
        return;
    // Batches the acquisition thread emitted before the recorder finished may
    // still wait in this thread's event queue, as when the user stopped the
    // recording here; they are collected before the end.
    if (!m_inQueuedCall)
        collectPostedBatches();
    m_collectingStopped = true;
    if (!m_worker)
    {
        complete();
        return;
    }
    // The writer thread drains the queue on its own time; a slow disk does
    // not hold up this thread.
    m_batches->requestFinish();
}

void RadarFileRecording::finishNow()
{
    if (m_completed)
        return;
    if (!m_inQueuedCall)
        collectPostedBatches();
    m_collectingStopped = true;
    stop();
    complete();
}

void RadarFileRecording::onWriterDone()
{
    if (m_completed)
        return;
    stop();
    complete();
}

void RadarFileRecording::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    // Closing the file flushes it: the conversion that may follow measures its
    // size. Only frames that reached the file are counted.
    m_batches->releaseWriter();
    const uint32_t written = trimToWholeFrames();
    const int count = clampedFrameCount(written);
    RadarRecordingUserSettings* recording = m_configuration->userSettings()->recording();
    recording->setRecordedData(count);
    // No text file exists for this recording yet.
    recording->setParsedData(0);
    QString reason;
    if (m_settingsSaved &&
        !updateRecordingCounter(m_settingsPath, QStringLiteral("recorded_data"), count, &reason))
        emit errorDetected(QStringLiteral("Cannot write to recording file!"), reason);
    const uint64_t collected = m_batches->collectedFrames();
    if (collected > written)
    {
        QString lost =
            QStringLiteral("%1 of %2 frames could not be written").arg(collected - written).arg(collected);
        const QString failure = m_batches->flushFailure();
        if (!failure.isEmpty())
            lost += QStringLiteral(" to %1").arg(FileReplacement::describeFailure(m_dataPath, failure));
        emit errorDetected(QStringLiteral("Cannot write data to recording file!"), lost);
    }
    emit finished();
}
