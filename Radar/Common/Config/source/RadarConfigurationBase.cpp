/*
 * Loads a configuration file only when its type and version match one of those accepted. The
 * version is read first, so root stays untouched by a file that does not match. The result is
 * empty on success and otherwise a text for the user.
 */
#include <Radar/Common/Config/RadarConfigurationBase.h>

#include <Core/JSONConfigurationObject.h>
#include <Core/JSONVersion.h>

QString RadarConfigurationBase::loadTypedConfigurationFile(const QString& path,
                                                           const QStringList& acceptedTypes,
                                                           JSONConfigurationObject& root,
                                                           const QMap<QString, QString>& versions) const
{
    JSONVersion version;
    const QString versionError = JSONConfigurationObject().loadVersionFromFile(path, version);
    if (!versionError.isEmpty())
        return versionError;

    bool matched = false;
    for (const QString& type : acceptedTypes)
    {
        // An empty answer means that type and version both fit; one accepted type is enough.
        if (version.checkVersion(type, versions.value(type)).isEmpty())
            matched = true;
    }
    if (matched)
        return root.loadFromFile(path);

    // Lists every accepted type with its version, then what the file holds, so the user can
    // compare them.
    QString text = QStringLiteral("JSON type does not match.\nValid:");
    for (const QString& type : acceptedTypes)
        text += QStringLiteral("\n%1 v%2").arg(type, versions.value(type));
    text += QStringLiteral("\nActual:\n%1 v%2\n").arg(version.type(), version.version());
    return text;
}
