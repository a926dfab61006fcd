/*
 * Fetches radar frames in a worker, runs the presence or segmentation step on them, passes them to
 * the recording and shows the latest state in the charts. The worker publishes the latest frame
 * and the results of the application step as shared pointers under m_mutex; a refresh tick later
 * copies those pointers and computes spectrum and range Doppler map outside the lock, so frames
 * arriving between two ticks are not all drawn. The applied configuration decides which
 * calculators exist: a full update releases them and builds new ones, a runtime update replaces
 * just those of the charts. On shutdown the worker has to stop before the recording ends, because
 * its task feeds the recording.
 */
#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>

#include <Radar/Common/Config/MathAxis.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/DeviceInfo.h>
#include <Radar/Common/RadarRangeSpectrumCalculator.h>
#include <Radar/FMCW/Common/Config/IRadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/Config/RangeDopplerUserSettings.h>
#include <Radar/FMCW/Common/IRadarDataProvider.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/StandardMode/PolarChart.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingCalculator.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerMapCalculator.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>
#include <Radar/FMCW/StandardMode/RadarVirtualChannel.h>
#include <Radar/FMCW/StandardMode/SharedPool.h>

#include <Core/CoreUserSettings.h>
#include <Core/CyclicTaskWorker.h>
#include <Core/ICoreConfiguration.h>
#include <Core/RecordingUserSettings.h>
#include <IBroker.h>

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <array>

namespace
{
// The presence chart shows this many seconds of frames.
constexpr float kPresenceWindowS = 30.0f;

int enabledCount(const RadarAntennas& antennas)
{
    return static_cast<int>(RadarConfigurationUtils::countEnabledAntennas(antennas.mask()));
}

// Copies the three values through the setters and leaves the target object in place, so pointers
// to it stay valid.
void copyAxis(const MathAxis& from, MathAxis& to)
{
    to.setMin(from.min());
    to.setMax(from.max());
    to.setStep(from.step());
}
} // namespace

RadarDataProcessing::RadarDataProcessing(IBroker* broker, ICoreConfiguration* coreConfiguration,
                                         IRadarConfiguration* configuration, RadarConfigurationUtils* utils)
    : m_broker(broker), m_coreConfiguration(coreConfiguration), m_configuration(configuration),
      m_utils(utils), m_refreshTick(coreConfiguration ? coreConfiguration->userSettings() : nullptr),
      m_timeDomainChartData(true), m_recording(this, coreConfiguration, configuration, utils)
{
    // The four signals of the recording are passed on as signals of this object, so listeners need
    // not know the recording.
    QObject::connect(&m_recording, &RadarRecordingLifeCycle::triggerEvent, this,
                     &RadarDataProcessing::triggerEvent);
    QObject::connect(&m_recording, &RadarRecordingLifeCycle::convertingToTxt, this,
                     &RadarDataProcessing::convertingToTxt);
    QObject::connect(&m_recording, &RadarRecordingLifeCycle::isRecordingActiveChanged, this,
                     &RadarDataProcessing::isRecordingActiveChanged);
    QObject::connect(&m_recording, &RadarRecordingLifeCycle::isParsingActiveChanged, this,
                     &RadarDataProcessing::isParsingActiveChanged);
    if (m_configuration && m_configuration->userSettings())
        m_timeDomainChartData.setChirps(&m_configuration->userSettings()->timeDomainChirpsList());
    // The full update also rebuilds the application step and resets the frame number; the runtime
    // update below is limited to the chart calculators and their axes.
    QObject::connect(m_configuration, &IRadarConfiguration::deviceConfigurationUpdated, this,
                     &RadarDataProcessing::onRadarConfigurationUpdated);
    QObject::connect(m_configuration, &IRadarConfiguration::deviceConfigurationRuntimeUpdated, this,
                     &RadarDataProcessing::onRadarConfigurationRuntimeUpdated);
    // A tick is passed on as the signal updateChartsData, which in turn calls the slot here. With
    // Qt's automatic connection type the slot runs in the thread this object lives in, even when
    // the signal is emitted from another.
    QObject::connect(this, &RadarDataProcessing::updateChartsData, this,
                     &RadarDataProcessing::onUpdateChartsData);
    QObject::connect(&m_refreshTick, &ChartRefreshTick::refresh, this,
                     &RadarDataProcessing::updateChartsData);
}

