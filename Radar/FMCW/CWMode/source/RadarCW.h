#pragma once
// Continuous-wave sub-module: builds the mode's objects from the host's
// services, wires their events to the coordinator, publishes the view to
// QML and contributes the mode's user settings.

#include <Radar/Common/IRadarModule.h>

#include <memory>

class RadarCWConfig;
class RadarCWController;
class RadarCWCoordinator;
class RadarCWDataProcessing;
class RadarCWView;
class RadarConfigurationUtils;
class RadarDevice;

class RadarCW : public IRadarModule
{
public:
    RadarCW();
    // Releases what shutdown releases first, so that the coordinator never
    // outlives the controller it stops the emission with.
    ~RadarCW() override;

    void forward(void*) override {}
    void init(ServiceRegistry& registry) override;
    void registerTypes() override;
    void initResources() override;
    // Releases the view, the coordinator, the data processing, the
    // configuration and the controller, in this order; the device and the
    // configuration utilities stay until destruction.
    void shutdown() override;
    void setContextProperties(QQmlEngine* engine) override;
    void userSettings(JSONConfigurationObject& root) override;
    QPair<QString, QString> moduleInfo() override;
    IRadarSubmoduleCoordinator* coordinator() override;

    RadarCWView* view() const { return m_view.get(); }
    RadarCWCoordinator* cwCoordinator() const { return m_coordinator.get(); }
    RadarCWConfig* config() const { return m_config.get(); }
    RadarCWController* controller() const { return m_controller.get(); }
    RadarDevice* device() const { return m_device.get(); }

private:
    std::shared_ptr<RadarCWConfig> m_config;
    std::shared_ptr<RadarConfigurationUtils> m_configurationUtils;
    std::shared_ptr<RadarDevice> m_device;
    std::shared_ptr<RadarCWDataProcessing> m_dataProcessing;
    std::shared_ptr<RadarCWView> m_view;
    std::shared_ptr<RadarCWCoordinator> m_coordinator;
    std::shared_ptr<RadarCWController> m_controller;
};
