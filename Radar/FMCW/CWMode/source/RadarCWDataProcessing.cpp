/*
 * Holds one captured frame and derives from it the data of two charts and a CSV export.
 * captureFrame stores the frame under m_frameMutex and emits updateChartsData; the slot
 * onUpdateChartsData fills both charts and tells the view through chartsDataUpdated. A full
 * configuration update drops the frame and empties the charts, while a runtime update keeps the
 * frame and computes its spectrum again. Both rebuild the calculator through createCalculator, and
 * without a calculator the time-domain chart still works.
 */
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/RadarAntennas.h>
#include <Radar/Common/RadarRangeSpectrumCalculator.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>
#include <Radar/FMCW/CWMode/RadarCWFileLogging.h>

#include <Core/LoggingConfiguration.h>

#include <IBroker.h>

#include <QDateTime>
#include <QFileInfo>
#include <QtDebug>

namespace
{
// Bounds the search for a free name; the last one is overwritten beyond it.
constexpr int kMaxSameSecondExports = 1000;
} // namespace

RadarCWDataProcessing::RadarCWDataProcessing(IBroker* broker, RadarCWController* controller,
                                             RadarCWConfig* config)
    : m_broker(broker), m_controller(controller), m_config(config)
{
    // The signal goes to a slot of the same object, so a capture made on another thread still has
    // its charts filled on the thread this object lives in.
    connect(this, &RadarCWDataProcessing::updateChartsData, this, &RadarCWDataProcessing::onUpdateChartsData);
    connect(m_config, &RadarCWConfig::deviceConfigUpdated, this,
            &RadarCWDataProcessing::onRadarConfigurationUpdated);
    connect(m_config, &RadarCWConfig::deviceConfigurationRuntimeUpdated, this,
            &RadarCWDataProcessing::onRadarConfigurationRuntimeUpdated);
}

RadarCWDataProcessing::~RadarCWDataProcessing() = default;

SharedFrame RadarCWDataProcessing::latestFrame() const
{
    // The lock covers the copy of the handle alone; callers then work on their own copy without
    // blocking a new capture.
    QMutexLocker locker(&m_frameMutex);
    return m_latestFrame;
}

bool RadarCWDataProcessing::hasFrame() const
{
    return latestFrame() != nullptr;
}

bool RadarCWDataProcessing::captureFrame()
{
    const auto [ok, frame] = m_controller->fetchFrame(*m_config->deviceConfig());
    // A call that succeeds without a frame returns true but leaves the kept frame and the charts
    // as they were.
    if (ok && frame)
    {
        {
            // The lock ends before the signal is emitted, so other threads do not wait for it
            // while the charts are computed.
            QMutexLocker locker(&m_frameMutex);
            m_latestFrame = frame;
        }
        emit updateChartsData();
    }
    return ok;
}

ISeriesChartData* RadarCWDataProcessing::getChartData(Constants::Chart chart)
{
    switch (chart)
    {
    case Constants::Chart::TimeDomain:
        // The chart objects are members that are refilled and not replaced, so the pointer stays
        // valid for the lifetime of this object.
        return &m_timeDomain;
    case Constants::Chart::FrequencyDomain:
        return &m_frequencyDomain;
    default:
        return nullptr;
    }
}

void RadarCWDataProcessing::updateSpectra(const SharedFrame& frame)
{
    if (!m_calculator || !frame)
        return;
    const RadarRangeSpectrumCalculator::Spectra spectra = m_calculator->processData(frame);
    // An empty result is not passed on, which leaves the previous spectrum in the chart.
    if (!spectra.isEmpty())
        m_frequencyDomain.setData(spectra);
}

void RadarCWDataProcessing::onUpdateChartsData()
{
    // One snapshot serves both charts, so they show the same capture even when a newer frame
    // arrives in between.
    const SharedFrame frame = latestFrame();
    m_timeDomain.setFrame(frame);
    updateSpectra(frame);
    emit chartsDataUpdated(true);
}

void RadarCWDataProcessing::onRadarConfigurationUpdated()
{
    const int antennas = m_config->deviceConfig()->rxAntennas()->getNumberOfEnabled();
    {
        QMutexLocker locker(&m_frameMutex);
        m_latestFrame.reset();
    }
    m_timeDomain.clear();
    m_timeDomain.reset(antennas);
    m_frequencyDomain.clear();
    m_frequencyDomain.reset(antennas);
    // Comes after the reset of the frequency chart, because it stores the new axis in that same
    // object.
    createCalculator();
    emit chartsDataUpdated(false);
}

