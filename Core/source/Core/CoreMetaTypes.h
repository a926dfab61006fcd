#pragma once

#include <Core/CoreExport.h>

// Registers the Core types that travel through queued connections or reach
// QML as values: UserMessage, Constants::UserMessageType, Constants::Chart,
// FlasherStatus::Status, std::shared_ptr<IDevice>, std::shared_ptr<IFlasher>
// and std::string. Safe to call more than once.
SORVAN_CORE_EXPORT void registerCoreMetaTypes();
