/*
 * Groups the settings parts as members, handed out by pointer and still owned here, and keeps
 * three plain values of its own. The setters of these values emit their signal only on a real
 * change, which stops two-way bindings from looping.
 */
#include <Core/CoreUserSettings.h>

CoreUserSettings::CoreUserSettings(QObject* parent)
    : QObject(parent), m_unitsConverter(this), m_viewCustomization(this), m_logging(this), m_recording(this),
      m_minimumRefreshInterval(100)
{
}

CoreUserSettings::~CoreUserSettings() = default;

UnitsConverter* CoreUserSettings::unitsConverter()
{
    return &m_unitsConverter;
}
ViewCustomization* CoreUserSettings::viewCustomization()
{
    return &m_viewCustomization;
}
Logging* CoreUserSettings::logging()
{
    return &m_logging;
}
RecordingUserSettings* CoreUserSettings::recording()
{
    return &m_recording;
}

uint32_t CoreUserSettings::minimumRefreshInterval() const
{
    return m_minimumRefreshInterval.load(std::memory_order_relaxed);
}

void CoreUserSettings::setMinimumRefreshInterval(uint32_t milliseconds)
{
    // The exchange stores and returns the old value in one step, so when two threads both change
    // 100 to 250, only the first gets 100 back and emits. Relaxed order is enough because no other
    // data is published through this number.
    if (m_minimumRefreshInterval.exchange(milliseconds, std::memory_order_relaxed) == milliseconds)
        return;
    emit minimumRefreshIntervalChanged();
}

bool CoreUserSettings::checkFirmaweUpdate() const
{
    return m_checkFirmaweUpdate;
}

void CoreUserSettings::setCheckFirmaweUpdate(bool value)
{
    if (m_checkFirmaweUpdate == value)
        return;
    m_checkFirmaweUpdate = value;
    emit checkFirmaweUpdateChanged();
}

QString CoreUserSettings::lastJsonConfigPath() const
{
    return m_lastJsonConfigPath;
}

void CoreUserSettings::setLastJsonConfigPath(const QString& path)
{
    if (m_lastJsonConfigPath == path)
        return;
    m_lastJsonConfigPath = path;
    emit lastJsonConfigPathChanged();
}