// The worker's task uses this object, so it must have ended before the recording is finished and
// the members are destroyed.
RadarDataProcessing::~RadarDataProcessing()
{
    if (m_worker)
    {
        m_worker->stop();
        m_worker.reset();
    }
    m_recording.finishRecordingNow();
}

// A worker object can exist without running, so both are tested. startAcquisition replaces such a
// leftover.
bool RadarDataProcessing::isAcquisitionActive() const
{
    return m_worker && m_worker->isRunning();
}

bool RadarDataProcessing::isRecordingActive() const
{
    return m_recording.isRecordingActive();
}

bool RadarDataProcessing::isParsingActive() const
{
    return m_recording.isParsingActive();
}

void RadarDataProcessing::startAcquisition()
{
    if (isAcquisitionActive())
        return;
    resetPresenceSensingChart();
    resetFrameNumber();
    m_frameRepetitionTimeS = m_configuration->deviceConfiguration()->metrics()->frameRepetitionTimeS();
    // Started ahead of the worker, so the tick is already running when the first frame is marked.
    m_refreshTick.start();
    // Destroys a leftover worker before the new one is created; the assignment alone would do it
    // in the opposite order.
    m_worker.reset();
    // The task captures this object, which is why the destructor and stopAcquisition stop the
    // worker explicitly. The result of processNextFrame is handed to the worker.
    m_worker = std::make_unique<CyclicTaskWorker>([this] { return processNextFrame(); }, nullptr, nullptr);
    m_worker->start();
    qInfo() << "Acquisition started";
}

void RadarDataProcessing::stopAcquisition()
{
    if (!isAcquisitionActive())
        return;
    // The recorders are ended only once no frame can reach them any more.
    m_worker->stop();
    m_worker.reset();
    m_refreshTick.stop();
    // Runs while the frame number still has its final value; the number goes back to zero
    // afterwards.
    stopRecording();
    resetFrameNumber();
    qInfo() << "Acquisition stopped";
}

// Emits even if the number was zero already, so listeners are brought in line in any case. The
// next frame processed gets the number 0.
void RadarDataProcessing::resetFrameNumber()
{
    m_frameNumber = 0;
    emit frameNumberChanged(0);
}

// One turn of the worker. False means there is no provider or it failed to deliver; a turn that
// went well but brought no frame returns true and uses up no number.
bool RadarDataProcessing::processNextFrame()
{
    // Loaded once per turn, so a setDataProvider call in between cannot change the pointer after
    // the null test.
    IRadarDataProvider* provider = m_dataProvider.load();
    if (!provider)
        return false;
    auto [ok, frame] = provider->getFrame(*m_configuration->deviceConfiguration());
    if (!ok)
        return false;
    if (!frame)
        return true;
    {
        // The lock covers just the pointer assignment; the calculations that follow do not hold up
        // readers.
        QMutexLocker lock(&m_mutex);
        m_latestFrame = frame;
    }
    // The frame is processed under its zero-based number, while the signal below reports how many
    // were processed: the first frame is number 0 and is announced as 1.
    const int number = m_frameNumber.load();
    processFrame(frame, number);
    m_frameNumber = number + 1;
    emit frameNumberChanged(number + 1);
    m_refreshTick.markFrame();
    return true;
}

