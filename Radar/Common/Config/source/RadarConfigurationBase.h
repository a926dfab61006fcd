#pragma once
// Shared base of the configuration managers of the modes: loads a
// configuration file after checking its "json_version" record.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class JSONConfigurationObject;

class RadarConfigurationBase
{
public:
    // Empty when the file was loaded into root, else the text for the user.
    // versions maps each accepted type to the version required for it (a
    // type missing from the map requires the empty version). A refused file
    // leaves root's bound objects untouched.
    QString loadTypedConfigurationFile(const QString& path, const QStringList& acceptedTypes,
                                       JSONConfigurationObject& root,
                                       const QMap<QString, QString>& versions) const;
};

// The id lets qt_metacast find the base on the QObject managers.
Q_DECLARE_INTERFACE(RadarConfigurationBase, "RadarConfigurationBase")
