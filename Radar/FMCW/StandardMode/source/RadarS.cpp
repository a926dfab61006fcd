/*
 * Builds one radar mode as a set of objects that know each other by raw pointer, while the
 * shared_ptr members keep them alive; the order of creation and release therefore matters. Events
 * of the device, the processing, the configuration, its utilities and the playback all end in one
 * coordinator slot, which reacts from the event loop. Replay starts take the opposite way, from
 * the proxy's callback into the coordinator. What init builds, shutdown closes and releases, and
 * outside that span the objects handed out are null.
 */
#include <Radar/FMCW/StandardMode/RadarS.h>

#include <Radar/Common/RadarConstants.h>
#include <Radar/Common/RadarServiceKeys.h>
#include <Radar/FMCW/Common/Config/RadarConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarDeviceConfiguration.h>
#include <Radar/FMCW/Common/Config/RadarUserSettings.h>
#include <Radar/FMCW/Common/IRadarPlayback.h>
#include <Radar/FMCW/Common/RadarConfigurationUtils.h>
#include <Radar/FMCW/Common/RadarDevice.h>
#include <Radar/FMCW/StandardMode/IRangeDopplerChartData.h>
#include <Radar/FMCW/StandardMode/PixmapImage.h>
#include <Radar/FMCW/StandardMode/PolarChart.h>
#include <Radar/FMCW/StandardMode/RadarDataProcessing.h>
#include <Radar/FMCW/StandardMode/RadarPlayback.h>
#include <Radar/FMCW/StandardMode/RadarPlaybackProxy.h>
#include <Radar/FMCW/StandardMode/RadarRecordingBatch.h>
#include <Radar/FMCW/StandardMode/RadarSCoordinator.h>
#include <Radar/FMCW/StandardMode/RadarView.h>

#include <Core/ICoreConfiguration.h>
#include <Core/IPlaybackRegister.h>
#include <Core/JSONConfigurationObject.h>
#include <HostServices.h>
#include <IBroker.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, which
// must be the global one.
static void initRadarSResources()
{
    // The argument is the base name of the .qrc file. Resources in a static library need this
    // call, because the linker may otherwise drop their registration.
    Q_INIT_RESOURCE(radars_qml);
}

RadarS::RadarS() = default;

RadarS::~RadarS()
{
    // Inside a destructor the virtual call runs this class's own version. After an earlier
    // shutdown it finds only null pointers and does nothing.
    shutdown();
}

// An object must exist before its pointer is passed on: get() on a member not yet filled would
// hand over null without any error. Hence utilities, device, configuration, playback, processing,
// coordinator, proxy, view.
void RadarS::init(ServiceRegistry& registry)
{
    Qdx* sdk = getService<Qdx>(registry);
    IBroker* broker = getService<IBroker>(registry);
    ICoreConfiguration* coreConfiguration = getService<ICoreConfiguration>(registry);
    RangeSpectrumUserSettings* rangeSpectrum = getService<RangeSpectrumUserSettings>(registry);
    TimeDomainUserSettings* timeDomain = getService<TimeDomainUserSettings>(registry);
    m_playbackRegister = getService<IPlaybackRegister>(registry);
    IRadarFirmwareSource* firmwareSource = getService<IRadarFirmwareSource>(registry);
    Q_UNUSED(firmwareSource)

    m_configurationUtils = std::make_shared<RadarConfigurationUtils>(sdk, broker);
    m_device = std::make_shared<RadarDevice>(sdk, broker, m_configurationUtils.get());
    m_configuration = std::make_shared<RadarConfiguration>(
        m_device.get(), m_device.get(), m_configurationUtils.get(), rangeSpectrum, timeDomain);
    // The local keeps the concrete type for the proxy below; m_playback holds the same object by
    // its interface only.
    auto playback =
        std::make_shared<RadarPlayback>(broker, m_configuration.get(), m_configurationUtils.get());
    m_playback = playback;
    m_dataProcessing = std::make_shared<RadarDataProcessing>(broker, coreConfiguration, m_configuration.get(),
                                                             m_configurationUtils.get());
    m_coordinator = std::make_shared<RadarSCoordinator>(
        m_dataProcessing.get(), coreConfiguration, m_configuration.get(), m_device.get(), m_playback.get());
    RadarSCoordinator* playbackCoordinator = m_coordinator.get();
    // The callback leads through the coordinator, so that a replay is refused while a board is
    // connected and a running one is stopped first. It captures a raw pointer, which holds because
    // shutdown releases the proxy before the coordinator.
    m_playbackProxy = std::make_shared<RadarPlaybackProxy>(
        playback.get(), playbackCoordinator,
        [playbackCoordinator](const QUrl& url) { return playbackCoordinator->startPlayback(url); });
    m_view = std::make_shared<RadarView>(m_configuration.get(), m_device.get(), m_playbackProxy.get(),
                                         m_dataProcessing.get(), m_coordinator.get(), firmwareSource);

    if (m_playbackRegister)
        m_playbackRegister->registerPlayback(m_playbackProxy.get());

    // Queued: an event may be raised inside a monitor's poll, a worker's
    // fetch or a stop that the reaction would undo or delete.
    RadarSCoordinator* coordinator = m_coordinator.get();
    // With the coordinator as receiver, Qt drops the connection and the events still queued for it
    // once it is deleted.
    QObject::connect(m_device.get(), &RadarDevice::triggerEvent, coordinator,
                     &RadarSCoordinator::onRadarEvent, Qt::QueuedConnection);
    QObject::connect(m_dataProcessing.get(), &IRadarDataProcessing::triggerEvent, coordinator,
                     &RadarSCoordinator::onRadarEvent, Qt::QueuedConnection);
    QObject::connect(m_configuration.get(), &IRadarConfiguration::triggerEvent, coordinator,
                     &RadarSCoordinator::onRadarEvent, Qt::QueuedConnection);
    QObject::connect(m_configurationUtils.get(), &RadarConfigurationUtils::triggerEvent, coordinator,
                     &RadarSCoordinator::onRadarEvent, Qt::QueuedConnection);
    QObject::connect(m_playback.get(), &IRadarPlayback::triggerEvent, coordinator,
                     &RadarSCoordinator::onRadarEvent, Qt::QueuedConnection);
    // The proxy passes on only the host's signals; the count of a loaded
    // recording comes from the playback itself.
    QObject::connect(m_playback.get(), &IRadarPlayback::totalFramesNumberChanged,
                     static_cast<RadarView*>(m_view.get()), &RadarView::totalFramesNumberChanged);
}

