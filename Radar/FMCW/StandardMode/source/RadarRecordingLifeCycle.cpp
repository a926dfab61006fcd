/*
 * Moves each recording through a chain of owners. startRecording builds and connects all parts
 * before it starts any; the recorder and presence log then sit behind the mutex, the file
 * recording in its own list, and the conversion waits under the file recording's address. Finished
 * signals drive the rest: the recorder's end empties the mutex-guarded members, the file
 * recording's end starts the conversion, and ended objects pass through m_retired, because they
 * are still emitting when their handler runs. Apart from addFrame, the methods rely on running on
 * one thread, since the lists have no lock.
 */
#include <Radar/FMCW/StandardMode/RadarRecordingLifeCycle.h>

#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/IRadarRecordingParts.h>
#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>

#include <Core/CoreUserSettings.h>
#include <Core/ICoreConfiguration.h>
#include <Core/RecordingUserSettings.h>

#include <QMutexLocker>

#include <algorithm>

RadarRecordingLifeCycle::RadarRecordingLifeCycle(IRadarRecordingParts* parts,
                                                 ICoreConfiguration* coreConfiguration,
                                                 IRadarConfiguration* configuration,
                                                 RadarConfigurationUtils* utils, QObject* parent)
    : QObject(parent), m_parts(parts), m_coreConfiguration(coreConfiguration), m_configuration(configuration),
      m_utils(utils)
{
}

RadarRecordingLifeCycle::~RadarRecordingLifeCycle()
{
    // Cut first, so that a conversion reporting its end while it is destroyed cannot call
    // onConversionFinished and alter m_conversions during the clear.
    for (auto& conversion : m_conversions)
        QObject::disconnect(conversion.get(), nullptr, this, nullptr);
    m_conversions.clear();
    m_retired.clear();
}

bool RadarRecordingLifeCycle::isRecordingActive() const
{
    QMutexLocker lock(&m_recordingMutex);
    return static_cast<bool>(m_recorder);
}

void RadarRecordingLifeCycle::addFrame(const SharedFrame& frame, int frameNumber,
                                       const PresenceResult* presence)
{
    QMutexLocker lock(&m_recordingMutex);
    // Read before addFrame, because the frame that completes the count makes the recorder
    // inactive. With one frame left, isActive is true here and false afterwards, yet that frame
    // was taken and its presence line belongs in the log.
    const bool recorded = m_recorder && m_recorder->isActive();
    if (m_recorder)
        m_recorder->addFrame(frame, frameNumber);
    if (recorded && presence && m_presenceSensingRecorder)
        m_presenceSensingRecorder->write(*presence);
}