// The presence result has to be ready before the frame is recorded, as both go to the recording in
// one call. At most one of the two application calculators exists, since a configuration update
// releases both and creates one at most.
void RadarDataProcessing::processFrame(const SharedFrame& frame, int frameNumber)
{
    // Declared outside the block because its address goes to addFrame. A null address there says
    // that no presence step is configured; the address of an empty pointer says that the step ran
    // but gave no result for this frame.
    std::shared_ptr<const qdx_PresenceSensing_Result_t> result;
    if (m_presenceSensingCalculator)
    {
        result = m_presenceSensingCalculator->processData(frame);
        QMutexLocker lock(&m_mutex);
        m_presenceResult = result;
    }
    // A frame and its presence line are recorded together, and only while
    // the recorder takes frames (see RadarRecordingLifeCycle::addFrame).
    m_recording.addFrame(frame, frameNumber, m_presenceSensingCalculator ? &result : nullptr);

    if (m_presenceSensingCalculator)
    {
        // Without a result the chart starts over instead of showing a gap. Otherwise the point
        // lies at frame number times period, so frame 50 at 0.1 s is drawn at about 5 s, with
        // height 1 for state 0 and height 0 for other states.
        if (!result)
            resetPresenceSensingChart();
        else
            m_presenceSensingChartData.add(
                QPointF(static_cast<double>(static_cast<float>(frameNumber) * m_frameRepetitionTimeS.load()),
                        result->state == 0 ? 1.0 : 0.0));
    }

    if (m_segmentationCalculator)
    {
        // Lists no one but the pool holds any more are filled again, so the
        // GUI thread only ever sees completed ones.
        std::shared_ptr<QVector<int>> activity = takeFree(m_activityPool);
        std::shared_ptr<QVector<TrackedObject>> targets = takeFree(m_targetsPool);
        // Fills both lists before taking the lock, so the calculation does not block readers.
        m_segmentationCalculator->processData(*frame, *activity, *targets);
        QMutexLocker lock(&m_mutex);
        // Both lists are exchanged under one lock, so a reader that also takes them under one lock
        // gets activity and targets of the same frame.
        m_segmentActivity = std::move(activity);
        m_targets = std::move(targets);
    }
}

// The returned pointer keeps its frame alive after the worker has moved on to the next one. It is
// empty before the first frame and after a configuration update or chart reset.
SharedFrame RadarDataProcessing::latestFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_latestFrame;
}

// Empty when no presence step is configured, and also when the step gave no result for the last
// frame.
std::shared_ptr<const qdx_PresenceSensing_Result_t> RadarDataProcessing::presenceResult() const
{
    QMutexLocker lock(&m_mutex);
    return m_presenceResult;
}

std::shared_ptr<QVector<int>> RadarDataProcessing::segmentActivity() const
{
    QMutexLocker lock(&m_mutex);
    return m_segmentActivity;
}

// Locks separately from segmentActivity, so two calls in a row may return lists of different
// frames. Code that needs a matching pair takes both under one lock, as onUpdateChartsData does.
std::shared_ptr<QVector<RadarDataProcessing::TrackedObject>> RadarDataProcessing::targets() const
{
    QMutexLocker lock(&m_mutex);
    return m_targets;
}

// Copies the shared pointers under the lock and works on the copies, so the worker can publish the
// next frame while the charts are computed.
void RadarDataProcessing::onUpdateChartsData()
{
    SharedFrame frame;
    std::shared_ptr<QVector<int>> activity;
    std::shared_ptr<QVector<TrackedObject>> targets;
    {
        QMutexLocker lock(&m_mutex);
        frame = m_latestFrame;
        activity = m_segmentActivity;
        targets = m_targets;
    }
    // Called with an empty frame too, which is how the chart learns that the former frame is gone.
    m_timeDomainChartData.setFrame(frame);
    if (m_rangeSpectrumCalculator && frame)
    {
        // An empty result leaves the spectra already on display unchanged.
        RadarFrequencyDomainChartData::Spectra spectra = m_rangeSpectrumCalculator->processData(frame);
        if (!spectra.isEmpty())
            m_frequencyDomainChartData.setData(std::move(spectra));
    }
    updateRangeDopplerChartData(frame);
    // Both lists are needed: until the first segmented frame, or when no calculator could be
    // created, the polar chart receives none.
    if (m_segmentationActive && m_polarChart && activity && targets)
    {
        m_polarChart->setSegmentActivity(activity);
        m_polarChart->setTargets(targets);
    }
    // Emitted even if there was no frame, so a reset also reaches the views.
    emit chartsDataUpdated();
}

