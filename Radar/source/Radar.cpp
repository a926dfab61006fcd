/*
 * Creates the sub-modules in the constructor and the shared objects in init(), then joins them by
 * signals: device changes start detection, found boards and flashers go to the host's registers,
 * and flasher events go to the coordinator. Until init() has run the shared pointers are null, so
 * setContextProperties() and userSettings() then reach only the sub-modules. shutdown() takes the
 * parts down so that nothing outlives what it points to.
 */
#include <Radar/Radar.h>

#include <Radar/Common/IRadarSubmoduleCoordinator.h>
#include <Radar/Common/RadarConstants.h>
#include <Radar/Common/RadarEventCode.h>
#include <Radar/Common/RadarFirmwareSource.h>
#include <Radar/Common/RadarServiceKeys.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52S.h>
#include <Radar/FMCW/CWMode/RadarCW.h>
#include <Radar/FMCW/Common/FmcwConfigResources.h>
#include <Radar/FMCW/StandardMode/RadarS.h>
#include <Radar/RadarCoordinator.h>
#include <Radar/RadarDeviceMonitor.h>
#include <Radar/RadarFlasherMonitor.h>
#include <Radar/RadarGeneralUserSettings.h>
#include <Radar/SdkRadarFlasher.h>

#include <Core/CoreMetaTypes.h>
#include <Core/IDeviceChangeNotifier.h>
#include <Core/IDeviceRegister.h>
#include <Core/IFlasherRegister.h>
#include <Core/JSONConfigurationObject.h>
#include <HostServices.h>
#include <IBroker.h>

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QtQml>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, which
// must be the global one.
static void initRadarResources()
{
    Q_INIT_RESOURCE(radar_qml);
}

// The sub-modules exist from here on, but their coordinators are asked for only in init(). Every
// loop over m_submodules follows this order.
Radar::Radar(QString firmwareFolder) : m_firmwareFolder(std::move(firmwareFolder))
{
    m_submodules.push_back(std::make_shared<RadarS>());
    m_submodules.push_back(std::make_shared<ZD52S>());
    m_submodules.push_back(std::make_shared<RadarCW>());
}

Radar::~Radar() = default;

