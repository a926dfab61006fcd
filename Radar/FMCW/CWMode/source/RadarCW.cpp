/*
 * Builds the CW mode's objects, connects them and takes them down again. init creates them in
 * order of dependency, since each constructor receives raw pointers to objects made before it, and
 * shutdown releases its five in an order that drops users before the things they use. Events of
 * the device, controller, configuration and data processing all end in the coordinator. init has
 * to run before the view is published or the user settings are collected, because the pointers are
 * null until then and, for those that shutdown releases, again afterwards.
 */
#include <Radar/FMCW/CWMode/RadarCW.h>

#include <Radar/Common/RadarServiceKeys.h>
#include <Radar/FMCW/CWMode/Config/IRadarCWConfigurator.h>
#include <Radar/FMCW/CWMode/Config/RadarCWConfig.h>
#include <Radar/FMCW/CWMode/Config/RadarCWUserSettings.h>
#include <Radar/FMCW/CWMode/Config/RadarDeviceCWConfig.h>
#include <Radar/FMCW/CWMode/RadarCWController.h>
#include <Radar/FMCW/CWMode/RadarCWCoordinator.h>
#include <Radar/FMCW/CWMode/RadarCWDataProcessing.h>
#include <Radar/FMCW/CWMode/RadarCWView.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>

#include <Core/JSONConfigurationObject.h>
#include <HostServices.h>
#include <IBroker.h>

#include <QQmlContext>
#include <QQmlEngine>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, which
// must be the global one.
static void initRadarCWResources()
{
    // Qt resources in a static library are not registered by themselves; without this call the
    // linker may drop them and their QML files would not be found.
    Q_INIT_RESOURCE(radarcw_qml);
}

RadarCW::RadarCW() = default;

RadarCW::~RadarCW()
{
    // After an explicit shutdown this second call does nothing, as resetting an empty shared_ptr
    // has no effect.
    shutdown();
}

void RadarCW::init(ServiceRegistry& registry)
{
    // Missing services stay null and are handed on as they are.
    Qdx* sdk = getService<Qdx>(registry);
    IBroker* broker = getService<IBroker>(registry);
    RangeSpectrumUserSettings* rangeSpectrum = getService<RangeSpectrumUserSettings>(registry);
    IRadarFirmwareSource* firmwareSource = getService<IRadarFirmwareSource>(registry);

    m_controller = std::make_shared<RadarCWController>(sdk, broker);
    m_configurationUtils = std::make_shared<RadarConfigurationUtils>(sdk, broker);
    // The device gets a raw pointer to the utilities. They are declared before it in the class and
    // so are destroyed after it.
    m_device = std::make_shared<RadarDevice>(sdk, broker, m_configurationUtils.get());
    // The configuration sees the controller through its configurator interface alone. The
    // controller must therefore exist first and be released later.
    m_config = std::make_shared<RadarCWConfig>(static_cast<IRadarCWConfigurator*>(m_controller.get()),
                                               rangeSpectrum);
    m_dataProcessing = std::make_shared<RadarCWDataProcessing>(broker, m_controller.get(), m_config.get());
    m_coordinator = std::make_shared<RadarCWCoordinator>(m_device.get(), m_dataProcessing.get(),
                                                         m_controller.get(), m_config.get());
    // The view comes last because it receives pointers to nearly everything built above.
    m_view = std::make_shared<RadarCWView>(m_device.get(), m_config.get(), m_controller.get(),
                                           m_dataProcessing.get(), m_coordinator.get(), firmwareSource);

    RadarCWCoordinator* coordinator = m_coordinator.get();
    // The device tells why a board cannot be opened; without this the user
    // would learn only that the connection failed.
    QObject::connect(m_device.get(), &RadarDevice::triggerEvent, coordinator,
                     &RadarCWCoordinator::onRadarEvent);
    QObject::connect(m_controller.get(), &RadarCWController::triggerEvent, coordinator,
                     &RadarCWCoordinator::onRadarEvent);
    QObject::connect(m_config.get(), &RadarCWConfig::triggerEvent, coordinator,
                     &RadarCWCoordinator::onRadarEvent);
    QObject::connect(m_dataProcessing.get(), &RadarCWDataProcessing::triggerEvent, coordinator,
                     &RadarCWCoordinator::onRadarEvent);
    // This is a request to act and not an event to show, so it has a slot of its own.
    QObject::connect(m_config.get(), &RadarCWConfig::deviceConfigUpdated, coordinator,
                     &RadarCWCoordinator::onDeviceConfigUpdated);
    // Signal to signal: the view passes the change on under its own name, so QML can bind to the
    // view alone.
    QObject::connect(coordinator, &IRadarCWCoordinator::isEmissionActiveChanged, m_view.get(),
                     &RadarCWView::isEmissionActiveChanged);
}

void RadarCW::registerTypes()
{
    // Registration under these names lets Qt carry the pointers in properties, variants and queued
    // connections.
    qRegisterMetaType<RadarDeviceCWConfig*>("RadarDeviceCWConfig*");
    qRegisterMetaType<RadarCWUserSettings*>("RadarCWUserSettings*");
}

void RadarCW::initResources()
{
    initRadarCWResources();
}

void RadarCW::shutdown()
{
    // The view goes first as it points to all the others, and the controller last, after the
    // coordinator and the configuration that use it.
    m_view.reset();
    m_coordinator.reset();
    m_dataProcessing.reset();
    m_config.reset();
    m_controller.reset();
}

void RadarCW::setContextProperties(QQmlEngine* engine)
{
    // The QML context does not own the view. It is given the pointer of this moment, so a call
    // before init publishes null.
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("radarCWView"), m_view.get());
}

void RadarCW::userSettings(JSONConfigurationObject& root)
{
    // Before init and after shutdown there is no configuration, and the root is left as it is.
    if (m_config)
        root.addChild(m_config->userSettings()->toJsonNode());
}

QPair<QString, QString> RadarCW::moduleInfo()
{
    return {QStringLiteral("RadarCW"), QStringLiteral("1.0")};
}

IRadarSubmoduleCoordinator* RadarCW::coordinator()
{
    // Null before init and after shutdown; the caller gets no ownership.
    return m_coordinator.get();
}
