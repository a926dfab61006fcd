#pragma once
// Presence sensing of the standard mode: one SDK presence-sensing handle made
// from a device configuration, run on the first Rx matrix of every frame.

#include <IBroker.h>

#include <array>
#include <memory>

#include <qdx/presence_sensing.h>

class RadarConfigurationUtils;
class RadarDeviceConfiguration;

class RadarPresenceSensingCalculator
{
public:
    // Null when the SDK refuses the configuration.
    static std::unique_ptr<RadarPresenceSensingCalculator>
    createPresenceSensingHandle(IBroker& broker, RadarDeviceConfiguration* configuration,
                                RadarConfigurationUtils* utils);

    // Null when the frame cannot be analysed; the SDK's record otherwise
    // (state 0 = presence).
    std::shared_ptr<qdx_PresenceSensing_Result_t> processData(SharedFrame frame);

private:
    RadarPresenceSensingCalculator(IBroker* broker, std::shared_ptr<qdx_PresenceSensing_s> handle);

    // The handle's deleter: destroys it through the SDK and logs a failure.
    static std::shared_ptr<qdx_PresenceSensing_s> addSelfDestruct(IBroker* broker,
                                                                  qdx_PresenceSensing_s* handle);

    IBroker* m_broker;
    std::shared_ptr<qdx_PresenceSensing_s> m_handle;
    // Results of earlier frames, filled again once no one holds them.
    std::array<std::shared_ptr<qdx_PresenceSensing_Result_t>, 4> m_results;
};
