#pragma once
// One-frame capture of the CW mode: takes a frame from the board on
// request, feeds the time-domain chart and, through the range-spectrum
// calculator, the frequency-domain chart, and writes the kept frame to a CSV
// file. Every applied configuration drops the frame.

#include <Radar/Common/RadarEventCode.h>
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Common/RadarTimeDomainChartData.h>
#include <Radar/FMCW/Common/SharedFrame.h>

#include <Core/Constants.h>

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

class IBroker;
class ISeriesChartData;
class RadarCWConfig;
class RadarCWController;
class RadarRangeSpectrumCalculator;

class RadarCWDataProcessing : public QObject
{
    Q_OBJECT

public:
    // None of the pointers is owned; no parent.
    RadarCWDataProcessing(IBroker* broker, RadarCWController* controller, RadarCWConfig* config);
    ~RadarCWDataProcessing() override;

    // Captures one frame with the device configuration; a failure keeps the
    // previous frame and charts (the controller reports it).
    bool captureFrame();
    // Writes the kept frame to <loggingPath>/<loggingFileName>_<yyyyMMdd-HHmmss>.csv.
    void logOneFrame();
    // TimeDomain or FrequencyDomain; null for other charts.
    ISeriesChartData* getChartData(Constants::Chart chart);

    bool hasFrame() const;

signals:
    void updateChartsData();
    void chartsDataUpdated(bool value);
    void triggerEvent(RadarEventCode code, QString message, QString details);
    // A frame was written to file; createdFolder names the folder made for
    // it, empty when it existed.
    void frameLogged(QString file, QString createdFolder);

public slots:
    void onRadarConfigurationUpdated();
    void onRadarConfigurationRuntimeUpdated();
    void onUpdateChartsData();

private:
    void createCalculator();
    SharedFrame latestFrame() const;
    void updateSpectra(const SharedFrame& frame);

    IBroker* m_broker;
    SharedFrame m_latestFrame;
    mutable QRecursiveMutex m_frameMutex;
    RadarTimeDomainChartData m_timeDomain{false};
    RadarFrequencyDomainChartData m_frequencyDomain;
    RadarCWController* m_controller;
    RadarCWConfig* m_config;
    std::unique_ptr<RadarRangeSpectrumCalculator> m_calculator;
};
