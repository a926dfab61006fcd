/*
 * Builds the coordinator in init() and drops it in shutdown(), so coordinator() returns null
 * outside that span. A caller must forget the pointer before shutdown().
 */
#include "RadarBareSubmodule.h"

#include "RadarBareSubmoduleCoordinator.h"

RadarBareSubmodule::RadarBareSubmodule(const QString& name, QList<QPair<int, QString>> supportedModes)
    : m_name(name), m_supportedModes(std::move(supportedModes))
{
}

RadarBareSubmodule::~RadarBareSubmodule() = default;

void RadarBareSubmodule::init(ServiceRegistry&)
{
    m_coordinator = std::make_shared<RadarBareSubmoduleCoordinator>(m_name, m_supportedModes);
}

void RadarBareSubmodule::shutdown()
{
    m_coordinator.reset();
}

IRadarSubmoduleCoordinator* RadarBareSubmodule::coordinator()
{
    return m_coordinator.get();
}
