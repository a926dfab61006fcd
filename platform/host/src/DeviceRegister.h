#pragma once

#include <Core/IDevice.h>
#include <Core/IDeviceRegister.h>

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <vector>

// The host's device list. One device at a time is connected; connecting
// another disconnects the first. Each entry is shown in the window's list.
class DeviceRegister : public IDeviceRegister
{
    Q_OBJECT

public:
    explicit DeviceRegister(QObject* parent = nullptr);
    ~DeviceRegister() override;

    void registerDevice(std::shared_ptr<IDevice> device) override;
    void unregisterDevice(QString name) override;

    QStringList names() const;
    IDevice* device(const QString& name) const;
    QString connectedName() const { return m_connected; }
    // A connect or disconnect is under way (its signals are being handled).
    bool isChanging() const { return m_changing > 0; }
    bool isAcquisitionActive() const;
    // The board a device stands for, from its optional property "uuid".
    QString uuidOf(const QString& name) const;
    QString nameOfUuid(const QString& uuid) const;

    bool connectDevice(const QString& name);
    void disconnectDevice();
    bool startAcquisition();
    bool stopAcquisition();
    // Disconnects and forgets every device (at shutdown, before the modules go).
    void clear();

signals:
    // Every connect asked for, before it is tried (it may fail or be refused).
    void connectRequested(const QString& name);
    void devicesChanged();
    void connectedChanged();
    void acquisitionChanged();

private:
    void watch(IDevice* device);
    void onConnectedChanged(IDevice* device, bool connected);
    void setConnected(const QString& name);

    struct Changing
    {
        explicit Changing(int& depth) : depth(depth) { ++depth; }
        ~Changing() { --depth; }
        int& depth;
    };

    std::vector<std::shared_ptr<IDevice>> m_devices;
    // Every name ever registered, in the order it first came.
    QStringList m_order;
    QString m_connected;
    // Depth of connects and disconnects under way.
    int m_changing = 0;
};

// The device list for QML: roles name, connected, acquiring, uuid (empty
// for a device without that property).
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit DeviceListModel(DeviceRegister* devices, QObject* parent = nullptr);

    enum Role
    {
        NameRole = Qt::UserRole + 1,
        ConnectedRole,
        AcquiringRole,
        UuidRole
    };
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    Q_INVOKABLE QString nameAt(int row) const;
    // The name of the device that stands for the board, empty when none.
    Q_INVOKABLE QString nameOfBoard(const QString& uuid) const;

signals:
    void countChanged();

private:
    DeviceRegister* m_devices;
    QStringList m_names;
};
