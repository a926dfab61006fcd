/*
 * Scans the serial ports for baseboards and bootloaders and keeps one RadarFlasher per port in
 * m_known. Each scan first withdraws the flashers of vanished ports, then offers flashers for new
 * ones. A flasher withdrawn during a run moves to m_retiring, which keeps it alive until its
 * finished signal.
 */
#include <Radar/RadarFlasherMonitor.h>

#include <Radar/RadarFlasher.h>
#include <Radar/RadarFlasherIds.h>
#include <Radar/SdkRadarFlasher.h>

#include <algorithm>
#include <utility>

RadarFlasherMonitor::RadarFlasherMonitor(std::shared_ptr<const IRadarFirmwareSource> firmwareSource,
                                         std::unique_ptr<SdkRadarFlasher> flasher)
    : m_firmwareSource(std::move(firmwareSource)), m_flasher(std::move(flasher))
{
}

RadarFlasherMonitor::~RadarFlasherMonitor() = default;

void RadarFlasherMonitor::detectDevices()
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const char* productId : RadarFlasherIds::kBaseboardProductIds)
    {
        for (const std::string& port :
             m_flasher->findComPorts(RadarFlasherIds::kBaseboardVendorId, productId))
            found.emplace_back(port, productId);
    }
    const auto bootloaders =
        m_flasher->findComPorts(RadarFlasherIds::kBootloaderVendorId, RadarFlasherIds::kBootloaderProductId);
    if (!bootloaders.empty())
    {
        // A board sits in its bootloader while this plug-in flashes it; only
        // the others are news to the user.
        if (!std::all_of(bootloaders.begin(), bootloaders.end(),
                         [this](const std::string& port) { return isBeingFlashed(port); }))
            emit triggerEvent(RadarEventCode::BootloaderDetected,
                              QStringLiteral("Detected devices in bootloader mode."), QString());
        // Boards in the bootloader are offered a flasher too, so they can be flashed from that
        // state.
        for (const std::string& port : bootloaders)
            found.emplace_back(port, RadarFlasherIds::kBootloaderProductId);
    }

    std::vector<std::string> gone;
    for (const auto& known : m_known)
    {
        // Only the port is compared: a board that changes its product id but stays on its port
        // keeps its flasher, and with it a run in progress.
        const bool present = std::any_of(found.begin(), found.end(),
                                         [&](const auto& entry) { return entry.first == known.first; });
        if (!present)
            gone.push_back(known.first);
    }
    for (const std::string& port : gone)
        withdraw(port);

    for (const auto& entry : found)
    {
        // This also catches a port found twice in one scan, as the first hit has already been
        // entered below.
        if (m_known.count(entry.first))
            continue;
        auto flasher = std::make_shared<RadarFlasher>(m_firmwareSource, entry.first, entry.second);
        m_known.emplace(entry.first, flasher);
        emit flasherAdded(flasher);
    }
}

// Both collections count: if a port vanishes during a run and comes back, m_known holds a new idle
// flasher for it while the running one sits in m_retiring.
bool RadarFlasherMonitor::isBeingFlashed(const std::string& port) const
{
    const auto known = m_known.find(port);
    if (known != m_known.end() && known->second->isRunning())
        return true;
    return std::any_of(m_retiring.begin(), m_retiring.end(),
                       [&](const auto& flasher) { return flasher->port() == port && flasher->isRunning(); });
}

void RadarFlasherMonitor::withdraw(const std::string& port)
{
    const auto it = m_known.find(port);
    if (it == m_known.end())
        return;
    // This copy keeps the flasher alive across the erase, which may drop the last other reference.
    std::shared_ptr<RadarFlasher> flasher = it->second;
    m_known.erase(it);
    if (flasher->isRunning())
    {
        // Dropping the last reference would end the run in mid-write.
        m_retiring.push_back(flasher);
        // The lambda captures a raw pointer, because a shared one stored in the flasher's own
        // connection would keep it alive. The queued delivery lets the flasher return from
        // emitting finished before it may be destroyed.
        RadarFlasher* raw = flasher.get();
        QObject::connect(
            raw, &IFlasher::finished, this,
            [this, raw]
            {
                m_retiring.erase(std::remove_if(m_retiring.begin(), m_retiring.end(),
                                                [raw](const auto& kept) { return kept.get() == raw; }),
                                 m_retiring.end());
            },
            Qt::QueuedConnection);
    }
    // Must match the name the RadarFlasher constructor builds, for example "COM5 (Radar)" for port
    // COM5.
    emit flasherRemoved(port + " (Radar)");
}

void RadarFlasherMonitor::unregisterAll()
{
    // The ports are copied first, since withdraw erases from m_known and still uses its port
    // argument after the erase; a reference to the map's key would dangle.
    std::vector<std::string> ports;
    for (const auto& known : m_known)
        ports.push_back(known.first);
    for (const std::string& port : ports)
        withdraw(port);
}
