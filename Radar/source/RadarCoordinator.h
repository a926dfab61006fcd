#pragma once
// Routes a board to the coordinator of the mode that serves its shield type
// in the current user mode, relays that coordinator's state to the host and
// keeps the user mode.

#include <Radar/Common/IRadarCoordinator.h>

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class IRadarSubmoduleCoordinator;

class RadarCoordinator : public IRadarCoordinator, public IRadarSubmoduleCoordinatorRegister
{
    Q_OBJECT
    Q_INTERFACES(IRadarSubmoduleCoordinatorRegister)
    Q_PROPERTY(QString userMode READ userMode WRITE setUserMode NOTIFY userModeChanged)
    Q_PROPERTY(QStringList submodules READ submodules CONSTANT)

public:
    explicit RadarCoordinator(QObject* parent = nullptr);
    ~RadarCoordinator() override;

    std::unique_ptr<IJSONConfigurationNode> userSettings() override;
    bool connect(const QString& uuid, int shieldType) override;
    void disconnect() override;
    bool isConnected() const override;
    bool isConnectedTo(const QString& uuid) const override;
    void startAcquisition() override;
    void stopAcquisition() override;
    bool isAcquisitionActive() const override;
    QStringList userModes() const override;

    void registerSubmoduleCoordinator(IRadarSubmoduleCoordinator* coordinator) override;
    // Forgets every registered coordinator; used before the sub-modules
    // release theirs.
    void clearSubmoduleCoordinators();

    QString userMode() const { return m_userMode; }
    void setUserMode(const QString& mode);
    QStringList submodules() const;
    QSet<QString> availableModes(int shieldType) const;

public slots:
    void onSubmoduleCoordinatorIsConnectedChanged(bool connected) override;
    // A detection pass missed this board: the active mode asks it whether it
    // is still there, so an idle lost board does not stay "connected".
    void checkConnectedBoard(const QString& uuid);

signals:
    void userModeChanged(QString newMode);
    void userModesChanged(QSet<QString> modes);

private:
    using Key = QPair<int, QString>;

    IRadarSubmoduleCoordinator* find(int shieldType, const QString& mode) const;
    bool connectActive(const QString& uuid, int shieldType);
    void activate(IRadarSubmoduleCoordinator* coordinator);
    void detach();
    void release();
    // Keeps the uuid of the connected board readable from other threads.
    void publishConnectedUuid();

    QMap<Key, IRadarSubmoduleCoordinator*> m_coordinators;
    IRadarSubmoduleCoordinator* m_active = nullptr;
    QString m_userMode = QStringLiteral("Standard");
    QList<QMetaObject::Connection> m_activeConnections;

    mutable QMutex m_connectedUuidMutex;
    QString m_connectedUuid;
};
