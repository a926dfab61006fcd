#include "UserSettingsStore.h"

#include <Core/JSONConfigurationObject.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

UserSettingsStore::UserSettingsStore(const QString& path) : m_path(path) {}

UserSettingsStore::LoadResult UserSettingsStore::load(JSONConfigurationObject& root) const
{
    if (!QFileInfo::exists(m_path)) {
        qInfo() << "No user settings yet at" << m_path;
        return {};
    }
    const QString error = root.loadFromFile(m_path);
    if (error.isEmpty()) {
        qInfo() << "User settings loaded from" << m_path;
        return {};
    }
    QString aside = m_path + QStringLiteral(".invalid-")
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
    if (!QFile::rename(m_path, aside)) {
        qCritical() << "Cannot move the refused user settings aside:" << m_path;
        aside.clear();
    }
    qWarning() << "User settings refused:" << error << "kept as" << aside;
    return {error, aside};
}

bool UserSettingsStore::save(const JSONConfigurationObject& root) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const bool saved = root.saveToFile(m_path);
    if (saved)
        qInfo() << "User settings saved to" << m_path;
    else
        qCritical() << "Cannot save the user settings to" << m_path;
    return saved;
}
