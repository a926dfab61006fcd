#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>

class HostActions;
class HostMenu;

// The "Simulation" menu: plugs and unplugs simulated boards of the radar
// kit. Every change the kit reports (also port changes of flash runs)
// arrives as boardsChanged on the GUI thread.
class Simulation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList boards READ boards NOTIFY boardsChanged)

public:
    explicit Simulation(QObject* parent = nullptr);
    ~Simulation() override;

    // Board kinds offered: {shieldType, name}.
    static QVariantList boardKinds();

    // The uuid of the new board, empty on failure.
    Q_INVOKABLE QString plug(int shieldType);
    Q_INVOKABLE bool unplug(const QString& uuid);
    Q_INVOKABLE void unplugAll();
    // Attached boards as {uuid, shieldType, name}.
    QVariantList boards() const;

    void buildMenu(HostActions* actions, HostMenu* menu, const QString& parentId);

signals:
    void boardsChanged();

private:
    static void onKitChange(void* user);
    // The board list is read on a worker: the kit's list call may wait.
    void rebuildUnplugMenu();
    void applyBoards(const QVariantList& boards);

    QPointer<HostActions> m_actions;
    QPointer<HostMenu> m_menu;
    QStringList m_unplugEntries;
    bool m_listing = false;
    bool m_listAgain = false;
    // Last member: destroyed first, waiting for a listing still running.
    QThreadPool m_pool;
};
