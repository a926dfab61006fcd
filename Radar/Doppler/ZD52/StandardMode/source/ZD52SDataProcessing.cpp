/*
 * Runs the frame loop and turns the newest frame into time-domain and spectrum chart data. A
 * worker calls fetchNextFrame(), which keeps the frame under a mutex and marks the refresh tick;
 * the tick's signal leads to onUpdateChartsData(), which fills the charts and announces them.
 * Frames are not queued, so one that arrives before the last was drawn replaces it. A
 * configuration change drops the kept frame, resets both charts and rebuilds the calculator, while
 * a runtime change only rebuilds the calculator.
 */
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDataProcessing.h>

#include <Radar/Common/RadarRangeSpectrumCalculator.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/IZD52SDataProvider.h>

#include <Core/CoreUserSettings.h>
#include <Core/CyclicTaskWorker.h>
#include <Core/ICoreConfiguration.h>
#include <IBroker.h>

#include <QDebug>
#include <QMutexLocker>

namespace
{
// The shared settings with the window and FFT sizes fitted to `samples`
// complex samples per pulse; the output scale stays the shared one.
void fitToPulse(const RangeSpectrumUserSettings& shared, uint32_t samples, RangeSpectrumUserSettings& out)
{
    // Values are copied one by one into the mode's own object, so fitting the sizes never alters
    // the settings shared with other modes.
    const PpfftConfig& fft = *shared.fftConfig();
    PpfftConfig& target = *out.fftConfig();
    target.setType(fft.type());
    target.setSize(fft.size());
    target.setMeanRemoval(fft.meanRemoval());
    target.setNormalizedWindow(fft.normalizedWindow());
    target.window()->setType(fft.window()->type());
    target.window()->setSize(fft.window()->size());
    target.window()->setAttenuationDB(fft.window()->attenuationDB());
    target.window()->setScale(fft.window()->scale());
    out.setThreshold(shared.threshold());
    // Comes after the copies above, which would otherwise overwrite the fitted sizes. With 0
    // samples there is nothing to fit and the shared sizes stand.
    if (samples != 0)
        out.setNumSamples(samples, 1);
    out.setOutputScaleType(shared.outputScaleType());
}
} // namespace

ZD52SDataProcessing::ZD52SDataProcessing(IBroker* broker, ICoreConfiguration* coreConfiguration,
                                         ZD52SConfig* config, IZD52SDataProvider* device, QObject* parent)
    : QObject(parent), m_broker(broker), m_config(config),
      m_refreshTick(coreConfiguration ? coreConfiguration->userSettings() : nullptr), m_device(device)
{
    // The tick's refresh is relayed through updateChartsData, so emitting that signal by other
    // means redraws the charts in the same way.
    QObject::connect(this, &ZD52SDataProcessing::updateChartsData, this,
                     &ZD52SDataProcessing::onUpdateChartsData);
    QObject::connect(&m_refreshTick, &ChartRefreshTick::refresh, this,
                     &ZD52SDataProcessing::updateChartsData);
    QObject::connect(config, &ZD52SConfig::deviceConfigUpdated, this,
                     &ZD52SDataProcessing::onRadarConfigurationUpdated);
    QObject::connect(config, &ZD52SConfig::deviceConfigurationRuntimeUpdated, this,
                     &ZD52SDataProcessing::onRadarConfigurationRuntimeUpdated);
}

ZD52SDataProcessing::~ZD52SDataProcessing()
{
    // The worker's task captures this, so the loop has to end before the members it uses are
    // destroyed.
    stopAcquisition();
}

void ZD52SDataProcessing::startAcquisition()
{
    if (isAcquisitionActive())
        return;
    // Reset before the worker starts, since the worker increments the counter from then on; the
    // first frame is reported as 1.
    m_frameNumber = 0;
    emit frameNumberChanged(0);
    // The tick runs before the worker does, so it is ready when the first frame is marked.
    m_refreshTick.start();
    m_worker = std::make_unique<CyclicTaskWorker>([this] { return fetchNextFrame(); }, nullptr, nullptr);
    m_worker->start();
    qInfo() << "Acquisition started";
}

void ZD52SDataProcessing::stopAcquisition()
{
    if (!isAcquisitionActive())
        return;
    // The worker stops before the counter is cleared; a frame still being fetched could otherwise
    // count up after 0 was reported.
    m_worker->stop();
    m_worker.reset();
    m_refreshTick.stop();
    m_frameNumber = 0;
    emit frameNumberChanged(0);
    qInfo() << "Acquisition stopped";
}

bool ZD52SDataProcessing::isAcquisitionActive() const
{
    return m_worker && m_worker->isRunning();
}