void RadarS::registerTypes()
{
    // QML can read the enum values but gets the error text when it tries to create an instance.
    qmlRegisterUncreatableMetaObject(RadarConstants::staticMetaObject, "cpp.RadarConstants", 1, 0,
                                     "RadarConstants", QStringLiteral("Error: only enums"));
    qmlRegisterType<PixmapImage>("Radar", 1, 0, "PixmapImage");
    qmlRegisterType<PolarChart>("PolarChart", 1, 0, "PolarChart");
    qRegisterMetaType<RadarDeviceConfiguration*>("RadarDeviceConfiguration*");
    qRegisterMetaType<IRadarUserSettings*>("IRadarUserSettings*");
    registerRadarRecordingBatchType();
    // The queued triggerEvent connections carry this enum, and Qt must know a type to store it
    // until delivery.
    qRegisterMetaType<RadarEventCode>("RadarEventCode");
    qRegisterMetaType<IRangeDopplerChartData*>("IRangeDopplerChartData*");
}

void RadarS::initResources()
{
    initRadarSResources();
}

void RadarS::shutdown()
{
    // The register holds a raw pointer to the proxy, so this comes before the proxy's release.
    // Clearing the member afterwards keeps a second run from unregistering again.
    if (m_playbackRegister)
        m_playbackRegister->unregisterPlayback(m_playbackProxy.get());
    m_playbackRegister = nullptr;
    // The mode closes in this order: no more frames, the recording complete
    // on disk (data and settings file), then the board.
    if (m_coordinator)
    {
        // Disconnecting stops the acquisition too, but runs only with a board connected; the
        // frames of a replay are stopped here.
        if (m_coordinator->isAcquisitionActive())
            m_coordinator->stopAcquisition();
        // Called even when no acquisition is active. The coordinator is created after the
        // processing, so the check above covers this pointer as well.
        m_dataProcessing->finishRecordingNow();
        if (m_coordinator->isConnected())
            m_coordinator->disconnect();
    }
    // The view and the proxy go first since they point to the coordinator, which in turn points to
    // the processing, playback, device and configuration.
    m_view.reset();
    m_playbackProxy.reset();
    m_coordinator.reset();
    m_dataProcessing.reset();
    m_playback.reset();
    m_device.reset();
    m_configuration.reset();
    m_configurationUtils.reset();
}

void RadarS::setContextProperties(QQmlEngine* engine)
{
    // The context does not take ownership, and before init it would be given a null view.
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("radarView"), m_view.get());
}

void RadarS::userSettings(JSONConfigurationObject& root)
{
    // Adds nothing before init or after shutdown, so settings must be collected while the mode is
    // alive.
    if (m_configuration)
        root.addChild(m_configuration->userSettings()->toJsonNode());
}

QPair<QString, QString> RadarS::moduleInfo()
{
    return {QStringLiteral("RadarS"), QStringLiteral("1.0")};
}

// The pointer stays owned by this module and is invalid once shutdown has run.
IRadarSubmoduleCoordinator* RadarS::coordinator()
{
    return m_coordinator.get();
}
