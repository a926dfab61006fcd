#pragma once
// The standard mode's engine: pulls frames from the data provider (a board or
// a replay) on an acquisition thread, records them, runs presence sensing and
// segmentation per frame, and refreshes the charts on the GUI thread at most
// once per refresh interval. Owns the mode's calculators and rebuilds them
// from the applied configuration; its recordings and their conversion to text
// are left to RadarRecordingLifeCycle.
//
// Threads: every operation runs on the GUI thread except processNextFrame and
// processFrame (acquisition thread). What the two share is exchanged under
// m_mutex (latest frame, per-frame results), held only to swap or copy a
// pointer, or under the recording life cycle's own lock; the frame number is
// atomic. Calculators are replaced only while the acquisition is stopped.

#include <Radar/Common/ChartRefreshTick.h>
#include <Radar/Common/IRadarDataProcessing.h>
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Common/RadarTimeDomainChartData.h>
#include <Radar/FMCW/Common/SharedFrame.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingChartData.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>
#include <Radar/FMCW/StandardMode/RadarRecordingLifeCycle.h>
#include <Radar/FMCW/StandardMode/RadarSegmentationCalculator.h>

#include <QMutex>
#include <QPointer>
#include <QVector>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <qdx/presence_sensing.h>

class CyclicTaskWorker;
class IBroker;
class ICoreConfiguration;
class MathAxis;
class RadarPresenceSensingCalculator;
class RadarRangeDopplerMapCalculator;
class RadarRangeSpectrumCalculator;
class RangeDopplerUserSettings;
class RangeSpectrumUserSettings;

class RadarDataProcessing : public IRadarDataProcessing
{
    Q_OBJECT

public:
    using TrackedObject = RadarSegmentationCalculator::TrackedObject;

    // None of the four is owned; all must outlive this object. No parent.
    RadarDataProcessing(IBroker* broker, ICoreConfiguration* coreConfiguration,
                        IRadarConfiguration* configuration, RadarConfigurationUtils* utils);
    // Stops the acquisition, then finishes a running recording.
    ~RadarDataProcessing() override;

    bool isAcquisitionActive() const override;
    bool isRecordingActive() const override;
    bool isParsingActive() const override;
    void startAcquisition() override;
    void stopAcquisition() override;
    void resetCharts() override;
    int frameNumber() const override { return m_frameNumber.load(); }
    void resetFrameNumber() override;
    void releaseProcessing() override;
    void setDataForPolarChart(Constants::Chart chartType, PolarChart* chart) override;
    IRangeDopplerChartData* getRangeDopplerChartData() override { return &m_rangeDopplerChartData; }
    ISeriesChartData* getChartData(Constants::Chart chartType) override;
    void resetPresenceSensingChart() override;
    void startRecording() override;
    void stopRecording() override;
    void stopParsing() override;
    void setDataProvider(IRadarDataProvider* provider) override;
    IRadarDataProvider* dataProvider() const override { return m_dataProvider.load(); }

    std::unique_ptr<RadarRecorder> createRecorder(RecordingUserSettings* hostRecording,
                                                  RadarRecordingUserSettings* recording,
                                                  IRadarConfiguration* configuration) override;
    std::unique_ptr<RadarFileRecording> createFileRecording(IRadarConfiguration* configuration,
                                                            RadarConfigurationUtils* utils,
                                                            QString base) override;
    std::unique_ptr<RadarFileParsing> createFileParsing(IRadarConfiguration* configuration,
                                                        RadarConfigurationUtils* utils,
                                                        QString base) override;
    std::unique_ptr<RadarPresenceSensingRecorder>
    createPresenceSensingRecorder(IRadarConfiguration* configuration, QString base) override;

    // Ends a running recording for good before the mode goes away: the
    // acquisition must be stopped; waits (bounded) until the file recording
    // has written its last batches and its settings file.
    void finishRecordingNow() { m_recording.finishRecordingNow(); }

    // The acquisition thread's task: one frame; false ends the loop.
    bool processNextFrame();
    // The per-frame steps on the acquisition thread.
    void processFrame(const SharedFrame& frame, int frameNumber);

    // What the last processed frame gave, for the view and tests.
    std::shared_ptr<const qdx_PresenceSensing_Result_t> presenceResult() const;
    std::shared_ptr<QVector<int>> segmentActivity() const;
    std::shared_ptr<QVector<TrackedObject>> targets() const;
    QVector<float> segmentBorders() const { return m_segmentBorders; }
    bool isSegmentationActive() const { return m_segmentationActive; }
    SharedFrame latestFrame() const;

public slots:
    void onRadarConfigurationUpdated(RadarDeviceConfiguration* configuration) override;
    void onRadarConfigurationRuntimeUpdated(RadarDeviceConfiguration* configuration) override;
    void onUpdateChartsData();
    void onParserError(QString message, QString details);

signals:
    void updateChartsData();

private:
    void updateRangeSpectrumCalculator(const RangeSpectrumUserSettings& settings, MathAxis* axis);
    void updateRangeDopplerMapCalculator(const RangeDopplerUserSettings& settings, MathAxis* speedAxis,
                                         MathAxis* rangeAxis, uint64_t bandwidthHz,
                                         float pulseRepetitionTimeS, float centerFrequencyHz);
    void updateRangeDopplerChartData(const SharedFrame& frame);
    // Position of the user's rx/tx pair among the frame's matrices.
    int selectedAntennaIndex() const;

    IBroker* m_broker;
    ICoreConfiguration* m_coreConfiguration;
    IRadarConfiguration* m_configuration;
    RadarConfigurationUtils* m_utils;
    std::atomic<IRadarDataProvider*> m_dataProvider{nullptr};
    ChartRefreshTick m_refreshTick;

    // Guards the latest frame and the per-frame results.
    mutable QRecursiveMutex m_mutex;
    SharedFrame m_latestFrame;
    std::atomic<int> m_frameNumber{0};
    std::shared_ptr<const qdx_PresenceSensing_Result_t> m_presenceResult;

    std::unique_ptr<RadarRangeSpectrumCalculator> m_rangeSpectrumCalculator;
    std::unique_ptr<RadarRangeDopplerMapCalculator> m_rangeDopplerCalculator;
    std::unique_ptr<RadarPresenceSensingCalculator> m_presenceSensingCalculator;
    std::unique_ptr<RadarSegmentationCalculator> m_segmentationCalculator;

    RadarTimeDomainChartData m_timeDomainChartData;
    RadarFrequencyDomainChartData m_frequencyDomainChartData;
    RadarPresenceSensingChartData m_presenceSensingChartData;
    RadarRangeDopplerChartData m_rangeDopplerChartData;

    bool m_segmentationActive = false;
    QVector<float> m_segmentBorders;
    std::shared_ptr<QVector<int>> m_segmentActivity;
    std::shared_ptr<QVector<TrackedObject>> m_targets;
    // Reused lists of the acquisition thread (see processFrame).
    std::array<std::shared_ptr<QVector<int>>, 4> m_activityPool;
    std::array<std::shared_ptr<QVector<TrackedObject>>, 4> m_targetsPool;
    QPointer<PolarChart> m_polarChart;
    // Frame period of the applied configuration, read by the acquisition thread.
    std::atomic<float> m_frameRepetitionTimeS{0.1f};

    // Made with this object's recording parts; outlives the worker.
    RadarRecordingLifeCycle m_recording;

    std::unique_ptr<CyclicTaskWorker> m_worker;
};
