#pragma once

#include <Core/IDeviceChangeNotifier.h>

// Tells the modules to look for boards and ports again.
class HostDeviceChangeNotifier : public IDeviceChangeNotifier
{
    Q_OBJECT

public:
    using IDeviceChangeNotifier::IDeviceChangeNotifier;
    void notify() { emit deviceChangeNotify(); }
};
