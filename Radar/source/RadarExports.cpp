// The plug-in's exports, resolved by the host by these plain names.

#include <Radar/Radar.h>

#include <new>

extern "C" Q_DECL_EXPORT const char* CoreVersion()
{
    return "1.0";
}

extern "C" Q_DECL_EXPORT IModule* CreateModule()
{
    return new (std::nothrow) Radar();
}
