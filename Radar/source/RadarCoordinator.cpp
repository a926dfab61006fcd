/*
 * Passes board, acquisition and event calls to one active sub-module coordinator, chosen from a
 * map by shield type and user mode. connect() chooses and activates it, and a disconnect report or
 * a failed connect releases it, so the next board gets a fresh choice. The map holds plain
 * pointers that are not owned, so clearSubmoduleCoordinators() must run before their owners
 * destroy them. The connected board's uuid is also kept as a copy under a mutex, which
 * isConnectedTo() reads without touching m_active.
 */
#include <Radar/RadarCoordinator.h>

#include <Radar/Common/IRadarSubmoduleCoordinator.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONConfigurationValue.h>

#include <QMutexLocker>

namespace
{
const QString kStandardMode = QStringLiteral("Standard");
}

RadarCoordinator::RadarCoordinator(QObject* parent) : IRadarCoordinator(parent) {}

RadarCoordinator::~RadarCoordinator()
{
    // QObject would cut the connections only after this class's members are gone; cutting them
    // here keeps a late signal from reaching a half-destroyed object.
    detach();
}

std::unique_ptr<IJSONConfigurationNode> RadarCoordinator::userSettings()
{
    // The functions given to the node capture this, so it must not be used after the coordinator
    // is destroyed.
    auto node = std::make_unique<JSONConfigurationObject>(QStringLiteral("radar"));
    // Read before any view exists, so no binding misses the missing signal.
    node->addChild(std::make_unique<JSONConfigurationValue<QString>>(
        QStringLiteral("userMode"), [this](const QString& mode) { m_userMode = mode; },
        [this] { return m_userMode; }, [](const QString&) { return QString(); }));
    return node;
}

IRadarSubmoduleCoordinator* RadarCoordinator::find(int shieldType, const QString& mode) const
{
    return m_coordinators.value(Key(shieldType, mode), nullptr);
}

QSet<QString> RadarCoordinator::availableModes(int shieldType) const
{
    QSet<QString> modes;
    for (auto it = m_coordinators.constBegin(); it != m_coordinators.constEnd(); ++it)
    {
        if (it.key().first == shieldType)
            modes.insert(it.key().second);
    }
    return modes;
}

bool RadarCoordinator::connect(const QString& uuid, int shieldType)
{
    // An active coordinator takes the call without a new lookup; setUserMode() relies on this
    // after activating its target.
    if (m_active)
        return connectActive(uuid, shieldType);

    IRadarSubmoduleCoordinator* found = find(shieldType, m_userMode);
    if (!found)
    {
        // The shield type does not serve the stored mode, so the choice falls back to the standard
        // mode and listeners are told. If that is not served either, found stays null, an empty
        // mode set is announced and connect() returns false.
        if (m_userMode != kStandardMode)
        {
            m_userMode = kStandardMode;
            emit userModeChanged(m_userMode);
        }
        found = find(shieldType, kStandardMode);
    }
    activate(found);
    emit userModesChanged(m_active ? availableModes(shieldType) : QSet<QString>());
    if (!m_active)
        return false;

    return connectActive(uuid, shieldType);
}

bool RadarCoordinator::connectActive(const QString& uuid, int shieldType)
{
    const bool connected = m_active->connect(uuid, shieldType);
    // m_active is tested again because a disconnect report during the call may already have
    // released it. A coordinator that still holds a board stays active even though this attempt
    // failed.
    if (!connected && m_active && !m_active->isConnected())
    {
        // A mode that could not open the board reports no disconnect; it
        // must not keep every later board.
        release();
        emit userModesChanged({});
    }
    publishConnectedUuid();
    return connected;
}

void RadarCoordinator::disconnect()
{
    if (m_active)
        m_active->disconnect();
    // The active coordinator may have reported the disconnect during the call, or may report none;
    // publishing here covers both.
    publishConnectedUuid();
}

bool RadarCoordinator::isConnected() const
{
    return m_active && m_active->isConnected();
}

bool RadarCoordinator::isConnectedTo(const QString& uuid) const
{
    QMutexLocker lock(&m_connectedUuidMutex);
    // Without the test for empty, an empty uuid would match while no board is connected.
    return !m_connectedUuid.isEmpty() && m_connectedUuid == uuid;
}

void RadarCoordinator::startAcquisition()
{
    if (m_active)
        m_active->startAcquisition();
}

void RadarCoordinator::stopAcquisition()
{
    if (m_active)
        m_active->stopAcquisition();
}

bool RadarCoordinator::isAcquisitionActive() const
{
    return m_active && m_active->isAcquisitionActive();
}

QStringList RadarCoordinator::userModes() const
{
    QSet<QString> modes;
    for (auto it = m_coordinators.constBegin(); it != m_coordinators.constEnd(); ++it)
        modes.insert(it.key().second);
    return QStringList(modes.begin(), modes.end());
}

