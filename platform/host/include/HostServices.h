#pragma once
// Registry keys of the services that the host puts into the ServiceRegistry.

#include "IBroker.h"
#include "Qdx.h"
#include "ServiceRegistry.h"

#include <Core/ICoreConfiguration.h>
#include <Core/IDeviceChangeNotifier.h>
#include <Core/IDeviceRegister.h>
#include <Core/IFlasherRegister.h>
#include <Core/IPlaybackRegister.h>

SORVAN_SERVICE_KEY(ICoreConfiguration)
SORVAN_SERVICE_KEY(IDeviceRegister)
SORVAN_SERVICE_KEY(IDeviceChangeNotifier)
SORVAN_SERVICE_KEY(IFlasherRegister)
SORVAN_SERVICE_KEY(IPlaybackRegister)
