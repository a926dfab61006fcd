#pragma once

#include "IModule.h"
#include "ServiceRegistry.h"

#include <Core/Constants.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Broker;
class CoreConfiguration;
class CoreView;
class DeviceListModel;
class DeviceRegister;
class FlashReconnect;
class FlasherRegister;
class HostActions;
class HostDeviceChangeNotifier;
class HostMenu;
class ItemAreas;
class JSONConfigurationObject;
class ModuleLibrary;
class PlaybackRegister;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QdxKit;
class SideToolbar;
class Simulation;
class ViewManager;
class Workspace;

struct HostOptions
{
    // Logs go to <applicationFolder>/logs/.
    QString applicationFolder;
    QString settingsPath;
    // Every module library in it is loaded by loadPluginFolder().
    QString pluginFolder;
    bool showWindow = true;

    // The defaults of the installed program.
    static HostOptions defaults();
};

// The host: service registry, module life cycle, user settings, QML engine
// and main window. Everything runs on the GUI thread.
class Host : public QObject
{
    Q_OBJECT

public:
    explicit Host(HostOptions options, QObject* parent = nullptr);
    ~Host() override;

    // Loads every module library of the plug-in folder (file-name order);
    // returns the number of modules created.
    int loadPluginFolder();
    bool loadModule(const QString& path);
    // A module made by the caller; the host deletes it after shutdown.
    void addModule(IModule* module);

    // Runs the life cycle up to the window; false when the window failed.
    bool start();
    // Module views down, settings saved, modules shut down and deleted.
    void stop();
    bool isStarted() const { return m_started; }

    // Asks every module view's onClosing(), then saves the user settings;
    // false keeps the window open. A failed save keeps it open once, with an
    // Error for the user; the next close goes on.
    Q_INVOKABLE bool canClose();
    Q_INVOKABLE void quit();

    ServiceRegistry& registry() { return m_registry; }
    QQmlEngine* engine() const { return m_engine.get(); }
    QQuickWindow* window() const;
    // An item of the window by object name, searched through the item tree.
    QQuickItem* windowItem(const QString& objectName) const;
    CoreView* coreView() const { return m_coreView.get(); }
    CoreConfiguration* configuration() const { return m_configuration.get(); }
    DeviceRegister* devices() const { return m_devices.get(); }
    FlasherRegister* flashers() const { return m_flashers.get(); }
    PlaybackRegister* playbacks() const { return m_playbacks.get(); }
    HostActions* actions() const { return m_actions.get(); }
    HostMenu* menu() const { return m_menu.get(); }
    ItemAreas* toolbar() const { return m_toolbar.get(); }
    ItemAreas* statusBar() const { return m_statusBar.get(); }
    SideToolbar* sideToolbar() const { return m_sideToolbar.get(); }
    Workspace* workspace() const { return m_workspace.get(); }
    ViewManager* viewManager() const { return m_viewManager.get(); }
    Simulation* simulation() const { return m_simulation.get(); }
    HostDeviceChangeNotifier* notifier() const { return m_notifier.get(); }
    QObject* moduleView(const QString& name) const;
    const QString& settingsPath() const;

    // Emits deviceChangeNotify (simulated plug, "rescan").
    void notifyDeviceChange();

private:
    struct Module
    {
        IModule* module = nullptr;
        QString name;
        QPointer<QObject> view;
    };

    void registerHostTypes();
    void buildActionsAndMenus();
    void rebuildViewsMenu();
    void exposeToQml();
    bool createWindow();
    void createModuleView(Module& module);
    void userMessage(Constants::UserMessageType type, const QString& message, const QString& details);
    bool saveSettingsBeforeClosing();

    HostOptions m_options;
    bool m_started = false;
    bool m_settingsSaved = false;        // saved at the close of the window
    bool m_unsavedSettingsShown = false; // the user was told they were not
    // The document did not load and no copy of it could be kept: never
    // saved over.
    QString m_settingsFileStays;

    std::unique_ptr<CoreConfiguration> m_configuration;
    std::unique_ptr<CoreView> m_coreView;
    std::unique_ptr<QdxKit> m_sdk;
    std::unique_ptr<Broker> m_broker;
    std::unique_ptr<DeviceRegister> m_devices;
    std::unique_ptr<DeviceListModel> m_deviceList;
    std::unique_ptr<FlasherRegister> m_flashers;
    std::unique_ptr<PlaybackRegister> m_playbacks;
    std::unique_ptr<HostDeviceChangeNotifier> m_notifier;
    std::unique_ptr<HostActions> m_actions;
    std::unique_ptr<HostMenu> m_menu;
    std::unique_ptr<ItemAreas> m_toolbar;
    std::unique_ptr<ItemAreas> m_statusBar;
    std::unique_ptr<SideToolbar> m_sideToolbar;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<ViewManager> m_viewManager;
    std::unique_ptr<Simulation> m_simulation;
    std::unique_ptr<FlashReconnect> m_flashReconnect;
    std::unique_ptr<JSONConfigurationObject> m_settingsRoot;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QObject> m_window;

    ServiceRegistry m_registry;
    std::vector<std::unique_ptr<ModuleLibrary>> m_libraries;
    std::vector<Module> m_modules;
};
