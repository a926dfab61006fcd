/*
 * Builds the objects around a RadarView on simulated boards and lets tests watch what passes
 * between them. Applies go from the view to FakeCoordinator, which logs the request and hands it
 * to the real RadarConfiguration; recording requests go to FakeDataProcessing, which logs them and
 * signals the new state back. The two fakes share one acquisition flag, kept in
 * FakeDataProcessing. Tests also set public fields or emit signals of the fakes to play events
 * from the pipeline, the coordinator or a replay. ViewGraph owns all of it: construct it, call
 * connect() for a board if one is needed, and let its destructor disconnect and reset the
 * simulation.
 */
#pragma once
// The standard mode's view over a simulated board: the real device and
// configuration manager, wired as the module wires them, with a
// coordinator, a pipeline and a replay that record what the view asks of
// them.

#include "../support/FakeFirmwareSource.h"
#include "../support/SimulatedBoards.h"
#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/Common/IRadarDataProcessing.h>
#include <Radar/Common/IRadarFirmwareSource.h>
#include <Radar/Common/IRadarSCoordinator.h>
#include <Radar/Common/RadarFrequencyDomainChartData.h>
#include <Radar/Common/RadarTimeDomainChartData.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/RadarFileParsing.h>
#include <Radar/FMCW/StandardMode/RadarFileRecording.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingChartData.h>
#include <Radar/FMCW/StandardMode/RadarPresenceSensingRecorder.h>
#include <Radar/FMCW/StandardMode/RadarRangeDopplerChartData.h>
#include <Radar/FMCW/StandardMode/RadarRecorder.h>
#include <Radar/FMCW/StandardMode/RadarView.h>

#include <Broker.h>
#include <QdxKit.h>

#include <Core/IPlayback.h>