// Maps the tx and rx antenna picked by the user to a channel of the frame. The masks come from the
// applied configuration because the index must fit the frames being delivered, not the settings
// still being edited.
int RadarDataProcessing::selectedAntennaIndex() const
{
    const RadarDeviceConfiguration* cfg = m_configuration->deviceConfiguration();
    const RangeDopplerUserSettings* rd = m_configuration->userSettings()->rangeDoppler();
    return virtualChannelIndex(cfg->metrics()->tx()->mask(), cfg->metrics()->rx()->mask(),
                               cfg->deviceInfo()->numRxAntennas(), rd->currentTxIndex(),
                               rd->currentRxIndex());
}

void RadarDataProcessing::updateRangeDopplerChartData(const SharedFrame& frame)
{
    // Nothing to compute (no frame after a reset, no calculator) is no error.
    if (!frame || !m_rangeDopplerCalculator)
        return;
    const RadarDeviceConfiguration* cfg = m_configuration->deviceConfiguration();
    // With no antenna enabled on one side there is no channel to select. The map drawn before
    // stays, and if both sides are disabled just the rx message is logged.
    if (enabledCount(*cfg->metrics()->rx()) == 0)
    {
        qCritical() << "Cannot calculate range doppler map. All rx antennas are disabled!";
        return;
    }
    if (enabledCount(*cfg->metrics()->tx()) == 0)
    {
        qCritical() << "Cannot calculate range doppler map. All tx antennas are disabled!";
        return;
    }
    // The channel is looked up at each refresh, so a new antenna selection takes effect with the
    // next one.
    m_rangeDopplerChartData.update(m_rangeDopplerCalculator->processData(frame, selectedAntennaIndex()));
}

// Rebuilds the processing for a newly applied configuration. A null pointer is ignored and leaves
// the present processing as it is.
void RadarDataProcessing::onRadarConfigurationUpdated(RadarDeviceConfiguration* configuration)
{
    if (!configuration)
        return;
    // Released before anything new is created, so a failed creation leaves no calculator of the
    // former configuration behind.
    releaseProcessing();
    m_segmentationActive = false;

    switch (configuration->application())
    {
    case RadarConstants::PresenceSensing:
        if (m_broker)
            m_presenceSensingCalculator = RadarPresenceSensingCalculator::createPresenceSensingHandle(
                *m_broker, configuration, m_utils);
        // A missing calculator is reported but does not stop acquisition; processFrame tests the
        // pointer and skips the step.
        if (!m_presenceSensingCalculator)
            emit triggerEvent(
                RadarEventCode::Error,
                QStringLiteral("Presence Sensing not configured properly. Processing of data will be "
                               "continued without this step"),
                QStringLiteral("Presence Sensing calculator is NULL"));
        break;
    case RadarConstants::Segmentation:
        if (m_broker)
            m_segmentationCalculator =
                RadarSegmentationCalculator::create(*m_broker, *configuration->segmentation());
        if (!m_segmentationCalculator)
            emit triggerEvent(
                RadarEventCode::Error,
                QStringLiteral("Segmentation not configured properly. Processing of data will be "
                               "continued without this step"),
                QStringLiteral("Segmentation calculator is NULL"));
        // The borders are kept even when the calculator could not be created, so the polar chart
        // still shows the configured segments, just without activity or targets.
        m_segmentBorders = configuration->segmentation()->segmentsDegrees();
        // The chart may be registered later; setDataForPolarChart then hands it the borders kept
        // here.
        if (m_polarChart)
            m_polarChart->setSegments(m_segmentBorders);
        m_segmentationActive = true;
        break;
    case RadarConstants::None:
        break;
    }

    {
        // Cleared once more, because the worker may have stored a frame since releaseProcessing.
        QMutexLocker lock(&m_mutex);
        m_latestFrame.reset();
    }
    resetFrameNumber();
    m_frameRepetitionTimeS = configuration->metrics()->frameRepetitionTimeS();
    // One series per pair of enabled antennas: 3 rx and 2 tx give 6. It is 0 when either side is
    // fully disabled.
    const int series =
        enabledCount(*configuration->metrics()->rx()) * enabledCount(*configuration->metrics()->tx());
    m_timeDomainChartData.reset(series);
    m_frequencyDomainChartData.reset(series);
    // The chart calculators released above are created again here. It follows the chart resets
    // because it also sets the new axis on the frequency chart.
    onRadarConfigurationRuntimeUpdated(configuration);
    // The period is passed on because a recording limited by time has to be turned into a number
    // of frames.
    if (m_coreConfiguration && m_coreConfiguration->userSettings())
        m_coreConfiguration->userSettings()->recording()->updateFrameRepetitionTimeS(
            configuration->metrics()->frameRepetitionTimeS());
}

