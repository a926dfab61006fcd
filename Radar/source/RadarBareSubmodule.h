/*
 * Holds a name and a list of mode pairs from construction on and passes both to the coordinator
 * that init() makes; the host calls with empty bodies have nothing to do here.
 */
#pragma once
// A radar mode's sub-module that registers its coordinator's pairs and its
// QML view, and has no device layer.

#include "IRadarModule.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class RadarBareSubmoduleCoordinator;

class RadarBareSubmodule : public IRadarModule
{
public:
    RadarBareSubmodule(const QString& name, QList<QPair<int, QString>> supportedModes);
    ~RadarBareSubmodule() override;

    void forward(void*) override {}
    void init(ServiceRegistry& registry) override;
    void registerTypes() override {}
    void initResources() override {}
    void shutdown() override;
    void setContextProperties(QQmlEngine*) override {}
    void userSettings(JSONConfigurationObject&) override {}
    QPair<QString, QString> moduleInfo() override { return {m_name, QStringLiteral("1.0")}; }
    // Null before init() and after shutdown(); the sub-module keeps ownership.
    IRadarSubmoduleCoordinator* coordinator() override;

private:
    const QString m_name;
    // Each pair is a shield type and a user mode.
    const QList<QPair<int, QString>> m_supportedModes;
    std::shared_ptr<RadarBareSubmoduleCoordinator> m_coordinator;
};
