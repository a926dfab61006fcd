#pragma once
// FMCW standard sub-module: builds the mode's objects from the host's
// services, wires their events to the coordinator, registers the mode's
// replay with the host, publishes the view to QML and contributes the mode's
// user settings.

#include <Radar/Common/IRadarModule.h>

#include <memory>

class IPlayback;
class IPlaybackRegister;
class IRadarPlayback;
class QObject;
class RadarConfiguration;
class RadarConfigurationUtils;
class RadarDataProcessing;
class RadarDevice;
class RadarSCoordinator;

class RadarS : public IRadarModule
{
public:
    RadarS();
    // Does what shutdown does when it has not run.
    ~RadarS() override;

    void forward(void*) override {}
    void init(ServiceRegistry& registry) override;
    void registerTypes() override;
    void initResources() override;
    // Unregisters the replay, closes the mode (acquisition stopped, recording
    // finished on disk, board closed) and releases the objects.
    void shutdown() override;
    void setContextProperties(QQmlEngine* engine) override;
    void userSettings(JSONConfigurationObject& root) override;
    QPair<QString, QString> moduleInfo() override;
    IRadarSubmoduleCoordinator* coordinator() override;

    // The mode's objects, for tests; null before init and after shutdown.
    RadarSCoordinator* standardCoordinator() const { return m_coordinator.get(); }
    RadarDataProcessing* dataProcessing() const { return m_dataProcessing.get(); }
    RadarConfiguration* configuration() const { return m_configuration.get(); }
    RadarDevice* device() const { return m_device.get(); }
    QObject* view() const { return m_view.get(); }

private:
    std::shared_ptr<RadarConfigurationUtils> m_configurationUtils;
    std::shared_ptr<RadarConfiguration> m_configuration;
    std::shared_ptr<RadarDevice> m_device;
    std::shared_ptr<RadarDataProcessing> m_dataProcessing;
    std::shared_ptr<QObject> m_view;
    std::shared_ptr<IRadarPlayback> m_playback;
    // The replay as the host sees it; null when this build has no replay.
    std::shared_ptr<IPlayback> m_playbackProxy;
    std::shared_ptr<RadarSCoordinator> m_coordinator;
    IPlaybackRegister* m_playbackRegister = nullptr;
};
