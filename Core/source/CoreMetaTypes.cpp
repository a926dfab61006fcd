/*
 * Registers the types by name at run time, so that queued signals and QML calls can carry them.
 */
#include <Core/CoreMetaTypes.h>

#include <Core/Constants.h>
#include <Core/FlasherStatus.h>
#include <Core/IDevice.h>
#include <Core/IFlasherRegister.h>
#include <Core/UserMessage.h>

void registerCoreMetaTypes()
{
    qRegisterMetaType<UserMessage>("UserMessage");
    qRegisterMetaType<Constants::UserMessageType>("Constants::UserMessageType");
    qRegisterMetaType<Constants::Chart>("Constants::Chart");
    qRegisterMetaType<FlasherStatus::Status>("FlasherStatus::Status");
    // Qt looks up a queued argument by its spelling in the signal, so each text must match that
    // spelling, namespace included.
    qRegisterMetaType<std::shared_ptr<IDevice>>("std::shared_ptr<IDevice>");
    qRegisterMetaType<std::shared_ptr<IFlasher>>("std::shared_ptr<IFlasher>");
    qRegisterMetaType<std::string>("std::string");
}
