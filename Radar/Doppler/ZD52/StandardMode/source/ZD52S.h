#pragma once
// Doppler sub-module for the ZD5200 board: builds and wires the device, the
// configuration manager, the acquisition, the coordinator and the QML
// facade, and registers the QML module "ZD52S".

#include <Radar/Common/IRadarModule.h>

#include <QPointer>

#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <memory>

class QQmlEngine;
class ZD52SConfig;
class ZD52SCoordinator;
class ZD52SDataProcessing;
class ZD52SDevice;
class ZD52SView;

class ZD52S : public IRadarModule
{
public:
    ZD52S();
    ~ZD52S() override;

    void forward(void*) override {}
    void init(ServiceRegistry& registry) override;
    void registerTypes() override;
    void initResources() override;
    void shutdown() override;
    void setContextProperties(QQmlEngine* engine) override;
    // The spectrum settings are the plug-in's shared ones; the time-domain
    // range of pulse data is fixed at [-1, 1] and not stored.
    void userSettings(JSONConfigurationObject&) override {}
    QPair<QString, QString> moduleInfo() override;
    IRadarSubmoduleCoordinator* coordinator() override;

    ZD52SConfig* config() const { return m_config.get(); }
    ZD52SDevice* device() const { return m_device.get(); }
    ZD52SDataProcessing* dataProcessing() const { return m_dataProcessing.get(); }
    ZD52SView* view() const { return m_view.get(); }

private:
    // Released in reverse order: nothing is left pointing at a released part.
    std::unique_ptr<TimeDomainUserSettings> m_timeDomain;
    std::shared_ptr<ZD52SConfig> m_config;
    std::shared_ptr<ZD52SDevice> m_device;
    std::shared_ptr<ZD52SDataProcessing> m_dataProcessing;
    std::shared_ptr<ZD52SCoordinator> m_coordinator;
    std::shared_ptr<ZD52SView> m_view;
    QPointer<QQmlEngine> m_engine;
};
