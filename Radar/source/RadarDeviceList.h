#pragma once
// Reads the SDK's list of attached boards into a map from uuid to shield type.

#include <QMap>
#include <QString>

#include <qdx/device.h>

class IBroker;
class Qdx;

namespace RadarDeviceList
{
struct Result
{
    // False when the SDK could not deliver the list: the map is then empty
    // and tells nothing about which boards are attached.
    bool ok = false;
    QMap<QString, qdx_Device_Shield_Type_t> devices;
};

Result detectRadarDevices(IBroker* broker);
Result readDetectedDevices(Qdx& sdk, const qdx_Device_List_t* list);
} // namespace RadarDeviceList
