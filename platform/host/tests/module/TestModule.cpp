/*
 * Test double of a host plugin that turns attached radar boards into registered devices and logs
 * the calls it receives. The host enters through the exported C functions; init then fetches the
 * services and subscribes to device-change notices. Each notice runs detect, which compares the
 * SDK's current list with m_known and registers or unregisters the difference. The log and the
 * test settings live in properties of the application object, so they outlast the module.
 */
#include "TestModule.h"

#include "HostServices.h"
#include "TestProbe.h"

#include <Core/IDeviceRegister.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include <QQmlContext>
#include <QQmlEngine>

TestDevice::TestDevice(Qdx* sdk, const QString& uuid, const QString& name)
    : m_sdk(sdk), m_uuid(uuid), m_name(name)
{
}

TestDevice::~TestDevice()
{
    // A device dropped while still connected releases its handle here; after disconnect the handle
    // is null and nothing is destroyed twice.
    if (m_handle)
        m_sdk->destroyDevice(m_handle);
}

bool TestDevice::connect()
{
    const auto opened = m_sdk->createDevice(m_uuid.toLatin1().constData());
    if (!opened.ok())
        return false;
    m_handle = opened.value;
    emit isConnectedChanged(true);
    return true;
}

void TestDevice::disconnect()
{
    // Acquisition ends first, so its change signal goes out while the handle is still open.
    stopAcquisition();
    if (m_handle)
        m_sdk->destroyDevice(m_handle);
    m_handle = nullptr;
    emit isConnectedChanged(false);
}

void TestDevice::startAcquisition()
{
    // Needs an open handle, and a repeated start emits no second signal. Only the flag changes; no
    // SDK call is made.
    if (!m_handle || m_acquiring)
        return;
    m_acquiring = true;
    emit isAcquisitionActiveChanged();
}

void TestDevice::stopAcquisition()
{
    if (!m_acquiring)
        return;
    m_acquiring = false;
    emit isAcquisitionActiveChanged();
}

TestModule::TestModule()
{
    // Clearing first makes "create" the first entry of each new module's log.
    testprobe::clearCalls();
    testprobe::record(QStringLiteral("create"));
}

TestModule::~TestModule()
{
    testprobe::record(QStringLiteral("delete"));
}

void TestModule::forward(void*)
{
    testprobe::record(QStringLiteral("forward"));
}

void TestModule::init(ServiceRegistry& registry)
{
    testprobe::record(QStringLiteral("init"));
    m_broker = getService<IBroker>(registry);
    m_devices = getService<IDeviceRegister>(registry);
    auto* notifier = getService<IDeviceChangeNotifier>(registry);
    // Passing this as context ends the connection when the module is destroyed, so the lambda
    // cannot run on a dead object.
    QObject::connect(notifier, &IDeviceChangeNotifier::deviceChangeNotify, this,
                     [this]
                     {
                         testprobe::record(QStringLiteral("deviceChange"));
                         detect();
                     });
    QStringList keys;
    // Logs the service names in registry order, marking null ones, for example "keys:a,b=null".
    for (const auto& entry : registry)
        keys.append(QString::fromStdString(entry.first) +
                    (entry.second ? QString() : QStringLiteral("=null")));
    testprobe::record(QStringLiteral("keys:") + keys.join(QLatin1Char(',')));
}

void TestModule::registerTypes()
{
    testprobe::record(QStringLiteral("registerTypes"));
}

void TestModule::initResources()
{
    Q_INIT_RESOURCE(hosttest);
    testprobe::record(QStringLiteral("initResources"));
}

void TestModule::shutdown()
{
    testprobe::record(QStringLiteral("shutdown"));
    for (const QString& uuid : qAsConst(m_known))
        m_devices->unregisterDevice(QStringLiteral("Board ") + uuid);
    m_known.clear();
}

void TestModule::setContextProperties(QQmlEngine* engine)
{
    testprobe::record(QStringLiteral("setContextProperties"));
    engine->rootContext()->setContextProperty(QStringLiteral("hostTestModule"), this);
}

void TestModule::userSettings(JSONConfigurationObject& root)
{
    testprobe::record(QStringLiteral("userSettings"));
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("host_test"));
    node->addChild(std::make_unique<JSONConfigurationValue<int>>(
        QStringLiteral("greeting"), [](const int& v) { testprobe::setGreeting(v); },
        [] { return testprobe::greeting(); }, [](const int&) { return QString(); }));
    root.addChild(std::move(node));
}

bool TestModule::onClosingAnswer() const
{
    return testprobe::allowClose();
}

QPair<QString, QString> TestModule::moduleInfo()
{
    return {QStringLiteral("HostTest"), QStringLiteral("1.0")};
}

// With m_known = {A, B} and A replaced by C, found is {B, C}: "Board A" is unregistered, C is
// registered and B keeps its device object.
void TestModule::detect()
{
    Qdx* sdk = m_broker->sdk();
    const auto list = sdk->radarDeviceList();
    // A failed listing leaves m_known and the registrations as they were.
    if (!list.ok())
        return;
    QStringList found;
    const auto size = sdk->deviceListSize(list.value);
    for (uint32_t i = 0; size.ok() && i < size.value; ++i)
    {
        const auto entry = sdk->deviceListEntry(list.value, i);
        if (entry.ok() && entry.value.shield_type != QDX_SHIELD_TYPE_ZD5200)
            found.append(QString::fromLatin1(entry.value.uuid));
    }
    // The uuids were copied into QStrings, so the list can go before they are used.
    sdk->destroyDeviceList(list.value);
    for (const QString& uuid : qAsConst(m_known))
    {
        // Removal goes by name, so this prefix must match the one given to TestDevice below and
        // the one in shutdown.
        if (!found.contains(uuid))
            m_devices->unregisterDevice(QStringLiteral("Board ") + uuid);
    }
    for (const QString& uuid : qAsConst(found))
    {
        if (!m_known.contains(uuid))
            m_devices->registerDevice(
                std::make_shared<TestDevice>(sdk, uuid, QStringLiteral("Board ") + uuid));
    }
    m_known = found;
}

extern "C"
{
    Q_DECL_EXPORT const char* CoreVersion()
    {
#if defined(TEST_MODULE_CORE_VERSION)
        return TEST_MODULE_CORE_VERSION;
#else
        return "1.0";
#endif
    }

    Q_DECL_EXPORT IModule* CreateModule()
    {
        // Ownership passes to the caller.
        return new TestModule;
    }
}
