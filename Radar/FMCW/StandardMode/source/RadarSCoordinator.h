#pragma once
// Coordinator of the standard mode: opens and closes the board, switches the
// pipeline's data source between the board and a replay, pauses acquisition
// around every apply and turns the events of the mode's objects into user
// messages or actions. GUI thread only.

#include <Radar/Common/IRadarSCoordinator.h>
#include <Radar/Common/IRadarTemperatureMonitor.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ICoreConfiguration;
class IRadarConfiguration;
class IRadarDataProcessing;
class IRadarPlayback;
class IRadarTemperatureProvider;
class RadarDevice;
class ViewCustomization;

class RadarSCoordinator : public IRadarSCoordinator
{
    Q_OBJECT

public:
    // None of the pointers is owned; all must outlive the coordinator. The
    // playback may be null (no replay in this build). No parent.
    RadarSCoordinator(IRadarDataProcessing* dataProcessing, ICoreConfiguration* coreConfiguration,
                      IRadarConfiguration* configuration, RadarDevice* device, IRadarPlayback* playback);
    ~RadarSCoordinator() override;

    const QString& name() const override { return m_name; }
    QString uuid() const override;
    int shieldType() const override;
    bool isConnected() const override { return m_connected; }
    bool connect(const QString& uuid, int shieldType) override;
    void disconnect() override;
    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionActive() const override;
    void checkBoardAnswers() override;
    QList<QPair<int, QString>> supportedModes() const override;

    bool applyDefaultConfiguration() override;
    bool applyGuiConfiguration() override;
    bool startPlayback(const QUrl& url) override;
    int fifoOverflowCounter() const override { return static_cast<int>(m_fifoOverflowCounter); }

    bool hasTemperatureMonitor() const { return static_cast<bool>(m_temperatureMonitor); }

public slots:
    void onPlaybackActiveChanged(bool value) override;
    void onRadarEvent(RadarEventCode code, QString message, QString details) override;

protected:
    // Returned unstarted; a subclass may hand out another monitor.
    virtual std::unique_ptr<IRadarTemperatureMonitor>
    createTemperatureMonitor(IRadarTemperatureProvider* provider, int intervalMs);

private:
    bool applyWithAcquisitionPaused(const std::function<bool()>& apply);
    void removeTemperatureMonitor();
    ViewCustomization* viewCustomization() const;
    void setSignalCountOf(const class RadarDeviceConfiguration* cfg);

    const QString m_name = QStringLiteral("RadarS");
    IRadarDataProcessing* m_dataProcessing;
    ICoreConfiguration* m_coreConfiguration;
    IRadarConfiguration* m_configuration;
    RadarDevice* m_device;
    IRadarPlayback* m_playback;
    std::unique_ptr<IRadarTemperatureMonitor> m_temperatureMonitor;
    uint32_t m_fifoOverflowCounter = 0;
    bool m_connected = false;
    // Depth of event handling: a monitor removed then may be the one whose
    // poll raised the event, so it is deleted later.
    int m_eventDepth = 0;
    // Set while the board is being closed: the failures of its stop raise
    // events whose reactions (another disconnect, another stop) must not run.
    bool m_disconnecting = false;
    // Set when the board failed to communicate: it is closed without
    // being asked anything more.
    bool m_boardLost = false;
};
