/*
 * Turns the SDK's device list into a value that outlives it. detectRadarDevices obtains the list,
 * has readDetectedDevices copy the entries and then releases the list; failures are logged and
 * leave ok false.
 */
#include <Radar/RadarDeviceList.h>

#include <IBroker.h>
#include <Qdx.h>

#include <QDebug>
#include <cstring>

namespace RadarDeviceList
{
Result readDetectedDevices(Qdx& sdk, const qdx_Device_List_t* list)
{
    Result result;
    const auto size = sdk.deviceListSize(list);
    if (!size.ok())
    {
        qCritical() << "Getting SDK device list size failed" << size.error;
        return result;
    }
    for (uint32_t index = 0; index < size.value; ++index)
    {
        const auto entry = sdk.deviceListEntry(list, index);
        if (!entry.ok())
        {
            qCritical() << "Getting device from SDK device list failed" << entry.error;
            // One unreadable entry voids the whole list: a partial map would make the boards left
            // out look unplugged.
            result.devices.clear();
            return result;
        }
        // The uuid need not be terminated within the entry.
        const char* uuid = entry.value.uuid;
        const auto length = static_cast<int>(strnlen(uuid, sizeof(entry.value.uuid)));
        // If a uuid occurs twice, the later entry's shield type replaces the earlier one.
        result.devices.insert(QString::fromLocal8Bit(uuid, length), entry.value.shield_type);
    }
    result.ok = true;
    return result;
}

Result detectRadarDevices(IBroker* broker)
{
    Qdx* sdk = broker ? broker->sdk() : nullptr;
    if (!sdk)
    {
        qCritical() << "Getting sdk Radar device list failed"
                    << "no SDK facade";
        return {};
    }
    const auto list = sdk->radarDeviceList();
    if (!list.ok())
    {
        qCritical() << "Getting sdk Radar device list failed" << list.error;
        return {};
    }
    Result result = readDetectedDevices(*sdk, list.value);
    // Reached after a failed read too, so the list is not leaked. A failed destroy is only logged,
    // because the result holds copies.
    if (const QdxError error = sdk->destroyDeviceList(list.value))
        qCritical() << "SDK Radar device list destroy failed" << error;
    return result;
}
} // namespace RadarDeviceList
