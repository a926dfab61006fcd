#pragma once
// Registry keys of the services that the radar module publishes for its
// sub-modules.

#include <Radar/Common/Config/RangeSpectrumUserSettings.h>
#include <Radar/Common/Config/TimeDomainUserSettings.h>
#include <Radar/Common/IRadarFirmwareSource.h>

#include <ServiceRegistry.h>

SORVAN_SERVICE_KEY(RangeSpectrumUserSettings)
SORVAN_SERVICE_KEY(TimeDomainUserSettings)
SORVAN_SERVICE_KEY(IRadarFirmwareSource)
