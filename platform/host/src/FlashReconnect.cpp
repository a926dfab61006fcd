/*
 * Connects a board again after its flash, unless another connect was asked for meanwhile. The path
 * runs through three states: watch() enters Flashing, a successful end enters Waiting, and the
 * device's return to the list, the timeout or another connect leads back to Idle. watch() has to
 * be called before the flasher runs. Connects and disconnects made here are flagged, so that the
 * register's signals about them are not taken for the user's.
 */
#include "FlashReconnect.h"

#include "DeviceRegister.h"
#include "ExplainedConnect.h"

#include <Core/IFlasher.h>

#include <QDebug>

FlashReconnect::FlashReconnect(DeviceRegister* devices, CoreView* messages, QObject* parent)
    : QObject(parent), m_devices(devices), m_messages(messages)
{
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(kReturnWaitMs);
    connect(&m_expiry, &QTimer::timeout, this,
            [this]
            {
                if (m_state == State::Waiting)
                    forget(QStringLiteral("it was not listed again in time"));
            });
    connect(m_devices, &DeviceRegister::devicesChanged, this,
            [this]
            {
                if (m_state == State::Waiting)
                    scheduleReconnect();
            });
    connect(m_devices, &DeviceRegister::connectedChanged, this, &FlashReconnect::onConnectedChanged);
    // The user's wish is the last connect asked for, whether it works or not.
    connect(m_devices, &DeviceRegister::connectRequested, this,
            [this](const QString& name)
            {
                if (m_state != State::Idle && !m_acting)
                    forget(QStringLiteral("a connect to %1 was asked for meanwhile").arg(name));
            });
}

void FlashReconnect::watch(IFlasher* flasher, const QString& deviceName)
{
    if (FlasherStatus::isRunning(flasher->status()))
        return; // that flasher ignores the call
    // Drops the earlier connections, also when it is the same flasher, which would otherwise call
    // the slots twice.
    if (m_flasher)
        m_flasher->QObject::disconnect(this);
    m_expiry.stop();
    m_flasher = flasher;
    m_device = deviceName;
    m_state = State::Flashing;
    m_released = false;
    connect(flasher, &IFlasher::statusChanged, this, &FlashReconnect::onStatusChanged);
    connect(flasher, &IFlasher::finished, this, &FlashReconnect::onFinished);
}

void FlashReconnect::onStatusChanged()
{
    // The run has begun, so the image was accepted; the board is released
    // before the run touches it.
    if (m_state != State::Flashing || m_released || !m_flasher ||
        m_flasher->status() != FlasherStatus::STARTED)
        return;
    // Set even when the device is not connected: it records that the run began, and onFinished
    // needs it to go on to Waiting.
    m_released = true;
    if (m_devices->connectedName() != m_device)
        return;
    qInfo() << "Disconnecting" << m_device << "for its flash";
    m_acting = true;
    m_devices->disconnectDevice();
    m_acting = false;
}

void FlashReconnect::onFinished()
{
    if (m_state != State::Flashing || !m_flasher)
        return;
    const bool written = m_flasher->status() == FlasherStatus::FINISHED_SUCCESS;
    m_flasher->QObject::disconnect(this);
    m_flasher.clear();
    // A run that failed, or that was not seen to start, leaves nothing to wait for.
    if (!written || !m_released)
    {
        m_state = State::Idle;
        return;
    }
    m_state = State::Waiting;
    m_expiry.start();
    // Tried at once as well, because the board may be in the list already, and then no further
    // devicesChanged needs to come.
    scheduleReconnect();
}

void FlashReconnect::onConnectedChanged()
{
    // An empty name is a mere disconnect, not the choice of another device.
    if (m_state == State::Idle || m_acting || m_devices->connectedName().isEmpty())
        return;
    // The user took over: whatever is connected now stays.
    forget(QStringLiteral("another device was connected meanwhile"));
}

void FlashReconnect::scheduleReconnect()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // From the event loop: never inside the connect, disconnect or
    // registration that announced the change.
    QMetaObject::invokeMethod(this, &FlashReconnect::reconnect, Qt::QueuedConnection);
}

void FlashReconnect::reconnect()
{
    // Cleared first, so that a later change can queue another try. The return below leaves the
    // state at Waiting until the next devicesChanged or the timeout.
    m_scheduled = false;
    if (m_state != State::Waiting || m_devices->isChanging() || !m_devices->names().contains(m_device))
        return;
    if (!m_devices->connectedName().isEmpty())
    {
        forget(QStringLiteral("another device is connected"));
        return;
    }
    // Idle before connecting: a connect that works emits devicesChanged, which in Waiting would
    // queue another try. So there is one attempt, whether it works or not.
    m_state = State::Idle;
    m_expiry.stop();
    qInfo() << "Connecting" << m_device << "again after its flash";
    m_acting = true;
    ExplainedConnect::run(*m_messages, m_device, tr("It was to be connected again after its flash."),
                          [this] { return m_devices->connectDevice(m_device); });
    m_acting = false;
}

void FlashReconnect::forget(const QString& why)
{
    qInfo().noquote() << QStringLiteral("%1 is not connected again after its flash: %2").arg(m_device, why);
    // This is also reached during Flashing: the flash itself is not stopped, but its signals no
    // longer arrive here.
    if (m_flasher)
        m_flasher->QObject::disconnect(this);
    m_flasher.clear();
    m_expiry.stop();
    m_state = State::Idle;
}