// The argument serves just as a null test; the values used below are those of the applied
// configuration.
void RadarDataProcessing::onRadarConfigurationRuntimeUpdated(RadarDeviceConfiguration* configuration)
{
    if (!configuration)
        return;
    // The frames come from the applied configuration, whatever the user is
    // still editing: sizes and axes follow it, so the window fits the frames.
    RadarDeviceConfiguration* applied = m_configuration->deviceConfiguration();
    const RadarDeviceParameters* parameters = applied->parameters();
    // The difference is unsigned, so the upper frequency must not lie below the lower one or the
    // result would be huge. From 58 GHz to 63 GHz it is 5000000000, more than 32 bits can hold.
    const uint64_t bandwidth = parameters->upperFrequencyHz() - parameters->lowerFrequencyHz();
    RadarUserSettings* settings = m_configuration->userSettings();
    // The sample counts go into the settings first, because the calculators below are created from
    // these settings.
    settings->rangeSpectrum()->setNumSamples(parameters->numSamplesPerChirp(),
                                             parameters->numChirpsPerFrame());
    settings->rangeDoppler()->setNumSamples(parameters->numSamplesPerChirp(),
                                            parameters->numChirpsPerFrame());
    updateRangeSpectrumCalculator(*settings->rangeSpectrum(), applied->frequencyDomainAxis());
    updateRangeDopplerMapCalculator(
        *settings->rangeDoppler(), applied->dopplerSpeedAxis(), applied->dopplerRangeAxis(), bandwidth,
        parameters->pulseRepetitionTimeS(), applied->metrics()->centerFrequencyHz());
    // The edited copy shows the axes of the charts too, so a revert keeps them.
    if (RadarDeviceConfiguration* gui = m_configuration->guiConfiguration(); gui && gui != applied)
    {
        // Has to follow the two updates above, which work on the applied axes; copied earlier, the
        // edited copy would keep the old ranges.
        copyAxis(*applied->frequencyDomainAxis(), *gui->frequencyDomainAxis());
        copyAxis(*applied->dopplerSpeedAxis(), *gui->dopplerSpeedAxis());
        copyAxis(*applied->dopplerRangeAxis(), *gui->dopplerRangeAxis());
    }
}

void RadarDataProcessing::updateRangeSpectrumCalculator(const RangeSpectrumUserSettings& settings,
                                                        MathAxis* axis)
{
    // With the old calculator gone first, a failed creation leaves none at all, and
    // onUpdateChartsData then skips the spectrum.
    m_rangeSpectrumCalculator.reset();
    if (m_broker)
        m_rangeSpectrumCalculator = RadarRangeSpectrumCalculator::create(*m_broker, settings);
    if (!m_rangeSpectrumCalculator)
    {
        emit triggerEvent(RadarEventCode::Error,
                          QStringLiteral("Range Spectrum not configured properly. Processing of data will be "
                                         "continued without this step"),
                          QStringLiteral("Range Spectrum calculator is NULL"));
        return;
    }
    const RadarDeviceParameters* parameters = m_configuration->deviceConfiguration()->parameters();
    const auto [ok, axisSpec] = m_rangeSpectrumCalculator->calculateDistanceAxis(
        settings.fftConfig()->size(), parameters->numSamplesPerChirp(),
        RadarConfigurationUtils::calculateBandwidth(*parameters));
    // If no axis could be calculated, the former one stays in the configuration and in the chart,
    // while the new calculator remains in use.
    if (!ok)
        return;
    // The same values go to the configuration and to the chart, so the two agree.
    axis->copyFrom(&axisSpec);
    m_frequencyDomainChartData.setAxis(axisSpec);
}

