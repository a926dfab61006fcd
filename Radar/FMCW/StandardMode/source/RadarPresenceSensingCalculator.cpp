/*
 * Turns a device configuration into an SDK handle and runs that handle on frames. Creation gathers
 * the settings through the utilities, asks the SDK for the handle and wraps it so that its last
 * owner destroys it. Processing feeds antenna 0 to the SDK, which fills a result record taken from
 * a small reusable set. Failures come back as null.
 */
#include <Radar/FMCW/StandardMode/RadarPresenceSensingCalculator.h>

#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/StandardMode/SharedPool.h>

#include <Qdx.h>

#include <QDebug>

std::unique_ptr<RadarPresenceSensingCalculator> RadarPresenceSensingCalculator::createPresenceSensingHandle(
    IBroker& broker, RadarDeviceConfiguration* configuration, RadarConfigurationUtils* utils)
{
    Qdx* sdk = broker.sdk();
    if (!sdk || !configuration || !utils)
    {
        qCritical() << "Cannot create Presence Sensing handle"
                    << "no SDK, configuration or utilities";
        return nullptr;
    }
    qdx_PresenceSensing_Config_t config{};
    utils->setupSdkPresenceSensingConfiguration(*configuration, config);
    qdx_Device_Config_t device{};
    utils->setupSdkDeviceConfiguration(*configuration, device);
    // The device settings are copied into the sensing settings, so they must be filled in before
    // this line.
    config.device_config = device;

    const auto created = sdk->createPresenceSensing(config);
    // A success without a handle is refused as well, so an object made here starts with a usable
    // m_handle.
    if (!created.ok() || !created.value)
    {
        qCritical() << "Cannot create Presence Sensing handle"
                    << (created.error ? created.error : "no handle");
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<RadarPresenceSensingCalculator>(
        new RadarPresenceSensingCalculator(&broker, addSelfDestruct(&broker, created.value)));
}

std::shared_ptr<qdx_PresenceSensing_s>
RadarPresenceSensingCalculator::addSelfDestruct(IBroker* broker, qdx_PresenceSensing_s* handle)
{
    return std::shared_ptr<qdx_PresenceSensing_s>(
        handle,
        [broker](qdx_PresenceSensing_s* owned)
        {
            // The deleter keeps a bare broker pointer: the broker and its SDK must outlive the
            // last copy of the handle. An error that tests true means failure.
            if (const QdxError error = broker->sdk()->destroyPresenceSensing(owned))
                qCritical() << "Cannot destroy Presence Sensing handle:" << error;
        });
}

RadarPresenceSensingCalculator::RadarPresenceSensingCalculator(IBroker* broker,
                                                               std::shared_ptr<qdx_PresenceSensing_s> handle)
    : m_broker(broker), m_handle(std::move(handle))
{
}

std::shared_ptr<qdx_PresenceSensing_Result_t> RadarPresenceSensingCalculator::processData(SharedFrame frame)
{
    if (!m_handle)
    {
        qCritical() << "Cannot calculate Presence Sensing data. Cannot get Presence Sensing handle";
        return nullptr;
    }
    if (!frame || frame->num_rx == 0 || !frame->mat || !frame->mat[0].data)
    {
        qCritical() << "Cannot calculate Presence Sensing. Cannot get input data. Data is NULL";
        return nullptr;
    }
    const auto input = m_broker->antennaMatrix(frame, 0);
    if (!input)
        return nullptr;
    // The record may carry an earlier frame's values, so it is cleared before the SDK writes to
    // it. A caller that holds on to a result keeps that record out of reuse.
    std::shared_ptr<qdx_PresenceSensing_Result_t> result = takeFree(m_results);
    *result = qdx_PresenceSensing_Result_t{};
    if (const QdxError error = m_broker->sdk()->runPresenceSensing(m_handle.get(), input.get(), *result))
    {
        qCritical() << "Cannot calculate Presence Sensing result" << error;
        return nullptr;
    }
    return result;
}
