#pragma once
// The standard mode's acquisition and frame pipeline as the coordinator and
// the view drive it.

#include <Radar/Common/IRadarRecordingParts.h>
#include <Radar/Common/RadarEventCode.h>

#include <Core/Constants.h>

#include <QObject>
#include <QString>

#include <memory>

class IRadarConfiguration;
class IRadarDataProvider;
class IRangeDopplerChartData;
class ISeriesChartData;
class PolarChart;
class RadarDeviceConfiguration;

// It makes the objects of its recordings (IRadarRecordingParts).
class IRadarDataProcessing : public QObject, public IRadarRecordingParts
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IRadarDataProcessing() override = default;

    // True while the acquisition thread runs (also after its loop ended by
    // itself, until stopAcquisition).
    virtual bool isAcquisitionActive() const = 0;
    virtual bool isRecordingActive() const = 0;
    // A conversion of a finished recording to text is running.
    virtual bool isParsingActive() const = 0;
    virtual void startAcquisition() = 0;
    virtual void stopAcquisition() = 0;
    virtual void resetCharts() = 0;
    virtual int frameNumber() const = 0;
    virtual void resetFrameNumber() = 0;
    virtual void releaseProcessing() = 0;
    virtual void setDataForPolarChart(Constants::Chart chartType, PolarChart* chart) = 0;
    virtual IRangeDopplerChartData* getRangeDopplerChartData() = 0;
    virtual ISeriesChartData* getChartData(Constants::Chart chartType) = 0;
    virtual void resetPresenceSensingChart() = 0;
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual void stopParsing() = 0;
    virtual void setDataProvider(IRadarDataProvider* provider) = 0;
    virtual IRadarDataProvider* dataProvider() const = 0;

signals:
    void triggerEvent(RadarEventCode code, QString message, QString details);
    void chartsDataUpdated();
    void convertingToTxt(int progress);
    void frameNumberChanged(int frameNumber);
    void isRecordingActiveChanged(bool value);
    void isParsingActiveChanged(bool value);

public slots:
    virtual void onRadarConfigurationUpdated(RadarDeviceConfiguration* configuration) = 0;
    virtual void onRadarConfigurationRuntimeUpdated(RadarDeviceConfiguration* configuration) = 0;
};
