#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class CoreView;
class DeviceRegister;
class IFlasher;

// Flashing the connected board: once its run has started, the device is
// disconnected, so that the mode does not take the board's switch into its
// bootloader for a lost board. After a successful flash the device is
// connected again when it is listed again, so that the window shows the
// firmware the board has now; but only when the user connected nothing in
// the meantime, and never from inside another connect or disconnect.
class FlashReconnect : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReturnWaitMs = 60000;

    // A reconnect that fails is told to the user through messages.
    FlashReconnect(DeviceRegister* devices, CoreView* messages, QObject* parent = nullptr);

    // The flash about to start writes the board of the connected device.
    void watch(IFlasher* flasher, const QString& deviceName);

private:
    enum class State
    {
        Idle,
        Flashing,
        Waiting
    };

    void onStatusChanged();
    void onFinished();
    void onConnectedChanged();
    void scheduleReconnect();
    void reconnect();
    void forget(const QString& why);

    DeviceRegister* m_devices;
    CoreView* m_messages;
    QPointer<IFlasher> m_flasher;
    QString m_device;
    State m_state = State::Idle;
    // The connects and disconnects that are this object's own.
    bool m_acting = false;
    bool m_released = false;
    bool m_scheduled = false;
    QTimer m_expiry;
};
