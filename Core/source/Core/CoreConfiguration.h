/*
 * Gives modules, through the interface, and QML, through a constant property, access to one shared
 * settings object.
 */
#pragma once

#include <Core/CoreUserSettings.h>
#include <Core/ICoreConfiguration.h>

#include <QObject>

// The host's configuration object; it owns the user settings.
class SORVAN_CORE_EXPORT CoreConfiguration : public QObject, public ICoreConfiguration
{
    Q_OBJECT
    Q_PROPERTY(CoreUserSettings* userSettings READ userSettings CONSTANT)

public:
    explicit CoreConfiguration(QObject* parent = nullptr);
    ~CoreConfiguration() override;

    CoreUserSettings* userSettings() override;

private:
    // Held by value, so pointers to it die with this configuration.
    CoreUserSettings m_userSettings;
};
