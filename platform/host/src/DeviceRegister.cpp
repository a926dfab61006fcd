/*
 * Keeps the known devices in a list with unique names and lets at most one count as connected.
 * Connects, disconnects and acquisition pass through here to the device, after which signals tell
 * the rest of the program. A depth counter marks the register's own connects and disconnects:
 * while it is above zero, the device's connection signals are ignored and further changes are
 * refused, since the outcome of the call decides. The connected device is remembered by name and
 * looked up when needed. A list model mirrors the names for the views and refreshes on those
 * signals.
 */
#include "DeviceRegister.h"

#include <QDebug>

#include <algorithm>

DeviceRegister::DeviceRegister(QObject* parent) : IDeviceRegister(parent) {}

DeviceRegister::~DeviceRegister() = default;

void DeviceRegister::registerDevice(std::shared_ptr<IDevice> device)
{
    if (!device)
    {
        qWarning() << "Null device not registered";
        return;
    }
    const QString name = device->name();
    for (auto& known : m_devices)
    {
        if (known->name() == name)
        {
            qInfo() << "Device" << name << "registered again; the new one replaces it";
            // The old device is closed while it is still in the list, because disconnectDevice
            // finds it there by name.
            if (m_connected == name)
                disconnectDevice();
            // IDevice has a disconnect() of its own that closes the board, so the QObject one,
            // which drops the signal connections, must be named in full.
            known->QObject::disconnect(this);
            known = std::move(device);
            watch(known.get());
            emit devicesChanged();
            return;
        }
    }
    qInfo() << "Device registered:" << name;
    // In the order the names first came, so a board that comes back (after
    // a flash, say) takes its old place instead of the last one.
    if (!m_order.contains(name))
        m_order.append(name);
    const int rank = m_order.indexOf(name);
    // Inserts before the first device of higher rank. With A, B, C first seen in that order and B
    // gone, the list is A, C; B returns with rank 1 and C has rank 2, so B lands between them. A
    // new name has the highest rank and goes to the end.
    auto at = std::find_if(m_devices.begin(), m_devices.end(),
                           [&](const auto& known) { return m_order.indexOf(known->name()) > rank; });
    IDevice* added = m_devices.insert(at, std::move(device))->get();
    watch(added);
    emit devicesChanged();
}

void DeviceRegister::unregisterDevice(QString name)
{
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
    {
        if ((*it)->name() != name)
            continue;
        // Keep the device alive while it is disconnected.
        const std::shared_ptr<IDevice> device = *it;
        if (m_connected == name)
            disconnectDevice();
        device->QObject::disconnect(this);
        // Erasing invalidates the iterator, so the loop is left right after. Names are unique, so
        // there is no second match to look for.
        m_devices.erase(it);
        qInfo() << "Device unregistered:" << name;
        emit devicesChanged();
        return;
    }
}

QStringList DeviceRegister::names() const
{
    QStringList list;
    for (const auto& device : m_devices)
        list.append(device->name());
    return list;
}

IDevice* DeviceRegister::device(const QString& name) const
{
    for (const auto& device : m_devices)
    {
        if (device->name() == name)
            return device.get();
    }
    return nullptr;
}

bool DeviceRegister::isAcquisitionActive() const
{
    IDevice* connected = device(m_connected);
    return connected && connected->isAcquisitionActive();
}

bool DeviceRegister::connectDevice(const QString& name)
{
    emit connectRequested(name);
    IDevice* target = device(name);
    if (!target)
    {
        qWarning() << "No device named" << name;
        return false;
    }
    // Already connected counts as success and does not open the board a second time.
    if (m_connected == name)
        return true;
    // Called from inside another connect or disconnect (by a handler of its
    // signals), the two would leave the list and the open board apart.
    if (m_changing > 0)
    {
        qWarning() << "Connecting to" << name << "refused while another device changes its state";
        return false;
    }
    if (!m_connected.isEmpty())
        disconnectDevice();
    // disconnectDevice announces the change, and a handler may have connected another device by
    // now; that one is kept.
    if (!m_connected.isEmpty())
        return false;
    qInfo() << "Connecting to" << name;
    bool connected = false;
    {
        // The guard ends with this block, before setConnected, so that handlers of its signals may
        // connect or disconnect in turn.
        const Changing changing(m_changing);
        connected = target->connect();
    }
    if (!connected)
    {
        // A device that was closed to make room is not opened again.
        qWarning() << "Connecting to" << name << "failed";
        return false;
    }
    setConnected(name);
    return true;
}

