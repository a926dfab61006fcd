#pragma once
// Interface that every module loaded by the host implements.
//
// The host calls, on its GUI thread and in this order: init, registerTypes,
// initResources, setContextProperties, userSettings; at the end shutdown,
// then it deletes the module through the virtual destructor.
// The order of the virtual operations is part of the binary contract with
// modules built separately: do not reorder.

#include "ServiceRegistry.h"

#include <QPair>
#include <QString>

class QQmlEngine;
class JSONConfigurationObject;

class IModule
{
public:
    virtual ~IModule() = default;

    // Opaque value from the host; modules may ignore it.
    virtual void forward(void* data) = 0;
    virtual void init(ServiceRegistry& registry) = 0;
    virtual void registerTypes() = 0;
    virtual void initResources() = 0;
    virtual void shutdown() = 0;
    virtual void setContextProperties(QQmlEngine* engine) = 0;
    // Adds the module's nodes to the root of the host's user-settings tree.
    virtual void userSettings(JSONConfigurationObject& root) = 0;
    // (name, version). The name also selects the module's QML view: the host
    // imports the QML module <name> 1.0 and creates the type <name>Module.
    virtual QPair<QString, QString> moduleInfo() = 0;
};

// Exports of a module library, resolved by these plain names:
//   extern "C" const char* CoreVersion();   // Core version the module is built for
//   extern "C" IModule* CreateModule();     // new module owned by the host, or null
using CoreVersionFunction = const char* (*)();
using CreateModuleFunction = IModule* (*)();

// The Core version this host offers to modules.
inline constexpr const char* kHostCoreVersion = "1.0";