void RadarDataProcessing::updateRangeDopplerMapCalculator(const RangeDopplerUserSettings& settings,
                                                          MathAxis* speedAxis, MathAxis* rangeAxis,
                                                          uint64_t bandwidthHz, float pulseRepetitionTimeS,
                                                          float centerFrequencyHz)
{
    m_rangeDopplerCalculator.reset();
    if (m_broker)
        m_rangeDopplerCalculator = RadarRangeDopplerMapCalculator::create(
            *m_broker, settings, speedAxis, rangeAxis, bandwidthHz, pulseRepetitionTimeS, centerFrequencyHz);
    // Unlike the spectrum update this does not return: the chart is given its new size even
    // without a calculator.
    if (!m_rangeDopplerCalculator)
        emit triggerEvent(
            RadarEventCode::Error,
            QStringLiteral("Range Doppler Map not configured properly. Processing of data will be "
                           "continued without this step"),
            QStringLiteral("Range Doppler calculator is NULL"));
    // The map has one speed bin per point of the Doppler FFT and one range bin per two points of
    // the range FFT, as real samples give a mirrored spectrum. Sizes 64 and 256 make a map of 64
    // by 128. The threshold is passed with its sign turned, so 40 becomes -40.
    m_rangeDopplerChartData.configure(static_cast<int>(settings.dopplerFft()->size()),
                                      static_cast<int>(settings.rangeFft()->size() / 2),
                                      -settings.colorThreshold());
}

// Drops the shared results under the lock, then the calculators and segment borders. The chart
// data and the polar chart pointer are left to the callers.
void RadarDataProcessing::releaseProcessing()
{
    {
        QMutexLocker lock(&m_mutex);
        m_latestFrame.reset();
        m_segmentActivity.reset();
        m_targets.reset();
        m_presenceResult.reset();
    }
    m_segmentationCalculator.reset();
    // Otherwise a polar chart registered later would be given the borders of the former
    // configuration.
    m_segmentBorders.clear();
    m_rangeSpectrumCalculator.reset();
    m_rangeDopplerCalculator.reset();
    m_presenceSensingCalculator.reset();
}

void RadarDataProcessing::resetCharts()
{
    // Must come before releaseProcessing, since it does nothing once the presence calculator is
    // gone.
    resetPresenceSensingChart();
    releaseProcessing();
    m_timeDomainChartData.clear();
    m_frequencyDomainChartData.clear();
    // The chart is forgotten here and has to be registered again through setDataForPolarChart.
    m_polarChart = nullptr;
    // Called directly rather than waiting for a tick, so the charts receive the empty frame at
    // once.
    onUpdateChartsData();
}

void RadarDataProcessing::resetPresenceSensingChart()
{
    if (!m_presenceSensingCalculator)
        return;
    const float period = m_frameRepetitionTimeS.load();
    // A period of 0.25 s gives 30 / 0.25 = 120, and the extra one makes 121 points, so both ends
    // of the window are included. A period of zero or less would break the division; it gives a
    // quotient of 0 and thus a single point.
    const float quotient = period > 0.0f ? kPresenceWindowS / period : 0.0f;
    m_presenceSensingChartData.reset(static_cast<size_t>(static_cast<uint64_t>(quotient)) + 1);
}

void RadarDataProcessing::setDataForPolarChart(Constants::Chart chartType, PolarChart* chart)
{
    // Tested before the chart type, so null is reported for any type. It cannot be used to detach
    // a chart: the pointer set before stays.
    if (!chart)
    {
        emit triggerEvent(RadarEventCode::Error, QStringLiteral("Cannot connect data from GUI to radar."),
                          QStringLiteral("Polar chart pointer is NULL"));
        return;
    }
    if (chartType != Constants::Chart::Segmentation)
        return;
    // The pointer is kept without taking ownership.
    m_polarChart = chart;
    // Supplies borders that were configured before the chart existed.
    if (!m_segmentBorders.isEmpty())
        chart->setSegments(m_segmentBorders);
}