QStringList RadarCoordinator::submodules() const
{
    QStringList names;
    for (IRadarSubmoduleCoordinator* coordinator : m_coordinators)
    {
        // A coordinator is in the map once for each pair it serves, so its name would otherwise
        // appear several times.
        if (!names.contains(coordinator->name()))
            names.append(coordinator->name());
    }
    return names;
}

void RadarCoordinator::registerSubmoduleCoordinator(IRadarSubmoduleCoordinator* coordinator)
{
    if (!coordinator)
        return;
    const auto pairs = coordinator->supportedModes();
    // The same pointer is stored under every pair. If two coordinators name the same pair, the one
    // registered later replaces the earlier.
    for (const auto& pair : pairs)
        m_coordinators.insert(Key(pair.first, pair.second), coordinator);
}

void RadarCoordinator::clearSubmoduleCoordinators()
{
    release();
    m_coordinators.clear();
    publishConnectedUuid();
}

void RadarCoordinator::setUserMode(const QString& mode)
{
    if (!m_active)
        return;

    // The shield type comes from the old coordinator, so the target is looked up before that one
    // is disconnected. A null target is allowed: connect() below then searches again and falls
    // back to the standard mode.
    IRadarSubmoduleCoordinator* target = find(m_active->shieldType(), mode);
    QString uuid;
    int shieldType = 0;
    const bool wasAcquiring = m_active->isAcquisitionActive();
    if (m_active->isConnected())
    {
        uuid = m_active->uuid();
        shieldType = m_active->shieldType();
        // Detached first, so its disconnect report does not reach us.
        detach();
        m_active->disconnect();
    }
    // The previous coordinator never stays attached beside the new one.
    release();
    activate(target);

    if (m_userMode != mode)
    {
        // Set before the reconnect, because connect() searches by m_userMode when no target was
        // activated.
        m_userMode = mode;
        emit userModeChanged(m_userMode);
    }

    if (!uuid.isEmpty() && shieldType != 0)
    {
        if (!connect(uuid, shieldType))
        {
            // The board was disconnected while the host saw it connected.
            emit isConnectedChanged(false);
        }
    }
    // Needed when no reconnect was tried, as only connect() would otherwise have refreshed the
    // uuid.
    publishConnectedUuid();
    // The old mode stopped its acquisition while detached; the host still
    // holds the state it last heard.
    if (wasAcquiring && !isAcquisitionActive())
        emit isAcquisitionActiveChanged(false);
}

void RadarCoordinator::onSubmoduleCoordinatorIsConnectedChanged(bool connected)
{
    if (!connected)
    {
        // Released and published before any signal goes out, so listeners already find the
        // coordinator free and may connect a new board from their handlers.
        release();
        publishConnectedUuid();
        emit userModesChanged({});
        emit triggerDetectDevices();
    }
    else
    {
        publishConnectedUuid();
    }
    emit isConnectedChanged(connected);
}

void RadarCoordinator::checkConnectedBoard(const QString& uuid)
{
    // The pass that missed it may be older than a disconnect or a new board.
    if (m_active && m_active->isConnected() && m_active->uuid() == uuid)
        m_active->checkBoardAnswers();
}

// Only adds connections, so an earlier coordinator must have been released first. The handles are
// kept so that detach() cuts exactly these and leaves connections made elsewhere alone.
void RadarCoordinator::activate(IRadarSubmoduleCoordinator* coordinator)
{
    m_active = coordinator;
    if (!coordinator)
        return;
    m_activeConnections.append(QObject::connect(coordinator, &IRadarSubmoduleCoordinator::isConnectedChanged,
                                                this,
                                                &RadarCoordinator::onSubmoduleCoordinatorIsConnectedChanged));
    m_activeConnections.append(QObject::connect(coordinator,
                                                &IRadarSubmoduleCoordinator::isAcquisitionActiveChanged, this,
                                                &RadarCoordinator::isAcquisitionActiveChanged));
    m_activeConnections.append(QObject::connect(this, &RadarCoordinator::triggerEvent, coordinator,
                                                &IRadarEventHandler::onRadarEvent));
}

void RadarCoordinator::detach()
{
    for (const auto& connection : qAsConst(m_activeConnections))
        QObject::disconnect(connection);
    m_activeConnections.clear();
}

void RadarCoordinator::release()
{
    detach();
    m_active = nullptr;
}

void RadarCoordinator::publishConnectedUuid()
{
    // m_active is read outside the lock, which guards only the string, so this belongs on the
    // thread that changes m_active.
    const QString uuid = (m_active && m_active->isConnected()) ? m_active->uuid() : QString();
    QMutexLocker lock(&m_connectedUuidMutex);
    m_connectedUuid = uuid;
}
