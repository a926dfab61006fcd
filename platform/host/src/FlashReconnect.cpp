#include "FlashReconnect.h"

#include "DeviceRegister.h"

#include <Core/IFlasher.h>

#include <QDebug>

FlashReconnect::FlashReconnect(DeviceRegister* devices, QObject* parent) : QObject(parent), m_devices(devices)
{
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(kReturnWaitMs);
    connect(&m_expiry, &QTimer::timeout, this, [this] { m_waiting = false; });
    connect(m_devices, &DeviceRegister::devicesChanged, this, [this] {
        if (m_waiting)
            reconnect();
    });
}

void FlashReconnect::watch(IFlasher* flasher, const QString& deviceName)
{
    if (m_flasher)
        m_flasher->QObject::disconnect(this);
    m_flasher = flasher;
    m_device = deviceName;
    m_waiting = false;
    connect(flasher, &IFlasher::finished, this, &FlashReconnect::onFinished);
}

void FlashReconnect::onFinished()
{
    if (!m_flasher)
        return;
    const bool written = m_flasher->status() == FlasherStatus::FINISHED_SUCCESS;
    m_flasher->QObject::disconnect(this);
    m_flasher.clear();
    if (!written)
        return;
    // A board that stayed connected through the flash still shows what it
    // reported at its connect.
    if (m_devices->connectedName() == m_device)
        m_devices->disconnectDevice();
    m_waiting = true;
    m_expiry.start();
    reconnect();
}

void FlashReconnect::reconnect()
{
    if (!m_devices->names().contains(m_device) || !m_devices->connectedName().isEmpty())
        return;
    m_waiting = false;
    m_expiry.stop();
    qInfo() << "Connecting" << m_device << "again after its flash";
    m_devices->connectDevice(m_device);
}