#include <qdx/sim.h>

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace FmcwView
{
// Records the requests and serves real chart data, so that the chart views
// have something to draw.
class FakeDataProcessing : public IRadarDataProcessing
{
public:
    bool isAcquisitionActive() const override { return acquiring; }
    bool isRecordingActive() const override { return recording; }
    bool isParsingActive() const override { return parsing; }
    // Only flips the flag; FakeCoordinator, which calls this, emits the matching
    // isAcquisitionActiveChanged.
    void startAcquisition() override { acquiring = true; }
    void stopAcquisition() override { acquiring = false; }
    void resetCharts() override {}
    int frameNumber() const override { return frames; }
    void resetFrameNumber() override { frames = 0; }
    void releaseProcessing() override {}
    // Remembers the last request only. The chart stays the caller's and is never drawn on here.
    void setDataForPolarChart(Constants::Chart chartType, PolarChart* chart) override
    {
        calls << QStringLiteral("setDataForPolarChart");
        polarChartType = chartType;
        polarChart = chart;
    }
    IRangeDopplerChartData* getRangeDopplerChartData() override { return &rangeDoppler; }
    // Hands out pointers to members, valid as long as this object lives and not to be deleted by
    // the caller. Charts other than the three listed give null, which callers have to expect.
    ISeriesChartData* getChartData(Constants::Chart chartType) override
    {
        switch (chartType)
        {
        case Constants::Chart::TimeDomain:
            return &timeDomain;
        case Constants::Chart::FrequencyDomain:
            return &frequencyDomain;
        case Constants::Chart::PresenceSensing:
            return &presence;
        default:
            return nullptr;
        }
    }
    void resetPresenceSensingChart() override {}
    // Takes effect at once: isRecordingActiveChanged has been emitted by the time the call
    // returns. A second start is logged again but emits nothing.
    void startRecording() override
    {
        calls << QStringLiteral("startRecording");
        setRecording(true);
    }
    void stopRecording() override
    {
        calls << QStringLiteral("stopRecording");
        setRecording(false);
    }
    void stopParsing() override { calls << QStringLiteral("stopParsing"); }
    // Keeps the pointer without taking ownership.
    void setDataProvider(IRadarDataProvider* provider) override { m_provider = provider; }
    IRadarDataProvider* dataProvider() const override { return m_provider; }
    // This factory and the three after it return null, so no recorder or parser exists behind the
    // fake and recording is a flag and a log entry only.
    std::unique_ptr<RadarRecorder> createRecorder(RecordingUserSettings*, RadarRecordingUserSettings*,
                                                  IRadarConfiguration*) override
    {
        return nullptr;
    }
    std::unique_ptr<RadarFileRecording> createFileRecording(IRadarConfiguration*, RadarConfigurationUtils*,
                                                            QString) override
    {
        return nullptr;
    }
    std::unique_ptr<RadarFileParsing> createFileParsing(IRadarConfiguration*, RadarConfigurationUtils*,
                                                        QString) override
    {
        return nullptr;
    }
    std::unique_ptr<RadarPresenceSensingRecorder> createPresenceSensingRecorder(IRadarConfiguration*,
                                                                                QString) override
    {
        return nullptr;
    }
    void onRadarConfigurationUpdated(RadarDeviceConfiguration*) override {}
    void onRadarConfigurationRuntimeUpdated(RadarDeviceConfiguration*) override {}

    // A recording that ends by itself (frame count reached, write error).
    void setRecording(bool value)
    {
        // Signals real changes only, so a test that counts signals sees one per flip: start,
        // start, stop gives two.
        if (recording == value)
            return;
        // Stored before the signal, so a slot that asks isRecordingActive() already gets the new
        // value.
        recording = value;
        emit isRecordingActiveChanged(value);
    }

    // Names of the logged requests in the order they came. Acquisition, reset and configuration
    // calls are not logged, so they never disturb a comparison of the whole list.
    QStringList calls;
    bool acquiring = false;
    bool recording = false;
    // No method here changes it; a test sets it or emits isParsingActiveChanged itself.
    bool parsing = false;
    int frames = 0;
    Constants::Chart polarChartType = Constants::Chart::TimeDomain;
    PolarChart* polarChart = nullptr;
    RadarTimeDomainChartData timeDomain{true};
    RadarFrequencyDomainChartData frequencyDomain;
    RadarPresenceSensingChartData presence;
    RadarRangeDopplerChartData rangeDoppler;

private:
    IRadarDataProvider* m_provider = nullptr;
};

// Opens the board as the mode does and logs the view's requests; applies go
// straight to the configuration manager.
class FakeCoordinator : public IRadarSCoordinator
{
public:
    // Keeps plain pointers and owns none of them, so all three objects must outlive the
    // coordinator.
    FakeCoordinator(RadarDevice* device, IRadarConfiguration* config, FakeDataProcessing* processing)
        : m_device(device), m_config(config), m_processing(processing)
    {
    }

    void onRadarEvent(RadarEventCode, QString, QString) override {}
    const QString& name() const override { return m_name; }
    QString uuid() const override { return m_device->uuid(); }
    int shieldType() const override { return static_cast<int>(m_device->shieldType()); }
    bool isConnected() const override { return m_connected; }
    // Opens the device, fills in its info, applies the defaults, and only then reports the
    // connection and starts the acquisition. A failure at either step returns false with no signal
    // sent. The defaults go straight to m_config and not through applyDefaultConfiguration(), so a
    // connect leaves no entry in calls.
    bool connect(const QString& uuid, int shieldType) override
    {
        if (!m_device->connectDevice(uuid, static_cast<uint32_t>(shieldType)))
            return false;
        // Writes the opened board's details into the GUI configuration, where the tests later read
        // the device name.
        m_device->updateDeviceInfo(*m_config->guiConfiguration()->deviceInfo());
        if (!m_config->applyDefaultConfiguration())
        {
            // Closes the device again, so a failed apply does not leave a board open while
            // isConnected() says false.
            m_device->disconnectDevice();
            return false;
        }
        m_connected = true;
        emit isConnectedChanged(true);
        startAcquisition();
        return true;
    }
    void disconnect() override
    {
        // Undoes connect in reverse: listeners hear that the acquisition ended while isConnected()
        // is still true, and hear of the lost connection after the device is closed.
        stopAcquisition();
        m_device->disconnectDevice();
        m_connected = false;
        emit isConnectedChanged(false);
    }
    void startAcquisition() override
    {
        // The flag changes before the signal, because isAcquisitionActive() reads it from the
        // pipeline and slots may ask at once.
        m_processing->startAcquisition();
        emit isAcquisitionActiveChanged(true);
    }
    void stopAcquisition() override
    {
        m_processing->stopAcquisition();
        emit isAcquisitionActiveChanged(false);
    }
    bool isAcquisitionActive() const override { return m_processing->isAcquisitionActive(); }
    QList<QPair<int, QString>> supportedModes() const override { return {}; }
    bool applyDefaultConfiguration() override
    {
        calls << QStringLiteral("applyDefaultConfiguration");
        return m_config->applyDefaultConfiguration();
    }
    bool applyGuiConfiguration() override
    {
        // Logged before the outcome is known, so an apply that the board refuses shows up in calls
        // as well.
        calls << QStringLiteral("applyGuiConfiguration");
        return m_config->applyGuiConfiguration();
    }
    bool startPlayback(const QUrl&) override { return false; }
    int fifoOverflowCounter() const override { return fifoOverflows; }
    void onPlaybackActiveChanged(bool) override {}

    // The signal carries no number; listeners fetch it through fifoOverflowCounter(), which is why
    // the count is stored first.
    void setFifoOverflows(int count)
    {
        fifoOverflows = count;
        emit fifoOverflowCounterChanged();
    }

    QStringList calls;
    int fifoOverflows = 0;

private:
    // A member because name() returns a reference, which must stay valid after the call.
    const QString m_name = QStringLiteral("RadarS");
    RadarDevice* m_device;
    IRadarConfiguration* m_config;
    FakeDataProcessing* m_processing;
    bool m_connected = false;
};

// A replay that never loads a file: load() refuses everything, and a test plays its start and end
// through setActive().
class FakePlayback : public IPlayback
{
public:
    bool isSupportedFile(const QString&) const override { return false; }
    bool load(const QUrl&) override { return false; }
    void pause() override {}
    void resume() override {}
    void stop() override { setActive(false); }
    bool isPaused() const override { return false; }
    bool isActive() const override { return active; }
    int totalFramesNumber() const override { return total; }

    // Emits on each call, even when the value stays the same, unlike setRecording of the pipeline.
    // A stop() on an idle replay therefore signals too.
    void setActive(bool value)
    {
        active = value;
        emit isActiveChanged(value);
    }

    bool active = false;
    // A plain field without a signal of its own; set it before setActive(true), so that listeners
    // find the right length.
    int total = 0;
};

// Plugs one board of each FMCW chip; nothing is connected yet.
class ViewGraph
{
public:
    // The uuids tie the parts together: the constructor plugs the boards under them, shieldOf maps
    // them to a chip, and tests name the board by them when they inject an error.
    static constexpr const char* kZR4310 = "sview-zr4310";
    static constexpr const char* kZR4311P = "sview-zr4311p";
    static constexpr const char* kZR4330 = "sview-zr4330";

    // Runs after all members are built, so the view already exists when the boards are plugged.
    ViewGraph()
    {
        RadarTest::plugOnly({{QDX_SHIELD_TYPE_ZR4310, kZR4310},
                             {QDX_SHIELD_TYPE_ZR4311P, kZR4311P},
                             {QDX_SHIELD_TYPE_ZR4330, kZR4330}});
    }
    // The body runs before any member is destroyed, so the disconnect signals still reach a live
    // view. The simulation is reset last, once the board is closed.
    ~ViewGraph()
    {
        if (coordinator.isConnected())
            coordinator.disconnect();
        RadarTest::resetSimulation();
    }

    // Compares the text and not the pointers. A uuid that matches neither of the two tested names
    // counts as a ZR4310.
    static int shieldOf(const char* uuid)
    {
        if (QLatin1String(uuid) == QLatin1String(kZR4311P))
            return QDX_SHIELD_TYPE_ZR4311P;
        if (QLatin1String(uuid) == QLatin1String(kZR4330))
            return QDX_SHIELD_TYPE_ZR4330;
        return QDX_SHIELD_TYPE_ZR4310;
    }
    bool connect(const char* uuid) { return coordinator.connect(QString::fromLatin1(uuid), shieldOf(uuid)); }

    // The editable configuration behind the panels. An edit here reaches applied() only through a
    // successful apply.
    RadarDeviceConfiguration* gui() { return config.guiConfiguration(); }
    // The configuration last applied, which the tests compare with to see whether an apply took
    // effect.
    RadarDeviceConfiguration* applied() { return config.deviceConfiguration(); }

    // The order of the members matters: each object that takes addresses takes them from members
    // declared above it, and destruction runs the other way round. Moving one up would hand out
    // pointers to objects not yet constructed.
    QdxKit sdk;
    Broker broker{&sdk};
    RangeSpectrumUserSettings rangeSpectrum;
    TimeDomainUserSettings timeDomain{0.0f, 1.0f};
    RadarConfigurationUtils utils{&sdk, &broker};
    RadarDevice device{&sdk, &broker, &utils};
    RadarConfiguration config{&device, &device, &utils, &rangeSpectrum, &timeDomain};
    FakeDataProcessing processing;
    FakeCoordinator coordinator{&device, &config, &processing};
    FakePlayback playback;
    FakeFirmwareSource firmware;
    // Declared last, so it is destroyed first, while everything it was given pointers to still
    // exists.
    RadarView view{&config, &device, &playback, &processing, &coordinator, &firmware};
};
} // namespace FmcwView
