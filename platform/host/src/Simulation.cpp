/*
 * Plugs and unplugs simulated boards through the qdx C interface and keeps an Unplug menu in step
 * with the attached boards. The kit's change callback is queued as boardsChanged, which starts a
 * listing on the pool; applyBoards then rebuilds the entries on this object's thread. plug and
 * unplug never touch the menu themselves but rely on that callback. Two flags allow one listing at
 * a time and merge changes that arrive meanwhile. The menu follows only after buildMenu has stored
 * its two pointers.
 */
#include "Simulation.h"

#include "HostAction.h"
#include "HostActions.h"
#include "HostMenu.h"

#include "qdx/device.h"
#include "qdx/error.h"
#include "qdx/sim.h"

#include <QDebug>
#include <QMetaObject>

namespace
{

QString kindName(int shieldType)
{
    switch (shieldType)
    {
    case QDX_SHIELD_TYPE_ZR4310:
        return QStringLiteral("ZR4310");
    case QDX_SHIELD_TYPE_ZR4311P:
        return QStringLiteral("ZR4311P");
    case QDX_SHIELD_TYPE_ZR4330:
        return QStringLiteral("ZR4330");
    case QDX_SHIELD_TYPE_ZD5200:
        return QStringLiteral("ZD5200");
    }
    return QStringLiteral("shield %1").arg(shieldType);
}

// Names the submenu that buildMenu creates and applyBoards fills. Board entries add a hyphen and
// the uuid, so they cannot collide with this id or with simUnplugAll.
const QString kUnplugMenu = QStringLiteral("simUnplug");

} // namespace

Simulation::Simulation(QObject* parent) : QObject(parent)
{
    qdx_sim_set_change_callback(&Simulation::onKitChange, this);
    connect(this, &Simulation::boardsChanged, this, &Simulation::rebuildUnplugMenu);
}

Simulation::~Simulation()
{
    // The kit holds a raw pointer to this object, so the callback must be cleared before the
    // object is gone.
    qdx_sim_set_change_callback(nullptr, nullptr);
}

// The user pointer is the one given in the constructor. The signal is queued even on the object's
// own thread, so its slots run later from the event loop and not inside the kit call that made the
// change.
void Simulation::onKitChange(void* user)
{
    // Called on the thread that made the change.
    QMetaObject::invokeMethod(static_cast<Simulation*>(user), &Simulation::boardsChanged,
                              Qt::QueuedConnection);
}

QVariantList Simulation::boardKinds()
{
    QVariantList kinds;
    for (int shield :
         {QDX_SHIELD_TYPE_ZR4310, QDX_SHIELD_TYPE_ZR4311P, QDX_SHIELD_TYPE_ZR4330, QDX_SHIELD_TYPE_ZD5200})
        kinds.append(
            QVariantMap{{QStringLiteral("shieldType"), shield}, {QStringLiteral("name"), kindName(shield)}});
    return kinds;
}

QString Simulation::plug(int shieldType)
{
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    const uint32_t code = qdx_sim_plug(uint32_t(shieldType), nullptr, uuid);
    if (code != 0)
    {
        qWarning() << "Cannot plug a simulated" << kindName(shieldType) << "board:" << qdx_error_text(code);
        return {};
    }
    qInfo() << "Simulated board plugged:" << kindName(shieldType) << uuid;
    // Stored at once so that boardLabel can name the chip before the next listing arrives.
    m_kinds.insert(QString::fromLatin1(uuid), shieldType);
    return QString::fromLatin1(uuid);
}

bool Simulation::unplug(const QString& uuid)
{
    const uint32_t code = qdx_sim_unplug(uuid.toLatin1().constData());
    if (code != 0)
    {
        qWarning() << "Cannot unplug simulated board" << uuid << ":" << qdx_error_text(code);
        return false;
    }
    qInfo() << "Simulated board unplugged:" << uuid;
    return true;
}

void Simulation::unplugAll()
{
    // The loop walks a snapshot, so boards vanishing one by one do not disturb it. A board that
    // cannot be unplugged is logged and the rest are still tried.
    for (const QVariant& board : boards())
        unplug(board.toMap().value(QStringLiteral("uuid")).toString());
}

QVariantList Simulation::boards() const
{
    QVariantList list;
    qdx_Device_List_t* devices = nullptr;
    if (qdx_device_list_create(&devices) != 0)
        return list;
    uint32_t size = 0;
    if (qdx_device_list_size(devices, &size) == 0)
    {
        for (uint32_t i = 0; i < size; ++i)
        {
            qdx_Device_List_Entry_t entry{};
            // Leaves the loop instead of returning, so the list is still destroyed below; the
            // entries read so far are kept.
            if (qdx_device_list_entry(devices, i, &entry) != 0)
                break;
            // The conversion to QString reads up to a zero byte, so one is forced at the end of
            // the buffer.
            entry.uuid[QDX_DEVICE_UUID_SIZE - 1] = '\0';
            list.append(QVariantMap{{QStringLiteral("uuid"), QString::fromLatin1(entry.uuid)},
                                    {QStringLiteral("shieldType"), int(entry.shield_type)},
                                    {QStringLiteral("name"), kindName(int(entry.shield_type))}});
        }
    }
    qdx_device_list_destroy(devices);
    return list;
}