void RadarRecordingLifeCycle::startRecording()
{
    if (isRecordingActive())
        return;
    RecordingUserSettings* hostRecording = m_coreConfiguration && m_coreConfiguration->userSettings()
                                               ? m_coreConfiguration->userSettings()->recording()
                                               : nullptr;
    if (!hostRecording)
        return;
    // One base path serves the file recording, the conversion and the presence log.
    const QString base =
        hostRecording->recordingBasePath(m_configuration->deviceConfiguration()->deviceInfo()->deviceName());
    std::unique_ptr<RadarRecorder> recorder =
        m_parts->createRecorder(hostRecording, m_configuration->userSettings()->recording(), m_configuration);
    std::unique_ptr<RadarFileRecording> fileRecording =
        m_parts->createFileRecording(m_configuration, m_utils, base);
    std::unique_ptr<RadarFileParsing> conversion = m_parts->createFileParsing(m_configuration, m_utils, base);
    std::unique_ptr<RadarPresenceSensingRecorder> presenceRecorder =
        m_parts->createPresenceSensingRecorder(m_configuration, base);
    // The conversion and the presence log are optional; without a recorder or a file recording
    // nothing has been connected or started yet, and the locals simply go.
    if (!recorder || !fileRecording)
        return;

    // The number is captured by value in the end report. If recording 1 reports its end but
    // recording 2 has started before the report is delivered, 1 is compared with 2 and the report
    // is dropped.
    const uint64_t generation = ++m_recordingGeneration;
    RadarFileRecording* file = fileRecording.get();
    QObject::connect(recorder.get(), &RadarRecorder::bufferReady, file,
                     &RadarFileRecording::collectRadarBuffer);
    QObject::connect(recorder.get(), &RadarRecorder::finished, file, &RadarFileRecording::collectingStopped);
    // Queued in every case: the recorder may report from the acquisition
    // thread, or from inside its own stop on this thread.
    QObject::connect(
        recorder.get(), &RadarRecorder::finished, this,
        [this, generation] { onRecorderFinished(generation); }, Qt::QueuedConnection);
    QObject::connect(file, &RadarFileRecording::finished, this, [this, file] { onRecordingFinished(file); });
    QObject::connect(file, &RadarFileRecording::errorDetected, this, &RadarRecordingLifeCycle::reportError);
    if (presenceRecorder)
        QObject::connect(presenceRecorder.get(), &RadarPresenceSensingRecorder::errorDetected, this,
                         &RadarRecordingLifeCycle::reportError);
    if (conversion)
    {
        RadarFileParsing* parsing = conversion.get();
        QObject::connect(parsing, &RadarFileParsing::convertingToTxt, this,
                         &RadarRecordingLifeCycle::convertingToTxt);
        QObject::connect(parsing, &RadarFileParsing::errorDetected, this,
                         &RadarRecordingLifeCycle::reportError);
        QObject::connect(parsing, &RadarFileParsing::finished, this,
                         [this, parsing] { onConversionFinished(parsing); });
    }

    // The file comes before the recorder, so a failed open leaves nothing to undo: the recorder
    // was never active, and its destructor then emits no finished.
    file->start();
    // Its error said which file cannot be written. No recording runs, so
    // none finishes and no conversion of a file that is not there follows.
    if (!file->isWriting())
        return;
    // The raw pointer is only a key for comparison in onRecordingFinished; ownership of the file
    // recording goes to m_fileRecordings below.
    if (conversion)
        m_pendingConversions.emplace_back(file, std::move(conversion));
    recorder->start();
    if (presenceRecorder)
        presenceRecorder->start();
    m_fileRecordings.push_back(std::move(fileRecording));
    {
        // From here the acquisition thread can reach both recorders. They are already started, so
        // the first frame that finds them is not ignored.
        QMutexLocker lock(&m_recordingMutex);
        m_recorder = std::move(recorder);
        m_presenceSensingRecorder = std::move(presenceRecorder);
    }
    // Emitted after the lock is released: a slot that asks isRecordingActive would otherwise block
    // on this non-recursive mutex.
    emit isRecordingActiveChanged(true);
}

void RadarRecordingLifeCycle::stopRecording()
{
    // Whoever takes the recorder out reports the change, so a user's stop and a reached frame
    // count together emit false once. Stopping happens outside the lock, since it emits signals.
    auto [recorder, presenceRecorder] = takeRecorders();
    if (!recorder)
        return;
    // Hands on the last batch and reports finished: the file recording
    // collects, writes and saves the settings file.
    recorder->stop();
    if (presenceRecorder)
        presenceRecorder->stop();
    emit isRecordingActiveChanged(false);
}

std::pair<std::unique_ptr<RadarRecorder>, std::unique_ptr<RadarPresenceSensingRecorder>>
RadarRecordingLifeCycle::takeRecorders()
{
    // Taking the lock waits for an addFrame still running; once taken out
    // here, the acquisition thread no longer reaches them.
    QMutexLocker lock(&m_recordingMutex);
    return {std::move(m_recorder), std::move(m_presenceSensingRecorder)};
}

