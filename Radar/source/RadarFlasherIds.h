#pragma once
// USB identifiers of the radar baseboards and of their bootloader.

namespace RadarFlasherIds
{
constexpr const char* kBaseboardVendorId = "0C7D";
// In scan order.
constexpr const char* kBaseboardProductIds[] = {"0251", "0058", "1058"};
constexpr const char* kBootloaderVendorId = "03EB";
constexpr const char* kBootloaderProductId = "6124";
} // namespace RadarFlasherIds
