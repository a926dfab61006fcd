/*
 * Builds the parts of the Doppler mode from the host's services, routes their events to the
 * coordinator and takes everything down again. init() has to run before setContextProperties() and
 * coordinator(), which hand out what it creates; after shutdown() the coordinator is null again.
 * The parts hold raw pointers to one another, so they are created from the device up to the view
 * and released in exactly the opposite order, once the board is closed.
 */
#include <Radar/Doppler/ZD52/StandardMode/ZD52S.h>

#include <Radar/Common/RadarServiceKeys.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SConfig.h>
#include <Radar/Doppler/ZD52/StandardMode/Config/ZD52SPropertyTypes.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SCoordinator.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDataProcessing.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SDevice.h>
#include <Radar/Doppler/ZD52/StandardMode/ZD52SView.h>

#include <HostServices.h>

#include <QDebug>
#include <QMetaType>
#include <QQmlContext>
#include <QQmlEngine>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, which
// must be the global one.
static void initZD52SResources()
{
    // Refers to the resources explicitly, since a linker may drop them from a static library when
    // nothing else does.
    Q_INIT_RESOURCE(zd52s_qml);
}

namespace
{
const QString kViewProperty = QStringLiteral("ZD52SView");
}

ZD52S::ZD52S() = default;

ZD52S::~ZD52S() = default;

void ZD52S::init(ServiceRegistry& registry)
{
    // A missing service only leads to the warning below: the parts are still built and receive the
    // null pointer.
    Qdx* sdk = getService<Qdx>(registry);
    IBroker* broker = getService<IBroker>(registry);
    ICoreConfiguration* coreConfiguration = getService<ICoreConfiguration>(registry);
    RangeSpectrumUserSettings* rangeSpectrum = getService<RangeSpectrumUserSettings>(registry);
    if (!sdk || !broker || !coreConfiguration || !rangeSpectrum)
        qWarning() << "ZD52S: host services missing; the Doppler board cannot be served";
    // I/Q samples of a pulse lie in [-1, 1]; the shared time-domain range
    // of the FMCW modes ([0, 1] for their ADC data) would cut off half.
    m_timeDomain = std::make_unique<TimeDomainUserSettings>(-1.0f, 1.0f);

    // The device comes first because the configuration, the acquisition, the coordinator and the
    // view all take its raw pointer.
    m_device = std::make_shared<ZD52SDevice>(sdk, broker);
    m_config = std::make_shared<ZD52SConfig>(m_device.get(), rangeSpectrum, m_timeDomain.get());
    m_dataProcessing =
        std::make_shared<ZD52SDataProcessing>(broker, coreConfiguration, m_config.get(), m_device.get());
    m_coordinator =
        std::make_shared<ZD52SCoordinator>(m_dataProcessing.get(), m_device.get(), m_config.get());
    m_view = std::make_shared<ZD52SView>(m_config.get(), m_dataProcessing.get(), m_device.get(),
                                         m_coordinator.get());

    // Events of the acquisition thread arrive queued on the GUI thread.
    QObject::connect(m_config.get(), &ZD52SConfig::triggerEvent, m_coordinator.get(),
                     &ZD52SCoordinator::onRadarEvent);
    QObject::connect(m_device.get(), &ZD52SDevice::triggerEvent, m_coordinator.get(),
                     &ZD52SCoordinator::onRadarEvent);
    QObject::connect(m_dataProcessing.get(), &ZD52SDataProcessing::triggerEvent, m_coordinator.get(),
                     &ZD52SCoordinator::onRadarEvent);
}

void ZD52S::registerTypes()
{
    // Registered by name so that properties of these pointer types can be read through the
    // meta-object system.
    qRegisterMetaType<ZD52SDeviceConfig*>("ZD52SDeviceConfig*");
    qRegisterMetaType<ZD52SUserSettings*>("ZD52SUserSettings*");
    registerZD52SPropertyTypes();
}

void ZD52S::initResources()
{
    initZD52SResources();
}

void ZD52S::shutdown()
{
    // The board is closed and the acquisition thread joined before the
    // parts that they use go away.
    if (m_coordinator && m_coordinator->isConnected())
        m_coordinator->disconnect();
    // The QML name is set to null while the view still exists, so bindings do not keep a pointer
    // to a deleted object. m_engine is a QPointer and reads null if the engine went first.
    if (m_engine && m_view)
        m_engine->rootContext()->setContextProperty(kViewProperty, QVariant::fromValue<QObject*>(nullptr));
    // Users go before what they use: the configuration was given raw pointers to the device and
    // the time-domain settings, so those two are released last. Calling shutdown() again finds
    // null pointers and does nothing.
    m_view.reset();
    m_coordinator.reset();
    m_dataProcessing.reset();
    m_config.reset();
    m_device.reset();
    m_timeDomain.reset();
}

void ZD52S::setContextProperties(QQmlEngine* engine)
{
    if (!engine)
        return;
    m_engine = engine;
    // The context does not take ownership of the view; this module keeps it and must clear the
    // name before releasing it.
    engine->rootContext()->setContextProperty(kViewProperty, m_view.get());
}

QPair<QString, QString> ZD52S::moduleInfo()
{
    return {QStringLiteral("ZD52S"), QStringLiteral("1.0")};
}

IRadarSubmoduleCoordinator* ZD52S::coordinator()
{
    return m_coordinator.get();
}