// Returns pointers to members, valid as long as this object lives and not to be deleted by the
// caller. Other chart types give null; segmentation, for example, is fed through
// setDataForPolarChart instead.
ISeriesChartData* RadarDataProcessing::getChartData(Constants::Chart chartType)
{
    switch (chartType)
    {
    case Constants::Chart::TimeDomain:
        return &m_timeDomainChartData;
    case Constants::Chart::FrequencyDomain:
        return &m_frequencyDomainChartData;
    case Constants::Chart::PresenceSensing:
        return &m_presenceSensingChartData;
    default:
        return nullptr;
    }
}

// Takes effect with the next turn of the worker; a turn under way still finishes with the provider
// it loaded. With null, the next turn returns false.
void RadarDataProcessing::setDataProvider(IRadarDataProvider* provider)
{
    m_dataProvider = provider;
}

std::unique_ptr<RadarRecorder> RadarDataProcessing::createRecorder(RecordingUserSettings* hostRecording,
                                                                   RadarRecordingUserSettings* recording,
                                                                   IRadarConfiguration* configuration)
{
    Q_UNUSED(recording)
    uint64_t frames = 0;
    if (hostRecording)
    {
        const float period = configuration->deviceConfiguration()->metrics()->frameRepetitionTimeS();
        // With a time limit the period is turned into a rate, so 0.05 s becomes 20 frames per
        // second, and a period of zero or less becomes rate 0 instead of a division by zero.
        // Without one the configured count is used; clamping at 0 keeps a negative number from
        // becoming a huge unsigned one.
        frames = hostRecording->timeLimitOnRecording()
                     ? hostRecording->framesToRecord(period > 0.0f ? 1.0f / period : 0.0f)
                     : static_cast<uint64_t>(std::max(0, hostRecording->numOfFrames()));
    }
    return std::make_unique<RadarRecorder>(frames, kRecordingBatchFrames);
}

std::unique_ptr<RadarFileRecording>
RadarDataProcessing::createFileRecording(IRadarConfiguration* configuration, RadarConfigurationUtils* utils,
                                         QString base)
{
    // For the base "run1" the files are run1.raw.bin and run1.json. createFileParsing builds the
    // same names, so the suffixes must be changed in both places.
    return std::make_unique<RadarFileRecording>(configuration, utils, base + QStringLiteral(".raw.bin"),
                                                base + QStringLiteral(".json"));
}

// Returns null when the user did not ask for a text file, so callers must expect that. Otherwise
// the parsing gets the names of the recorded pair and of the text file, such as run1.raw.txt.
std::unique_ptr<RadarFileParsing> RadarDataProcessing::createFileParsing(IRadarConfiguration* configuration,
                                                                         RadarConfigurationUtils* utils,
                                                                         QString base)
{
    if (!configuration->userSettings()->recording()->txtFile())
        return nullptr;
    return std::make_unique<RadarFileParsing>(configuration, utils, base + QStringLiteral(".raw.bin"),
                                              base + QStringLiteral(".raw.txt"),
                                              base + QStringLiteral(".json"));
}

// Needs both the user's setting and the presence application in the applied configuration; if
// either is missing the result is null. The base name is handed over without a suffix.
std::unique_ptr<RadarPresenceSensingRecorder>
RadarDataProcessing::createPresenceSensingRecorder(IRadarConfiguration* configuration, QString base)
{
    if (!configuration->userSettings()->recording()->applicationOutput() ||
        configuration->deviceConfiguration()->application() != RadarConstants::PresenceSensing)
        return nullptr;
    return std::make_unique<RadarPresenceSensingRecorder>(base);
}

void RadarDataProcessing::startRecording()
{
    m_recording.startRecording();
}

// Also called by stopAcquisition, at a point where the worker is already gone.
void RadarDataProcessing::stopRecording()
{
    m_recording.stopRecording();
}

void RadarDataProcessing::stopParsing()
{
    m_recording.stopParsing();
}

// Passes parser errors on through the same signal as the errors raised here, so listeners have one
// place to watch.
void RadarDataProcessing::onParserError(QString message, QString details)
{
    emit triggerEvent(RadarEventCode::Error, message, details);
}