// Called from both init() and registerTypes(), so the types are known whichever the host calls
// first. Registering a type again under the same name does no harm.
void Radar::registerMetaTypes()
{
    registerCoreMetaTypes();
    qRegisterMetaType<RadarGeneralUserSettings*>("RadarGeneralUserSettings*");
    qRegisterMetaType<RadarEventCode>("RadarEventCode");
    qRegisterMetaType<qdx_Device_Shield_Type_t>("qdx_Device_Shield_Type_t");
    qRegisterMetaType<QSet<QString>>("QSet<QString>");
    // Property types of the settings and device objects that QML reads.
    qRegisterMetaType<uint8_t>("uint8_t");
    // moc stores a property's type as it is spelled in the source, so these aliases are registered
    // under their own names.
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<QVector<float>>("QVector<float>");
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

void Radar::forward(void* data)
{
    for (const auto& submodule : m_submodules)
        submodule->forward(data);
}

// Keeps a pointer to the registry for shutdown(), so the registry must live at least until then.
void Radar::init(ServiceRegistry& registry)
{
    m_registry = &registry;
    // Any of these may be null. A missing notifier or register only leaves out its connections
    // below, and the warning at the end covers all four.
    IBroker* broker = getService<IBroker>(registry);
    IDeviceRegister* deviceRegister = getService<IDeviceRegister>(registry);
    IDeviceChangeNotifier* notifier = getService<IDeviceChangeNotifier>(registry);
    IFlasherRegister* flasherRegister = getService<IFlasherRegister>(registry);

    // The detection thread starts below and reports through queued signals.
    registerMetaTypes();

    m_generalUserSettings = std::make_shared<RadarGeneralUserSettings>();
    m_firmwareSource = std::make_shared<RadarFirmwareSource>(
        m_firmwareFolder.isEmpty() ? RadarFirmwareSource::defaultFolder() : m_firmwareFolder);
    m_coordinator = std::make_shared<RadarCoordinator>();
    m_flasherMonitor =
        std::make_shared<RadarFlasherMonitor>(m_firmwareSource, std::make_unique<SdkRadarFlasher>());
    // The monitor gets a plain pointer to the coordinator, so the coordinator must be created
    // before it and destroyed after it; shutdown() keeps that order.
    m_deviceMonitor = std::make_shared<RadarDeviceMonitor>(broker, m_coordinator.get());

    // Published before the loop below, so that a sub-module can already find these services in its
    // own init().
    setService<RangeSpectrumUserSettings>(registry, m_generalUserSettings->rangeSpectrum());
    setService<TimeDomainUserSettings>(registry, m_generalUserSettings->timeDomain());
    setService<IRadarFirmwareSource>(registry, static_cast<IRadarFirmwareSource*>(m_firmwareSource.get()));

    for (const auto& submodule : m_submodules)
    {
        // init() has to come first: a sub-module may create its coordinator only there, as
        // RadarBareSubmodule does, and a null coordinator would be skipped at registration,
        // leaving its modes unavailable.
        submodule->init(registry);
        m_coordinator->registerSubmoduleCoordinator(submodule->coordinator());
    }

    // The coordinator asks for a new detection pass after a board has disconnected, so that the
    // boards still attached are looked for again.
    QObject::connect(m_coordinator.get(), &IRadarCoordinator::triggerDetectDevices, m_deviceMonitor.get(),
                     &RadarDeviceMonitor::detectDevices);
    if (notifier)
        QObject::connect(notifier, &IDeviceChangeNotifier::deviceChangeNotify, m_deviceMonitor.get(),
                         &RadarDeviceMonitor::detectDevices);
    // A board missing from a detection pass is not dropped at once: the coordinator first compares
    // the uuid with the current board and then has the active mode ask the board itself.
    QObject::connect(m_deviceMonitor.get(), &RadarDeviceMonitor::connectedDeviceMissing, m_coordinator.get(),
                     &RadarCoordinator::checkConnectedBoard);
    if (deviceRegister)
    {
        QObject::connect(m_deviceMonitor.get(), &RadarDeviceMonitor::deviceAdded, deviceRegister,
                         &IDeviceRegister::registerDevice);
        QObject::connect(m_deviceMonitor.get(), &RadarDeviceMonitor::deviceRemoved, deviceRegister,
                         &IDeviceRegister::unregisterDevice);
    }
    // Joins signal to signal: the coordinator emits the flasher's event again as its own
    // triggerEvent, which activate() connects to the active mode's onRadarEvent().
    QObject::connect(m_flasherMonitor.get(), &RadarFlasherMonitor::triggerEvent, m_coordinator.get(),
                     &IRadarCoordinator::triggerEvent);
    if (notifier)
        QObject::connect(notifier, &IDeviceChangeNotifier::deviceChangeNotify, m_flasherMonitor.get(),
                         &RadarFlasherMonitor::detectDevices);
    if (flasherRegister)
    {
        QObject::connect(m_flasherMonitor.get(), &RadarFlasherMonitor::flasherAdded, flasherRegister,
                         &IFlasherRegister::registerFlasher);
        QObject::connect(m_flasherMonitor.get(), &RadarFlasherMonitor::flasherRemoved, flasherRegister,
                         &IFlasherRegister::unregisterFlasher);
    }
    if (!broker || !deviceRegister || !notifier || !flasherRegister)
        qWarning() << "Radar: host services missing; boards or flashers are not offered";
}

void Radar::registerTypes()
{
    qmlRegisterUncreatableMetaObject(RadarConstants::staticMetaObject, "cpp.RadarConstants", 1, 0,
                                     "RadarConstants", QStringLiteral("Error: only enums"));
    registerMetaTypes();
    for (const auto& submodule : m_submodules)
        submodule->registerTypes();
}

void Radar::initResources()
{
    initRadarResources();
    initFmcwConfigResources();
    for (const auto& submodule : m_submodules)
        submodule->initResources();
}

void Radar::shutdown()
{
    // Nothing may reach a sub-module's coordinator once it is released: the
    // board is disconnected, detection stops and the coordinator forgets the
    // sub-modules' coordinators before they shut down.
    if (m_coordinator)
        m_coordinator->disconnect();
    // Comes after the disconnect above, because that can still request a detection pass through
    // triggerDetectDevices. The monitor must also go before the coordinator it points to.
    if (m_deviceMonitor)
        m_deviceMonitor->unregisterAll();
    m_deviceMonitor.reset();
    if (m_coordinator)
        m_coordinator->clearSubmoduleCoordinators();

    // By now the coordinator's map is empty, so a sub-module may destroy its own coordinator here
    // without leaving a dangling pointer behind.
    for (const auto& submodule : m_submodules)
        submodule->shutdown();

    if (m_flasherMonitor)
        m_flasherMonitor->unregisterAll();
    // Released ahead of the coordinator, which receives its events, and of this object's share in
    // the firmware source it uses.
    m_flasherMonitor.reset();
    m_coordinator.reset();
    m_firmwareSource.reset();

    if (m_registry)
    {
        // The services stay in the registry until the sub-modules have shut down, so those can
        // still look them up while they do.
        m_registry->erase(serviceKey<RangeSpectrumUserSettings>());
        m_registry->erase(serviceKey<TimeDomainUserSettings>());
        m_registry->erase(serviceKey<IRadarFirmwareSource>());
        // A second shutdown() then leaves the registry alone. m_generalUserSettings is not reset,
        // so it lives as long as this object.
        m_registry = nullptr;
    }
}

void Radar::setContextProperties(QQmlEngine* engine)
{
    // Needs init() first, otherwise the property is not set. The engine does not own the
    // coordinator, so QML must not use it after shutdown().
    if (engine && m_coordinator)
        engine->rootContext()->setContextProperty(QStringLiteral("radarCoordinator"), m_coordinator.get());
    for (const auto& submodule : m_submodules)
        submodule->setContextProperties(engine);
}

void Radar::userSettings(JSONConfigurationObject& root)
{
    if (m_generalUserSettings)
        root.addChild(m_generalUserSettings->userSettings());
    if (m_coordinator)
        root.addChild(m_coordinator->userSettings());
    for (const auto& submodule : m_submodules)
        submodule->userSettings(root);
}

QPair<QString, QString> Radar::moduleInfo()
{
    return {QStringLiteral("Radar"), QStringLiteral("1.0")};
}
