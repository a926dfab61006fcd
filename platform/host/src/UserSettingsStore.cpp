#include "UserSettingsStore.h"

#include <Core/FileReplacement.h>
#include <Core/JSONConfigurationObject.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

UserSettingsStore::UserSettingsStore(const QString& path) : m_path(path) {}

QString UserSettingsStore::keptPath() const
{
    return m_path + QStringLiteral(".unsaved");
}

QString UserSettingsStore::moveAside(const QString& document) const
{
    // Through a link the refused file itself goes aside; the link stays and
    // the next save creates the file it points to.
    const QString path = FileReplacement::finalTarget(document);
    QString aside = path + QStringLiteral(".invalid-") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
    if (!QFile::rename(path, aside))
    {
        qCritical() << "Cannot move the refused user settings aside:" << path;
        return {};
    }
    return aside;
}

UserSettingsStore::LoadResult UserSettingsStore::load(JSONConfigurationObject& root) const
{
    // What saves killed before their end left behind is never read.
    FileReplacement::removeLeftovers(m_path);
    FileReplacement::removeLeftovers(keptPath());
    const QString kept = keptPath();
    if (QFileInfo::exists(kept))
    {
        const QString error = root.loadFromFile(kept);
        if (error.isEmpty())
        {
            qInfo() << "User settings restored from" << kept;
            return {{}, {}, kept};
        }
        qWarning() << "The kept user settings do not load:" << error << "kept as" << moveAside(kept);
    }
    if (!QFileInfo::exists(m_path))
    {
        qInfo() << "No user settings yet at" << m_path;
        return {};
    }
    const QString error = root.loadFromFile(m_path);
    if (error.isEmpty())
    {
        qInfo() << "User settings loaded from" << m_path;
        return {};
    }
    const QString aside = moveAside(m_path);
    qWarning() << "User settings refused:" << error << "kept as" << aside;
    return {error, aside, {}};
}

UserSettingsStore::SaveResult UserSettingsStore::save(const JSONConfigurationObject& root) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QString reason;
    if (root.saveToFile(m_path, &reason))
    {
        qInfo() << "User settings saved to" << m_path;
        // What was kept from an earlier failure is now part of the document.
        if (QFileInfo::exists(keptPath()))
            QFile::remove(keptPath());
        return {};
    }
    SaveResult result{FileReplacement::describeFailure(m_path, reason), {}};
    QString keptReason;
    if (root.saveToFile(keptPath(), &keptReason))
        result.keptAs = keptPath();
    qCritical().noquote() << "Cannot save the user settings:" << result.error
                          << (result.keptAs.isEmpty()
                                  ? QStringLiteral("; not kept either: %1").arg(keptReason)
                                  : QStringLiteral("; kept as %1").arg(result.keptAs));
    return result;
}
