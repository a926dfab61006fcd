#pragma once
// Registry keys of the services that the radar module publishes for its
// sub-modules.

#include "IRadarFirmwareSource.h"
#include "RangeSpectrumUserSettings.h"
#include "TimeDomainUserSettings.h"

#include <ServiceRegistry.h>

SORVAN_SERVICE_KEY(RangeSpectrumUserSettings)
SORVAN_SERVICE_KEY(TimeDomainUserSettings)
SORVAN_SERVICE_KEY(IRadarFirmwareSource)