void DeviceRegister::disconnectDevice()
{
    IDevice* connected = device(m_connected);
    if (!connected || m_changing > 0)
        return;
    qInfo() << "Disconnecting from" << m_connected;
    {
        const Changing changing(m_changing);
        connected->disconnect();
    }
    setConnected(QString());
}

bool DeviceRegister::startAcquisition()
{
    IDevice* connected = device(m_connected);
    if (!connected)
        return false;
    // The result true says that a connected device was asked, not that it is acquiring. The signal
    // is sent here as well, so listeners may hear it twice when the device also reports the
    // change.
    connected->startAcquisition();
    emit acquisitionChanged();
    return true;
}

bool DeviceRegister::stopAcquisition()
{
    IDevice* connected = device(m_connected);
    if (!connected)
        return false;
    connected->stopAcquisition();
    emit acquisitionChanged();
    return true;
}

void DeviceRegister::clear()
{
    disconnectDevice();
    for (const auto& device : m_devices)
        device->QObject::disconnect(this);
    // m_order is kept, so a device registered later under a known name takes its old place.
    m_devices.clear();
    emit devicesChanged();
}

void DeviceRegister::watch(IDevice* device)
{
    // The lambda adds the device because the signal carries just the flag. It holds a plain
    // pointer, so the connections are dropped when the device leaves the list.
    QObject::connect(device, &IDevice::isConnectedChanged, this,
                     [this, device](bool connected) { onConnectedChanged(device, connected); });
    QObject::connect(device, &IDevice::isAcquisitionActiveChanged, this, &DeviceRegister::acquisitionChanged);
}

void DeviceRegister::onConnectedChanged(IDevice* device, bool connected)
{
    // Inside the register's own connect or disconnect the outcome decides.
    if (m_changing > 0)
        return;
    // The device changed its state by itself. It is adopted when none is connected; a second one
    // that connects is left out, and losing a device other than the connected one changes nothing.
    const QString name = device->name();
    if (connected && m_connected.isEmpty())
        setConnected(name);
    else if (!connected && m_connected == name)
        setConnected(QString());
}

void DeviceRegister::setConnected(const QString& name)
{
    if (m_connected == name)
        return;
    // Stored before the signals go out, so that their handlers already read the new name.
    m_connected = name;
    emit connectedChanged();
    // A mode may have started acquiring while its connect was under way.
    emit acquisitionChanged();
    // The list itself is the same, but this makes the model reset and so show the connected role
    // anew.
    emit devicesChanged();
}

QString DeviceRegister::uuidOf(const QString& name) const
{
    const IDevice* known = device(name);
    return known ? known->property("uuid").toString() : QString();
}

QString DeviceRegister::nameOfUuid(const QString& uuid) const
{
    // Devices without the property yield an empty string too, so an empty uuid would match the
    // first of them.
    if (uuid.isEmpty())
        return {};
    for (const auto& known : m_devices)
    {
        if (known->property("uuid").toString() == uuid)
            return known->name();
    }
    return {};
}

DeviceListModel::DeviceListModel(DeviceRegister* devices, QObject* parent)
    : QAbstractListModel(parent), m_devices(devices), m_names(devices->names())
{
    // The names are replaced between the begin and end of a reset, as Qt requires, so that views
    // drop what they knew of the old rows.
    auto refresh = [this]
    {
        beginResetModel();
        m_names = m_devices->names();
        endResetModel();
        emit countChanged();
    };
    connect(devices, &DeviceRegister::devicesChanged, this, refresh);
    connect(devices, &DeviceRegister::acquisitionChanged, this,
            [this]
            {
                // One role changed, so the rows stay and a view can keep its selection and
                // position, which a reset would lose. An empty list has no last row to name.
                if (!m_names.isEmpty())
                    emit dataChanged(index(0), index(int(m_names.size()) - 1), {AcquiringRole});
            });
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString& name = m_names[index.row()];
    switch (role)
    {
    case Qt::DisplayRole:
    case NameRole:
        return name;
    case ConnectedRole:
        return m_devices->connectedName() == name;
    case AcquiringRole:
        return m_devices->connectedName() == name && m_devices->isAcquisitionActive();
    case UuidRole:
        return m_devices->uuidOf(name);
    }
    return {};
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {
        {NameRole, "name"}, {ConnectedRole, "connected"}, {AcquiringRole, "acquiring"}, {UuidRole, "uuid"}};
}

QString DeviceListModel::nameAt(int row) const
{
    return row >= 0 && row < m_names.size() ? m_names[row] : QString();
}

QString DeviceListModel::nameOfBoard(const QString& uuid) const
{
    return m_devices->nameOfUuid(uuid);
}
