#pragma once
// Coordinator of a radar mode that serves its (shield type, user mode) pairs
// but has no device layer: it cannot open a board.

#include "IRadarSubmoduleCoordinator.h"

class RadarBareSubmoduleCoordinator : public IRadarSubmoduleCoordinator
{
    Q_OBJECT

public:
    RadarBareSubmoduleCoordinator(const QString& name, QList<QPair<int, QString>> supportedModes);

    void onRadarEvent(RadarEventCode code, QString message, QString details) override;
    const QString& name() const override { return m_name; }
    QString uuid() const override { return {}; }
    int shieldType() const override { return 0; }
    bool isConnected() const override { return false; }
    bool connect(const QString& uuid, int shieldType) override;
    void disconnect() override {}
    void startAcquisition() override {}
    void stopAcquisition() override {}
    bool isAcquisitionActive() const override { return false; }
    QList<QPair<int, QString>> supportedModes() const override { return m_supportedModes; }

private:
    const QString m_name;
    const QList<QPair<int, QString>> m_supportedModes;
};
