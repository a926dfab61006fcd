/*
 * Logs the events it receives and refuses every board. As connect() returns false and
 * isConnected() stays false, RadarCoordinator releases this coordinator right after the attempt,
 * which leaves it free to choose another for the next board.
 */
#include "RadarBareSubmoduleCoordinator.h"

#include <QDebug>

RadarBareSubmoduleCoordinator::RadarBareSubmoduleCoordinator(const QString& name,
                                                             QList<QPair<int, QString>> supportedModes)
    : m_name(name), m_supportedModes(std::move(supportedModes))
{
}

void RadarBareSubmoduleCoordinator::onRadarEvent(RadarEventCode code, QString message, QString details)
{
    qInfo() << m_name << "event" << static_cast<int>(code) << message << details;
}

bool RadarBareSubmoduleCoordinator::connect(const QString& uuid, int shieldType)
{
    qWarning().noquote() << m_name << "has no device layer; board" << uuid << "of shield type" << shieldType
                         << "cannot be opened";
    return false;
}
