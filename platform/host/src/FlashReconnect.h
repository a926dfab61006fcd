#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class DeviceRegister;
class IFlasher;

// A connected board whose baseboard is flashed is lost while it sits in its
// bootloader. Once its flash has succeeded and the board is listed again,
// the device that was connected is connected anew, so that the window shows
// the firmware the board has now instead of the version read before.
class FlashReconnect : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReturnWaitMs = 60000;

    explicit FlashReconnect(DeviceRegister* devices, QObject* parent = nullptr);

    // The flash about to start writes the board of the connected device.
    void watch(IFlasher* flasher, const QString& deviceName);

private:
    void onFinished();
    void reconnect();

    DeviceRegister* m_devices;
    QPointer<IFlasher> m_flasher;
    QString m_device;
    bool m_waiting = false;
    QTimer m_expiry;
};