// The pointers lead to members of this object, so callers must not delete them or keep them longer
// than it lives.
ISeriesChartData* ZD52SDataProcessing::chartData(int chart)
{
    switch (chart)
    {
    case 0:
        return &m_timeDomainChartData;
    case 1:
        return &m_frequencyDomainChartData;
    default:
        return nullptr;
    }
}

bool ZD52SDataProcessing::fetchNextFrame()
{
    // Two separate answers: false ends the loop, while true with a null frame keeps it going and
    // leaves the previous frame and the counter alone.
    auto [ok, frame] = m_device->getNextFrame(*m_config->deviceConfiguration());
    if (!ok)
        return false;
    if (frame)
    {
        {
            // The lock covers just the exchange of the pointer; the signal and the tick come after
            // it, so that no slot runs while the mutex is held.
            QMutexLocker lock(&m_frameMutex);
            m_latestFrame = std::move(frame);
        }
        emit frameNumberChanged(++m_frameNumber);
        m_refreshTick.markFrame();
    }
    return true;
}

void ZD52SDataProcessing::onUpdateChartsData()
{
    std::shared_ptr<const qdx_Velume_Frame_C_t> frame;
    {
        QMutexLocker lock(&m_frameMutex);
        // Copying the shared pointer keeps this frame alive while the charts work on it without
        // the lock, even if the worker stores a newer one meanwhile.
        frame = m_latestFrame;
    }
    // An update queued before a configuration change finds no frame: the
    // charts were cleared with the change and stay so until the next one.
    if (!frame)
        return;
    m_timeDomainChartData.setFrame(frame);
    if (m_calculator)
    {
        RadarFrequencyDomainChartData::Spectra spectra = m_calculator->processData(frame);
        // An empty result leaves the earlier spectra in place; the update is still announced
        // because the time-domain data is new.
        if (!spectra.isEmpty())
            m_frequencyDomainChartData.setData(std::move(spectra));
    }
    emit chartsDataUpdated();
}

void ZD52SDataProcessing::onRadarConfigurationUpdated()
{
    // A frame of the previous configuration may still wait for a chart
    // update queued before the change; it no longer fits the new set-up.
    {
        QMutexLocker lock(&m_frameMutex);
        m_latestFrame.reset();
    }
    m_timeDomainChartData.reset(2);
    m_frequencyDomainChartData.reset(1);
    configureRangeSpectrum(*m_config->userSettings()->rangeSpectrum());
}

void ZD52SDataProcessing::onRadarConfigurationRuntimeUpdated()
{
    // The latest frame and the charts are kept here, so the next refresh can run that frame
    // through the new calculator.
    configureRangeSpectrum(*m_config->userSettings()->rangeSpectrum());
}

void ZD52SDataProcessing::configureRangeSpectrum(const RangeSpectrumUserSettings& settings)
{
    ZD52SDeviceConfig& device = *m_config->deviceConfiguration();
    fitToPulse(settings, device.frame().numOfSamples(), m_pulseSpectrumSettings);
    // Dropped before the new one is made, so that a missing broker or a failed create cannot leave
    // a calculator with old settings in use. Without one, onUpdateChartsData() skips the spectrum
    // and still draws the time-domain chart.
    m_calculator.reset();
    if (m_broker)
        m_calculator = RadarRangeSpectrumCalculator::create(*m_broker, m_pulseSpectrumSettings);
    if (!m_calculator)
    {
        emit triggerEvent(RadarEventCode::Error,
                          QStringLiteral("Range Spectrum not configured properly. Processing of data will be "
                                         "continued without this step"),
                          QStringLiteral("Range Spectrum calculator is NULL"));
        return;
    }
    const float pulseRepetitionTime = device.frame().pulseRepetitionTime();
    // The rate is the inverse of the repetition time: 0.0005 gives 2000. A time of zero or less
    // gives 0 instead of a division by zero.
    const float rate = pulseRepetitionTime > 0.0f ? 1.0f / pulseRepetitionTime : 0.0f;
    // Takes the FFT size from the fitted settings the calculator was created with; the shared size
    // may differ and would not match its spectra.
    const auto [ok, axis] = m_calculator->calculateFrequencyAxis(
        static_cast<int>(m_pulseSpectrumSettings.fftConfig()->size()), rate);
    // Leaving here keeps the axis that both configuration copies already had.
    if (!ok)
        return;
    // Both copies, so that a revert (GUI copy from the device copy) keeps
    // the axis of the spectra shown.
    m_config->guiConfiguration()->frequencyDomainAxis()->copyFrom(&axis);
    device.frequencyDomainAxis()->copyFrom(&axis);
    // The chart gets the same axis as the two copies, so the spectra and the configuration agree
    // on the frequencies.
    m_frequencyDomainChartData.setAxis(axis);
}
