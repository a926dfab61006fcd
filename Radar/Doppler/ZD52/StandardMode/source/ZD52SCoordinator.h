#pragma once
// Coordinator of the Doppler mode: opens and closes the ZD5200 board (shield
// type 1025, user mode "Standard"), starts and stops the acquisition, applies
// configurations with the acquisition paused around them and turns every
// event of the mode into a user message. GUI thread only.

#include <Radar/Common/IRadarSubmoduleCoordinator.h>

#include <Core/Constants.h>

#include <QString>

class ZD52SConfig;
class ZD52SDataProcessing;
class ZD52SDevice;

class ZD52SCoordinator : public IRadarSubmoduleCoordinator
{
    Q_OBJECT

public:
    // None of the three is owned; they must outlive the coordinator.
    ZD52SCoordinator(ZD52SDataProcessing* dataProcessing, ZD52SDevice* device, ZD52SConfig* config,
                     QObject* parent = nullptr);

    void onRadarEvent(RadarEventCode code, QString message, QString details) override;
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

    // The board's defaults, or the GUI copy, applied; a running acquisition
    // is stopped before and started again after, whatever the result.
    bool applyDefaultConfiguration();
    bool applyGuiConfiguration();

signals:
    void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);

private:
    // The board closed itself (lost communication, failed stop): the mode
    // follows, so that the host and the radar coordinator see it go.
    void onDeviceLost();

    const QString m_name = QStringLiteral("ZD52S");
    ZD52SDataProcessing* m_dataProcessing;
    ZD52SDevice* m_device;
    ZD52SConfig* m_config;
    bool m_connected = false;
    // The loss of the connected board was shown; later reports of it are not.
    bool m_lossReported = false;
};
