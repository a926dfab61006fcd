#pragma once
// Acquisition of the Doppler mode: fetches frames on a worker thread, counts
// them, keeps the latest one and, at most once per refresh interval, has the
// GUI thread turn it into chart data (I and Q of the first pulse and its
// range spectrum).

#include <Radar/Common/ChartRefreshTick.h>
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52STimeDomainChartData.h>

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include <qdx/frame.h>

class CyclicTaskWorker;
class IBroker;
class ICoreConfiguration;
class ISeriesChartData;
class IZD52SDataProvider;
class RadarRangeSpectrumCalculator;
class ZD52SConfig;
class ZD52SDeviceConfig;

class ZD52SDataProcessing : public QObject
{
    Q_OBJECT

public:
    // None of the four is owned; they must outlive this object.
    ZD52SDataProcessing(IBroker* broker, ICoreConfiguration* coreConfiguration, ZD52SConfig* config,
                        IZD52SDataProvider* device, QObject* parent = nullptr);
    // Stops a running acquisition first.
    ~ZD52SDataProcessing() override;

    void startAcquisition();
    void stopAcquisition();
    // Also true after the loop ended by itself, until stopAcquisition.
    bool isAcquisitionActive() const;
    // 0: time domain, 1: frequency domain, else null.
    ISeriesChartData* chartData(int chart);
    // Frames received since the last start.
    int frameNumber() const { return m_frameNumber.load(); }

signals:
    void updateChartsData();
    void chartsDataUpdated();
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void frameNumberChanged(int frameNumber);

public slots:
    void onRadarConfigurationUpdated();
    void onRadarConfigurationRuntimeUpdated();
    void onUpdateChartsData();

private:
    // The worker's task; false ends the loop.
    bool fetchNextFrame();
    void configureRangeSpectrum(const RangeSpectrumUserSettings& settings);

    IBroker* m_broker;
    std::shared_ptr<const qdx_Velume_Frame_C_t> m_latestFrame;
    QMutex m_frameMutex{QMutex::Recursive};
    ZD52STimeDomainChartData m_timeDomainChartData;
    RadarFrequencyDomainChartData m_frequencyDomainChartData;
    ZD52SConfig* m_config;
    std::unique_ptr<RadarRangeSpectrumCalculator> m_calculator;
    std::unique_ptr<CyclicTaskWorker> m_worker;
    std::atomic<int> m_frameNumber{0};
    ChartRefreshTick m_refreshTick;
    IZD52SDataProvider* m_device;
    // The shared settings as the calculator gets them: the window follows
    // the pulse's sample count, which the shared object does not know.
    RangeSpectrumUserSettings m_pulseSpectrumSettings;
};