void RadarCWDataProcessing::onRadarConfigurationRuntimeUpdated()
{
    createCalculator();
    const SharedFrame frame = latestFrame();
    // Needs no null check, since updateSpectra returns at once without a frame; the time-domain
    // data does not depend on these settings and stays.
    updateSpectra(frame);
    if (frame)
        emit chartsDataUpdated(true);
}

void RadarCWDataProcessing::createCalculator()
{
    const RangeSpectrumUserSettings* settings = m_config->userSettings()->rangeSpectrum();
    // The old calculator goes first, so that a failed creation leaves none instead of one with
    // outdated settings.
    m_calculator.reset();
    if (m_broker && settings)
        m_calculator = RadarRangeSpectrumCalculator::create(*m_broker, *settings);
    if (!m_calculator)
    {
        emit triggerEvent(RadarEventCode::Error,
                          QStringLiteral("Range Spectrum not configured properly. Processing of data will be "
                                         "continued without this step"),
                          QStringLiteral("Range Spectrum calculator is NULL"));
        return;
    }
    RadarDeviceCWConfig& device = *m_config->deviceConfig();
    // A calculator exists only if settings was not null, so settings can be used here without
    // another check.
    const auto [ok, axis] = m_calculator->calculateFrequencyAxis(
        static_cast<int>(settings->fftConfig()->size()), static_cast<float>(device.params()->samplingRate()));
    if (ok)
    {
        // The device configuration and the chart get the same axis; when the calculation fails,
        // both keep the former one.
        device.frequencyDomainAxis()->copyFrom(&axis);
        m_frequencyDomain.setAxis(axis);
    }
}

void RadarCWDataProcessing::logOneFrame()
{
    RadarCWFileLogging fileLogging;
    bool failed = false;
    // A file that cannot be written is an Error, with the file and the reason.
    connect(&fileLogging, &CSVFileLogging::errorDetected, this,
            [this, &failed](const QString& message, const QString& details)
            {
                failed = true;
                emit triggerEvent(RadarEventCode::Error, message, details);
            });

    LoggingConfiguration& logging = *m_config->userSettings()->loggingConfiguration();
    // Asked before the path check, so that it describes the state before this export; at the end
    // it decides whether frameLogged names a created folder.
    const bool folderExisted = logging.loggingPathExists();
    if (!logging.checkIfLoggingPathIsValid())
    {
        emit triggerEvent(RadarEventCode::Warning, QStringLiteral("Path is not valid"), QString());
        return;
    }

    const SharedFrame frame = latestFrame();
    if (!frame)
    {
        qWarning() << "No captured CW frame to log";
        return;
    }

    const QString name = logging.loggingFileName();
    // The prefix comes from the user: it must name a file in the folder, not
    // lead out of it.
    const QString nameError = logging.fileNameError(name);
    if (!nameError.isEmpty())
    {
        emit triggerEvent(RadarEventCode::Warning, nameError, name);
        return;
    }
    const QString stamped =
        name + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two exports within one second must not overwrite each other.
    logging.setLoggingFileName(stamped);
    // With the prefix cw, the first candidate is cw_<stamp>; if that file exists, n = 2 gives
    // cw_<stamp>_2, which is tested in turn before n = 3 is tried.
    for (int n = 2; n <= kMaxSameSecondExports && QFileInfo::exists(logging.fullFilePath()); ++n)
        logging.setLoggingFileName(stamped + QStringLiteral("_%1").arg(n));

    // Taken while the stamped name is still set, because the path follows the name that is
    // restored below.
    const QString file = logging.fullFilePath();
    const bool started = fileLogging.startLogging(&logging);
    if (started)
        fileLogging.writeFrame(m_config, frame);
    // Restored whether or not the export worked; otherwise the next export would add its stamp to
    // this one, as in cw_<stamp>_<stamp>.
    logging.setLoggingFileName(name);
    if (started && !failed)
        emit frameLogged(file, folderExisted ? QString() : logging.loggingPath());
}
