#pragma once
// The radar plug-in's module object: owns the services that every radar mode
// shares, publishes some of them for the sub-modules, wires detection and
// flashing to the host and hands every host call on to the sub-modules.

#include <Radar/Common/IRadarModule.h>

#include <QString>

#include <memory>
#include <vector>

class RadarCoordinator;
class RadarDeviceMonitor;
class RadarFirmwareSource;
class RadarFlasherMonitor;
class RadarGeneralUserSettings;

class Radar : public IModule
{
public:
    // The firmware images lie in firmwareFolder; empty: the application's.
    explicit Radar(QString firmwareFolder = QString());
    ~Radar() override;

    void forward(void* data) override;
    void init(ServiceRegistry& registry) override;
    void registerTypes() override;
    void initResources() override;
    void shutdown() override;
    void setContextProperties(QQmlEngine* engine) override;
    void userSettings(JSONConfigurationObject& root) override;
    QPair<QString, QString> moduleInfo() override;

    const std::vector<std::shared_ptr<IRadarModule>>& submodules() const { return m_submodules; }
    RadarCoordinator* coordinator() const { return m_coordinator.get(); }
    RadarGeneralUserSettings* generalUserSettings() const { return m_generalUserSettings.get(); }
    RadarDeviceMonitor* deviceMonitor() const { return m_deviceMonitor.get(); }

    // Registers the metatypes that queued signals of the plug-in carry.
    static void registerMetaTypes();

private:
    std::shared_ptr<RadarGeneralUserSettings> m_generalUserSettings;
    std::shared_ptr<RadarFirmwareSource> m_firmwareSource;
    std::shared_ptr<RadarFlasherMonitor> m_flasherMonitor;
    std::shared_ptr<RadarCoordinator> m_coordinator;
    std::shared_ptr<RadarDeviceMonitor> m_deviceMonitor;
    std::vector<std::shared_ptr<IRadarModule>> m_submodules;
    ServiceRegistry* m_registry = nullptr;
    QString m_firmwareFolder;
};
