#include "UserSettingsStore.h"

#include <Core/FileReplacement.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/StateFolder.h>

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

namespace
{
// A copy larger than this is not made: such a file was refused for its size.
constexpr qint64 kLargestCopy = 64 * 1024 * 1024;

// "<file>.invalid-<date-time>" in `folder`, with "~<n>" when taken.
QString asideName(const QString& folder, const QString& name)
{
    QString aside = folder + QLatin1Char('/') + name + QStringLiteral(".invalid-") +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
    return aside;
}
} // namespace

QString UserSettingsStore::keepAside(const QString& document, QString& reason) const
{
    const QString moved = moveAside(document);
    return moved.isEmpty() ? copyElsewhere(document, reason) : moved;
}

QString UserSettingsStore::moveAside(const QString& document) const
{
    // Through a link the refused file itself goes aside; the link stays and
    // the next save creates the file it points to.
    const QFileInfo path(FileReplacement::finalTarget(document));
    const QString aside = asideName(path.absolutePath(), path.fileName());
    if (!QFile::rename(path.absoluteFilePath(), aside))
    {
        qWarning() << "Cannot move the refused user settings aside:" << path.absoluteFilePath();
        return {};
    }
    return aside;
}

// Where the file's folder allows no rename (not writable, a bind mount):
// a copy in the user's state folder, synced before the file may be
// overwritten.
QString UserSettingsStore::copyElsewhere(const QString& document, QString& reason) const
{
    const QString folder = StateFolder::path(QStringLiteral("refused-settings"), &reason);
    if (folder.isEmpty())
        return {};
    QFile file(FileReplacement::finalTarget(document));
    if (!file.open(QIODevice::ReadOnly))
    {
        reason = file.errorString();
        return {};
    }
    if (file.size() > kLargestCopy)
    {
        reason = QStringLiteral("it holds %1 bytes").arg(file.size());
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QString copy = asideName(folder, QFileInfo(document).fileName());
    const QString failure = FileReplacement::replace(copy, bytes);
    if (!failure.isEmpty())
    {
        reason = FileReplacement::describeFailure(copy, failure);
        return {};
    }
    return copy;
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
            return {{}, {}, kept, {}};
        }
        QString reason;
        qWarning() << "The kept user settings do not load:" << error << "kept as" << keepAside(kept, reason)
                   << reason;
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
    QString reason;
    const QString aside = keepAside(m_path, reason);
    if (aside.isEmpty())
    {
        qCritical() << "User settings refused:" << error << "and no copy could be kept:" << reason;
        return {error, {}, {}, reason.isEmpty() ? QStringLiteral("Unknown error") : reason};
    }
    qWarning() << "User settings refused:" << error << "kept as" << aside;
    return {error, aside, {}, {}};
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
