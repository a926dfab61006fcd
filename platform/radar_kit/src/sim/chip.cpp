#include "chip.h"

namespace qdx::sim
{
namespace
{

// ZR4310: L-shaped receiver; Rx1 and Rx3 form the horizontal pair half a
// wavelength apart, Rx2 sits above Rx3 and so shares its horizontal position.
const ChipSpec kZR4310{"ZR4310",
                       QDX_SHIELD_TYPE_ZR4310,
                       QDX_DEVICE_TYPE_ZR4310,
                       ChipKind::Fmcw,
                       3,
                       1,
                       57000000000ull,
                       64000000000ull,
                       {0.0f, 1.0f, 1.0f, 0.0f},
                       {0.0f, 0.0f},
                       "ZR4310 60 GHz FMCW radar, 3 Rx / 1 Tx"};

const ChipSpec kZR4311P{"ZR4311P",
                        QDX_SHIELD_TYPE_ZR4311P,
                        QDX_DEVICE_TYPE_ZR4311P,
                        ChipKind::Fmcw,
                        1,
                        1,
                        57000000000ull,
                        64000000000ull,
                        {0.0f, 0.0f, 0.0f, 0.0f},
                        {0.0f, 0.0f},
                        "ZR4311P 60 GHz FMCW radar, 1 Rx / 1 Tx"};

// ZR4330: two-by-two receiver square; Rx1 and Rx3 are the lower horizontal
// pair half a wavelength apart, Rx2 and Rx4 sit above them. The second
// transmitter sits a wavelength to the right of the first, so TDM MIMO forms
// a virtual horizontal line of four positions.
const ChipSpec kZR4330{"ZR4330",
                       QDX_SHIELD_TYPE_ZR4330,
                       QDX_DEVICE_TYPE_ZR4330,
                       ChipKind::Fmcw,
                       4,
                       2,
                       57000000000ull,
                       64000000000ull,
                       {0.0f, 0.0f, 1.0f, 1.0f},
                       {0.0f, 2.0f},
                       "ZR4330 60 GHz FMCW radar, 4 Rx / 2 Tx MIMO"};

const ChipSpec kZD5200{"ZD5200",
                       QDX_SHIELD_TYPE_ZD5200,
                       QDX_DEVICE_TYPE_ZD5200,
                       ChipKind::Doppler,
                       2,
                       2,
                       24000000000ull,
                       24250000000ull,
                       {0.0f, 1.0f, 0.0f, 0.0f},
                       {0.0f, 1.0f},
                       "ZD5200 24 GHz pulsed Doppler radar, 2 channels"};

const ChipSpec* const kChips[] = {&kZR4310, &kZR4311P, &kZR4330, &kZD5200};

} // namespace

const ChipSpec* chipByShieldType(uint32_t shieldType)
{
    for (const ChipSpec* chip : kChips)
    {
        if (static_cast<uint32_t>(chip->shieldType) == shieldType)
        {
            return chip;
        }
    }
    return nullptr;
}

const ChipSpec* chipByDeviceType(uint32_t deviceType)
{
    for (const ChipSpec* chip : kChips)
    {
        if (chip->deviceType == deviceType)
        {
            return chip;
        }
    }
    return nullptr;
}

const ChipSpec* chipByName(std::string_view name)
{
    for (const ChipSpec* chip : kChips)
    {
        if (name == chip->name)
        {
            return chip;
        }
    }
    return nullptr;
}

const ChipSpec* const* allChips(std::size_t& count)
{
    count = sizeof(kChips) / sizeof(kChips[0]);
    return kChips;
}

} // namespace qdx::sim