QString Simulation::boardLabel(const QString& uuid) const
{
    const auto kind = m_kinds.constFind(uuid);
    // A uuid that was neither plugged here nor listed yet gets the generic word.
    const QString chip = kind != m_kinds.constEnd() ? kindName(*kind) : tr("Board");
    char port[QDX_SIM_PORT_NAME_SIZE] = {};
    // A failed query and an empty port name both lead to the short label without a port.
    if (qdx_sim_board_port(uuid.toLatin1().constData(), port) != 0 || !port[0])
        return QStringLiteral("%1 %2").arg(chip, uuid);
    return tr("%1 %2 on %3").arg(chip, uuid, QString::fromLatin1(port));
}

QString Simulation::portBoard(const QString& port)
{
    char uuid[QDX_DEVICE_UUID_SIZE] = {};
    if (qdx_sim_port_board(port.toLatin1().constData(), uuid) != 0)
        return {};
    uuid[QDX_DEVICE_UUID_SIZE - 1] = '\0';
    return QString::fromLatin1(uuid);
}

QString Simulation::portBoardLabel(const QString& port) const
{
    const QString uuid = portBoard(port);
    return uuid.isEmpty() ? QString() : boardLabel(uuid);
}

bool Simulation::isPortBoardOpen(const QString& port) const
{
    const QString uuid = portBoard(port);
    qdx_Sim_Board_Stats_t stats{};
    // The empty uuid of a bare port ends the test before the query, and a failed query counts as
    // not open. Either counter above zero is enough.
    return !uuid.isEmpty() && qdx_sim_board_stats(uuid.toLatin1().constData(), &stats) == 0 &&
           (stats.open_handles > 0 || stats.cw_controllers > 0);
}

void Simulation::buildMenu(HostActions* actions, HostMenu* menu, const QString& parentId)
{
    m_actions = actions;
    m_menu = menu;
    for (const QVariant& kind : boardKinds())
    {
        const QVariantMap map = kind.toMap();
        const int shield = map.value(QStringLiteral("shieldType")).toInt();
        const QString id = QStringLiteral("simPlug%1").arg(shield);
        HostAction* action =
            actions->add(id, {{QStringLiteral("text"),
                               tr("Plug %1 Board").arg(map.value(QStringLiteral("name")).toString())}});
        // The shield type is captured by value, because the loop variable is gone when the action
        // is triggered.
        connect(action, &HostAction::triggered, this, [this, shield] { plug(shield); });
        menu->addAction(parentId, id);
    }
    menu->addSeparator(parentId, QStringLiteral("simSeparator"));
    menu->addMenu(parentId, kUnplugMenu, tr("&Unplug"));
    HostAction* all =
        actions->add(QStringLiteral("simUnplugAll"), {{QStringLiteral("text"), tr("Unplug &All Boards")}});
    connect(all, &HostAction::triggered, this, &Simulation::unplugAll);
    menu->addAction(parentId, QStringLiteral("simUnplugAll"));
    // Changes reported before the menu existed were ignored by rebuildUnplugMenu, so boards
    // already attached need this first listing.
    rebuildUnplugMenu();
}

void Simulation::rebuildUnplugMenu()
{
    if (!m_actions || !m_menu)
        return;
    // The running listing may have read the boards before this change, so another one is noted.
    // Three changes during one listing cause a single repeat. Both flags are used only on this
    // object's thread and need no lock.
    if (m_listing)
    {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    m_pool.start(
        [this]
        {
            // Runs on the pool thread. boards() uses no member, and the result travels back by
            // value, so nothing is shared with the object's thread.
            const QVariantList list = boards();
            QMetaObject::invokeMethod(
                this, [this, list] { applyBoards(list); }, Qt::QueuedConnection);
        });
}

void Simulation::applyBoards(const QVariantList& list)
{
    m_listing = false;
    // The result may be out of date already, so it is dropped; the old entries stay until the
    // repeated listing arrives.
    if (m_listAgain)
    {
        m_listAgain = false;
        rebuildUnplugMenu();
        return;
    }
    // Checked again, since the menu or the actions may have been destroyed while the worker ran.
    if (!m_actions || !m_menu)
        return;
    for (const QString& id : qAsConst(m_unplugEntries))
    {
        // The entry leaves the menu before the action with the same id is removed.
        m_menu->remove(id);
        m_actions->remove(id);
    }
    m_unplugEntries.clear();
    for (const QVariant& board : list)
    {
        const QVariantMap map = board.toMap();
        const QString uuid = map.value(QStringLiteral("uuid")).toString();
        const QString id = QStringLiteral("simUnplug-") + uuid;
        // Must come before boardLabel below, which looks up the chip name in this table.
        m_kinds.insert(uuid, map.value(QStringLiteral("shieldType")).toInt());
        HostAction* action = m_actions->add(id, {{QStringLiteral("text"), boardLabel(uuid)}});
        connect(action, &HostAction::triggered, this, [this, uuid] { unplug(uuid); });
        m_menu->addAction(kUnplugMenu, id);
        m_unplugEntries.append(id);
    }
}
