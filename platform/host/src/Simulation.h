#pragma once

#include <QHash>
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
    // The board as the Simulation menu and the flash dialog name it: chip,
    // serial and baseboard port, e.g. "ZR4310 sim-zr4310-0001 on /dev/ttyACM0".
    Q_INVOKABLE QString boardLabel(const QString& uuid) const;
    // The label of the board behind a serial port; empty for a bare port.
    Q_INVOKABLE QString portBoardLabel(const QString& port) const;
    // Whether a mode has the board behind the port open now.
    Q_INVOKABLE bool isPortBoardOpen(const QString& port) const;
    // The uuid of the board behind a serial port; empty for a bare port.
    static QString portBoard(const QString& port);
    // The same for QML.
    Q_INVOKABLE QString portBoardUuid(const QString& port) const { return portBoard(port); }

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
    // Chip of every board seen, also while its baseboard sits in the bootloader.
    QHash<QString, int> m_kinds;
    bool m_listing = false;
    bool m_listAgain = false;
    // Last member: destroyed first, waiting for a listing still running.
    QThreadPool m_pool;
};