void RadarRecordingLifeCycle::onRecorderFinished(uint64_t generation)
{
    // A recording stopped by the user has been released already.
    if (generation != m_recordingGeneration)
        return;
    // The addFrame that caused this report may still be inside the recorder; taking the lock waits
    // for it before the recorder is destroyed at the end of this function. After a user's stop the
    // number can still match, but the pointer is null.
    auto [recorder, presenceRecorder] = takeRecorders();
    if (!recorder)
        return;
    if (presenceRecorder)
        presenceRecorder->stop();
    emit isRecordingActiveChanged(false);
}

void RadarRecordingLifeCycle::onRecordingFinished(RadarFileRecording* recording)
{
    auto pending = std::find_if(m_pendingConversions.begin(), m_pendingConversions.end(),
                                [recording](const auto& entry) { return entry.first == recording; });
    if (pending != m_pendingConversions.end())
    {
        std::unique_ptr<RadarFileParsing> conversion = std::move(pending->second);
        m_pendingConversions.erase(pending);
        // When closing, the conversion is destroyed unstarted at the end of this block.
        if (!m_closing)
        {
            RadarFileParsing* parsing = conversion.get();
            // Stored and announced before it starts, so a conversion that ends within start is
            // found in the list, and true is emitted before false.
            m_conversions.push_back(std::move(conversion));
            setParsing(true);
            parsing->start();
        }
    }
    auto it = std::find_if(m_fileRecordings.begin(), m_fileRecordings.end(),
                           [recording](const auto& entry) { return entry.get() == recording; });
    if (it != m_fileRecordings.end())
    {
        // It is still emitting finished.
        retire(std::move(*it));
        m_fileRecordings.erase(it);
    }
}

void RadarRecordingLifeCycle::onConversionFinished(RadarFileParsing* conversion)
{
    // A conversion may report finished more than once.
    auto it = std::find_if(m_conversions.begin(), m_conversions.end(),
                           [conversion](const auto& entry) { return entry.get() == conversion; });
    if (it == m_conversions.end())
        return;
    retire(std::move(*it));
    m_conversions.erase(it);
    // With two conversions running, the first end leaves one in the list and parsing stays active.
    if (m_conversions.empty())
        setParsing(false);
}

void RadarRecordingLifeCycle::setParsing(bool active)
{
    if (m_parsingActive == active)
        return;
    m_parsingActive = active;
    emit isParsingActiveChanged(active);
}

void RadarRecordingLifeCycle::stopParsing()
{
    std::vector<std::unique_ptr<RadarFileParsing>> conversions;
    // The swap empties the member first, so nothing called during a stop can change the list being
    // walked. Only finished is disconnected; errors raised while stopping still reach reportError.
    conversions.swap(m_conversions);
    for (auto& conversion : conversions)
    {
        QObject::disconnect(conversion.get(), &RadarFileParsing::finished, this, nullptr);
        conversion->stop();
    }
    setParsing(false);
}

void RadarRecordingLifeCycle::reportError(const QString& message, const QString& details)
{
    emit triggerEvent(RadarEventCode::Error, message, details);
}

void RadarRecordingLifeCycle::finishRecordingNow()
{
    // Set before stopping, because the stop can lead to onRecordingFinished, which would otherwise
    // start a conversion.
    m_closing = true;
    stopRecording();
    // File recordings still writing finish here: what is queued reaches the
    // disk and the settings file its count before this returns.
    std::vector<std::unique_ptr<RadarFileRecording>> recordings;
    // A finished signal emitted within finishNow finds no entry in the emptied member, so the
    // loop's list stays intact and the recordings are destroyed here on return.
    recordings.swap(m_fileRecordings);
    for (auto& recording : recordings)
        recording->finishNow();
    m_pendingConversions.clear();
}

void RadarRecordingLifeCycle::retire(std::unique_ptr<QObject> object)
{
    m_retired.push_back(std::move(object));
    // Only the first object queues a clear. If three are retired before the event loop runs, one
    // call releases all three, and the next one after that queues anew.
    if (m_retired.size() == 1)
        QMetaObject::invokeMethod(
            this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}
