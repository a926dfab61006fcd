#pragma once
// Scans the serial ports for radar baseboards and for boards in bootloader
// mode and offers the host one RadarFlasher per port.

#include <Radar/Common/RadarEventCode.h>

#include <Core/IFlasher.h>
#include <Core/IFlasherRegister.h> // std::string as a metatype

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IRadarFirmwareSource;
class RadarFlasher;
class SdkRadarFlasher;

class RadarFlasherMonitor : public QObject
{
    Q_OBJECT

public:
    RadarFlasherMonitor(std::shared_ptr<const IRadarFirmwareSource> firmwareSource,
                        std::unique_ptr<SdkRadarFlasher> flasher);
    ~RadarFlasherMonitor() override;

    // Withdraws every flasher offered to the host.
    void unregisterAll();

public slots:
    // Runs on the GUI thread while the ports are enumerated.
    virtual void detectDevices();

signals:
    void flasherAdded(std::shared_ptr<IFlasher> flasher);
    void flasherRemoved(std::string name);
    void triggerEvent(RadarEventCode code, QString message, QString details);

private:
    void withdraw(const std::string& port);
    // Whether a run of this monitor's flashers writes the board on port.
    bool isBeingFlashed(const std::string& port) const;

    std::shared_ptr<const IRadarFirmwareSource> m_firmwareSource;
    std::unique_ptr<SdkRadarFlasher> m_flasher;
    // Known ports and their flashers, by port.
    std::map<std::string, std::shared_ptr<RadarFlasher>> m_known;
    // Withdrawn flashers whose run goes on; kept until it has finished.
    std::vector<std::shared_ptr<RadarFlasher>> m_retiring;
};
