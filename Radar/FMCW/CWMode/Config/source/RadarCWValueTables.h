#pragma once
// Tables from the values the CW view offers to the codes of the SDK's ADC,
// baseband and test-signal records, and back.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

template <typename Key> class RadarCWValueTable
{
public:
    using Entry = std::pair<Key, uint32_t>;

    RadarCWValueTable(std::initializer_list<Entry> entries) : m_entries(entries) {}

    bool contains(const Key& key) const
    {
        for (const Entry& entry : m_entries)
        {
            if (entry.first == key)
                return true;
        }
        return false;
    }

    // The SDK code of key; 0 with found false for a key not in the table.
    uint32_t code(const Key& key, bool* found = nullptr) const
    {
        for (const Entry& entry : m_entries)
        {
            if (entry.first == key)
            {
                if (found)
                    *found = true;
                return entry.second;
            }
        }
        if (found)
            *found = false;
        return 0;
    }

    // The first key whose code matches; Key's zero value (0 or the empty
    // text) for a code that is not in the table.
    Key key(uint32_t code) const
    {
        for (const Entry& entry : m_entries)
        {
            if (entry.second == code)
                return entry.first;
        }
        return Key{};
    }

private:
    std::vector<Entry> m_entries;
};

namespace RadarCWValueTables
{
// Sampling time [ns].
const RadarCWValueTable<uint32_t>& samplingTime();
// Tracking conversions ("No tracking", "1 conversion", ...).
const RadarCWValueTable<QString>& conversions();
// Oversampling ("Off", "2x", "4x", "8x").
const RadarCWValueTable<QString>& oversampling();
// High-pass gain [dB].
const RadarCWValueTable<uint32_t>& highPassGain();
// High-pass cut-off [kHz].
const RadarCWValueTable<uint32_t>& highPassCutoff();
// Anti-alias cut-off [kHz].
const RadarCWValueTable<uint32_t>& antiAliasCutoff();
// Amplifier gain [dB].
const RadarCWValueTable<uint32_t>& amplifierGain();
// Test-signal generator mode.
const RadarCWValueTable<QString>& testSignalMode();
} // namespace RadarCWValueTables
