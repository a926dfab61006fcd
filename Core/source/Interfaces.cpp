/*
 * Supplies the out-of-line constructors and destructors of the device, flasher, playback,
 * register, notifier and worker interfaces. The constructors hand their parent to QObject, which
 * deletes its children when it is destroyed; with a null parent, deletion is left to the creator.
 */
#include <Core/IDevice.h>
#include <Core/IDeviceChangeNotifier.h>
#include <Core/IDeviceRegister.h>
#include <Core/IFlasher.h>
#include <Core/IFlasherRegister.h>
#include <Core/IPlayback.h>
#include <Core/IPlaybackRegister.h>
#include <Core/IWorker.h>

// Out-of-line destructors anchor the vtables and meta-objects in the library.
IDevice::IDevice(QObject* parent) : QObject(parent) {}
IDevice::~IDevice() = default;

IFlasher::IFlasher(QObject* parent) : QObject(parent) {}
IFlasher::~IFlasher() = default;

IPlayback::IPlayback(QObject* parent) : QObject(parent) {}
IPlayback::~IPlayback() = default;

IDeviceRegister::IDeviceRegister(QObject* parent) : QObject(parent) {}
IDeviceRegister::~IDeviceRegister() = default;

IFlasherRegister::IFlasherRegister(QObject* parent) : QObject(parent) {}
IFlasherRegister::~IFlasherRegister() = default;

// Only the destructor is defined here, with no constructor that takes a parent.
IPlaybackRegister::~IPlaybackRegister() = default;

IDeviceChangeNotifier::IDeviceChangeNotifier(QObject* parent) : QObject(parent) {}
IDeviceChangeNotifier::~IDeviceChangeNotifier() = default;

IWorker::IWorker(QObject* parent) : QObject(parent) {}
IWorker::~IWorker() = default;
