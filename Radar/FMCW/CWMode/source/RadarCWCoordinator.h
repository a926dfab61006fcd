#pragma once
// Coordinator of the CW mode: opens and closes the board with its CW
// controller, keeps the temperature and Tx-power monitors, runs the
// overheating protector while a duty cycle below 100 applies, and turns the
// events of the mode's objects into user messages or actions. GUI thread
// only.

#include <Radar/Common/IRadarCWCoordinator.h>
#include <Radar/Common/IRadarTemperatureMonitor.h>
#include <Radar/Common/IRadarTxPowerMonitor.h>
#include <Radar/FMCW/CWMode/RadarCWOverheatingProtector.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IRadarTemperatureProvider;
class IRadarTxPowerProvider;
class RadarCWConfig;
class RadarCWController;
class RadarCWDataProcessing;
class RadarDevice;
class RadarDeviceCWConfig;

class RadarCWCoordinator : public IRadarCWCoordinator
{
    Q_OBJECT

public:
    // None of the pointers is owned; all must outlive the coordinator. No parent.
    RadarCWCoordinator(RadarDevice* device, RadarCWDataProcessing* dataProcessing,
                       RadarCWController* controller, RadarCWConfig* config);
    // A board still open is closed with its emission stopped, so that no
    // emission outlives the mode; then the protector and the monitors go.
    ~RadarCWCoordinator() override;

    const QString& name() const override { return m_name; }
    QString uuid() const override;
    int shieldType() const override;
    bool isConnected() const override { return m_connected; }
    bool connect(const QString& uuid, int shieldType) override;
    void disconnect() override;
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    void checkBoardAnswers() override;
    QList<QPair<int, QString>> supportedModes() const override;

    bool applyDefaultConfig() override;
    bool applyGuiConfig() override;
    bool startEmission() override;
    bool stopEmission() override;
    bool isEmissionActive() override;

    // Read-only state for the view and tests.
    bool hasTemperatureMonitor() const { return static_cast<bool>(m_temperatureMonitor); }
    bool hasTxPowerMonitor() const { return static_cast<bool>(m_txPowerMonitor); }
    const RadarCWOverheatingProtector* overheatingProtector() const { return m_protector.get(); }

public slots:
    void onRadarEvent(RadarEventCode code, QString message, QString details) override;
    // Re-decides between continuous emission and the duty cycle after a
    // configuration reached the board; the argument is not used.
    void onDeviceConfigUpdated(RadarDeviceCWConfig* config);

protected:
    // Factories a subclass may override; the monitors are returned unstarted.
    virtual std::unique_ptr<IRadarTemperatureMonitor>
    createTemperatureMonitor(IRadarTemperatureProvider* provider, int intervalMs);
    virtual std::unique_ptr<IRadarTxPowerMonitor> createTxPowerMonitor(IRadarTxPowerProvider* provider,
                                                                       int intervalMs);
    // The period is always 1000 ms; periodMs is not used.
    virtual std::unique_ptr<RadarCWOverheatingProtector> createOverheatingProtector(uint8_t dutyCycle,
                                                                                    int periodMs);

private:
    // Stops without telling the view; the caller reports the state after.
    bool switchEmissionOff();
    // apply() with a running emission stopped before and started again
    // after, also when apply() leaves by an exception.
    bool applyWithEmissionPaused(const std::function<bool()>& apply);
    void applyOverheatingProtection();
    void restartTxPowerMonitor();
    void removeProtector();
    void removeTemperatureMonitor();
    void removeTxPowerMonitor();
    // The duty cycle of the device configuration, at most 100.
    uint8_t deviceDutyCycle();

    const QString m_name = QStringLiteral("RadarCW");
    std::unique_ptr<IRadarTemperatureMonitor> m_temperatureMonitor;
    std::unique_ptr<IRadarTxPowerMonitor> m_txPowerMonitor;
    std::unique_ptr<RadarCWOverheatingProtector> m_protector;
    RadarDevice* m_device;
    RadarCWDataProcessing* m_dataProcessing;
    RadarCWController* m_controller;
    RadarCWConfig* m_config;
    bool m_connected = false;
    // Depth of event handling: a monitor removed while an event is handled
    // may be the one whose poll raised it, so it is deleted later.
    int m_eventDepth = 0;
    // Set while a stop runs: its failure raises an Error event, which must
    // not start another stop.
    bool m_stopping = false;
    // Set while connect runs: what fails then is reported, and connect
    // closes the board itself.
    bool m_connecting = false;
};
