/*
 * Builds the host's objects, offers them to modules through a service registry and to QML through
 * context properties, and runs the modules' life cycle. The constructor wires everything;
 * loadPluginFolder() or addModule() then collects modules, start() initialises them, loads the
 * settings and creates the window and module views, and stop() takes this down in reverse
 * dependency order. Closing the window goes through canClose(), which asks the module views and
 * saves the settings. Flags set during load and close tell stop() whether it still has to save.
 */
#include "Host.h"

#include "Broker.h"
#include "CoreSettingsNode.h"
#include "DeviceRegister.h"
#include "FlashReconnect.h"
#include "FlasherRegister.h"
#include "HostAction.h"
#include "HostActions.h"
#include "HostDeviceChangeNotifier.h"
#include "HostMenu.h"
#include "HostServices.h"
#include "ISeriesChartData.h"
#include "ItemAreas.h"
#include "ModuleLibrary.h"
#include "PlaybackRegister.h"
#include "QdxKit.h"
#include "ReplayFilter.h"
#include "SeriesPlot.h"
#include "SideToolbar.h"
#include "Simulation.h"
#include "UserSettingsStore.h"
#include "ViewManager.h"
#include "Workspace.h"

#include <Core/Constants.h>
#include <Core/CoreConfiguration.h>
#include <Core/CoreUserSettings.h>
#include <Core/CoreView.h>
#include <Core/FileReplacement.h>
#include <Core/FlasherStatus.h>
#include <Core/JSONConfigurationObject.h>
#include <Core/Logging.h>
#include <Core/UserMessage.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <dlfcn.h>

namespace
{

// The folder of libFramework.so itself: modules live below it.
QString frameworkFolder()
{
    // The dynamic linker is asked which loaded object contains this very function, which gives the
    // library's path wherever it is installed. If that fails, a "framework" folder beside the
    // executable is assumed.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&frameworkFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/framework");
}

} // namespace

// Outside any namespace, as the resource macro needs; referencing it keeps
// the resources in programs that link the host statically.
static void initHostResources()
{
    Q_INIT_RESOURCE(host);
}

// Call this after the organization and application names are set, since AppConfigLocation is built
// from them. A non-empty SORVAN_USER_SETTINGS replaces the whole path, file name included.
HostOptions HostOptions::defaults()
{
    HostOptions options;
    options.applicationFolder = QCoreApplication::applicationDirPath();
    const QString fromEnvironment = qEnvironmentVariable("SORVAN_USER_SETTINGS");
    options.settingsPath = !fromEnvironment.isEmpty()
                               ? fromEnvironment
                               : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                     QStringLiteral("/user_settings.json");
    options.pluginFolder = frameworkFolder() + QStringLiteral("/plugins");
    return options;
}

// The order of creation matters: many of these objects receive raw pointers to ones made earlier,
// for example the view manager to the devices, the playbacks and the core view. Moving a line up
// past what it uses would hand over a null pointer.
Host::Host(HostOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    initHostResources();
    registerHostTypes();
    m_configuration = std::make_unique<CoreConfiguration>();
    m_coreView = std::make_unique<CoreView>(m_configuration.get());
    m_sdk = std::make_unique<QdxKit>();
    m_broker = std::make_unique<Broker>(m_sdk.get());
    m_devices = std::make_unique<DeviceRegister>();
    m_deviceList = std::make_unique<DeviceListModel>(m_devices.get());
    m_flashers = std::make_unique<FlasherRegister>();
    m_playbacks = std::make_unique<PlaybackRegister>();
    m_notifier = std::make_unique<HostDeviceChangeNotifier>();
    m_actions = std::make_unique<HostActions>();
    m_menu = std::make_unique<HostMenu>(m_actions.get());
    m_toolbar = std::make_unique<ItemAreas>();
    m_statusBar = std::make_unique<ItemAreas>();
    m_sideToolbar = std::make_unique<SideToolbar>();
    m_workspace = std::make_unique<Workspace>();
    m_viewManager = std::make_unique<ViewManager>(m_devices.get(), m_playbacks.get(), m_coreView.get());
    m_simulation = std::make_unique<Simulation>();
    m_flashReconnect = std::make_unique<FlashReconnect>(m_devices.get(), m_coreView.get());
    connect(m_flashers.get(), &FlasherRegister::flashStarting, this,
            [this](IFlasher* flasher, const QString& name)
            {
                // The signal comes just before the run starts, so watch() can follow the flasher
                // from its first status change. A flash on a port that the simulation does not
                // report as open, or with no device connected, leaves the connection alone.
                if (!m_devices->connectedName().isEmpty() &&
                    m_simulation->isPortBoardOpen(FlasherRegister::portOf(name)))
                    m_flashReconnect->watch(flasher, m_devices->connectedName());
            });
    connect(m_simulation.get(), &Simulation::boardsChanged, this, &Host::notifyDeviceChange);

    // Modules get this registry in init() and look services up by interface type, so the services
    // are in place before start() runs.
    setService<IBroker>(m_registry, m_broker.get());
    setService<Qdx>(m_registry, m_sdk.get());
    setService<ICoreConfiguration>(m_registry, m_configuration.get());
    setService<IDeviceRegister>(m_registry, m_devices.get());
    setService<IDeviceChangeNotifier>(m_registry, m_notifier.get());
    setService<IFlasherRegister>(m_registry, m_flashers.get());
    setService<IPlaybackRegister>(m_registry, m_playbacks.get());

    m_settingsRoot = std::make_unique<JSONConfigurationObject>();
    // The host's own settings join the tree first; modules add theirs in start(), before the file
    // is read into it.
    m_settingsRoot->addChild(coreSettingsNode(*m_configuration->userSettings()));

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // The bars were made before the engine existed, so they receive it now.
    m_toolbar->setEngine(m_engine.get());
    m_statusBar->setEngine(m_engine.get());
    buildActionsAndMenus();
    exposeToQml();
}

Host::~Host()
{
    // stop() empties the module list, so the loop below has work just for modules of a host that
    // was not running. They are deleted without shutdown() because init() was not called on them.
    if (m_started)
        stop();
    for (Module& module : m_modules)
        delete module.module; // never started
    m_modules.clear();
    // Bar items made in the engine go before it.
    m_toolbar.reset();
    m_statusBar.reset();
}

void Host::registerHostTypes()
{
    // Type registration is global to the process, so a second Host must not repeat it.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterUncreatableMetaObject(Constants::staticMetaObject, "cpp.CoreConstants", 1, 0, "CoreConstants",
                                     QStringLiteral("Error: only enums"));
    qmlRegisterUncreatableMetaObject(FlasherStatus::staticMetaObject, "cpp.CoreConstants", 1, 0,
                                     "FlasherStatus", QStringLiteral("Error: only enums"));
    // Registration by name lets these types travel through queued signals and be found by the
    // meta-object system.
    qRegisterMetaType<UserMessage>("UserMessage");
    qRegisterMetaType<ISeriesChartData*>("ISeriesChartData*");
    qRegisterMetaType<FlasherStatus::Status>("FlasherStatus::Status");
    qmlRegisterType<SeriesPlot>("Core.Private", 1, 0, "SeriesPlot");
    qmlRegisterUncreatableType<HostAction>("Core.Private", 1, 0, "HostAction",
                                           QStringLiteral("Use actions.add"));
    qmlRegisterUncreatableType<ReplayFilter>("Core.Private", 1, 0, "ReplayFilter",
                                             QStringLiteral("Use viewManager.addReplayFilter"));
}

// Creates the actions first, then connects them, then places them in menus by id. It needs the
// view manager, workspace, devices and simulation to exist already, which is why the constructor
// calls it late.
void Host::buildActionsAndMenus()
{
    HostActions& a = *m_actions;
    HostAction* connectAction = a.add(QStringLiteral("connect"), {{QStringLiteral("text"), tr("&Connect")}});
    HostAction* acquisition =
        a.add(QStringLiteral("acquisition"),
              {{QStringLiteral("text"), tr("Start &Acquisition")}, {QStringLiteral("enabled"), false}});
    HostAction* rescan = a.add(QStringLiteral("rescan"), {{QStringLiteral("text"), tr("&Rescan")}});
    a.add(QStringLiteral("flash"), {{QStringLiteral("text"), tr("&Flash Firmware...")}});
    a.add(QStringLiteral("setDefaultPath"),
          {{QStringLiteral("text"), tr("Set Default Recording &Folder...")}});
    a.add(QStringLiteral("startPlayback"), {{QStringLiteral("text"), tr("Start &Playback...")}});
    HostAction* pause =
        a.add(QStringLiteral("pausePlayback"),
              {{QStringLiteral("text"), tr("Pa&use Playback")}, {QStringLiteral("enabled"), false}});
    HostAction* stopPlayback =
        a.add(QStringLiteral("stopPlayback"),
              {{QStringLiteral("text"), tr("St&op Playback")}, {QStringLiteral("enabled"), false}});
    a.add(QStringLiteral("forum"),
          {{QStringLiteral("text"), tr("Support &Forum")}, {QStringLiteral("enabled"), false}});
    HostAction* quitAction =
        a.add(QStringLiteral("quit"), {{QStringLiteral("text"), tr("&Quit")},
                                       {QStringLiteral("shortcut"), QStringLiteral("Ctrl+Q")}});

    connect(connectAction, &HostAction::triggered, this,
            [this]
            {
                // One action serves both directions: while a device is connected, a trigger
                // disconnects it and ends here.
                if (m_viewManager->isConnectedToDevice())
                {
                    m_viewManager->disconnectDevice();
                    return;
                }
                const QString selected =
                    m_window ? m_window->property("selectedDevice").toString() : QString();
                // The window's selection counts only while that device is still listed; otherwise
                // the first name is taken. With devices A and B and a stale selection C, A is
                // connected. An empty list makes value(0) return an empty string, which leads to
                // the warning.
                const QStringList names = m_devices->names();
                const QString name = names.contains(selected) ? selected : names.value(0);
                if (name.isEmpty())
                    userMessage(Constants::UserMessageType::Warning, tr("No device to connect to"), {});
                else
                    m_viewManager->connectDeviceForUser(name);
            });
    connect(acquisition, &HostAction::triggered, this,
            [this]
            {
                if (m_viewManager->isAcquisitionActive())
                    m_viewManager->stopAcquisition();
                else
                    m_viewManager->startAcquisition();
            });
    connect(rescan, &HostAction::triggered, this, &Host::notifyDeviceChange);
    connect(pause, &HostAction::triggered, this,
            [this]
            {
                if (m_viewManager->isPlaybackPaused())
                    m_viewManager->resumePlayback();
                else
                    m_viewManager->pausePlayback();
            });
    connect(stopPlayback, &HostAction::triggered, m_viewManager.get(), &ViewManager::stopPlayback);
    connect(quitAction, &HostAction::triggered, this, &Host::quit);

    // Recomputes every state from the view manager and device list instead of tracking single
    // changes, so it can be attached to any signal and run in any order. The captured action
    // pointers belong to m_actions.
    auto updateStates = [this, connectAction, acquisition, pause, stopPlayback]
    {
        const bool connected = m_viewManager->isConnectedToDevice();
        const bool playing = m_viewManager->isPlaybackActive();
        connectAction->setText(connected ? tr("Dis&connect") : tr("&Connect"));
        // Connecting is barred during playback. Otherwise a connected device keeps the action
        // usable even when the list is empty, so that the user can still disconnect.
        connectAction->setPermitted(!playing && (connected || !m_devices->names().isEmpty()));
        acquisition->setPermitted(connected);
        acquisition->setText(m_viewManager->isAcquisitionActive() ? tr("Stop &Acquisition")
                                                                  : tr("Start &Acquisition"));
        pause->setPermitted(playing);
        pause->setText(m_viewManager->isPlaybackPaused() ? tr("Res&ume Playback") : tr("Pa&use Playback"));
        stopPlayback->setPermitted(playing);
        m_actions->get(QStringLiteral("startPlayback"))->setPermitted(m_viewManager->replayAvailable());
        m_actions->get(QStringLiteral("forum"))->setPermitted(!m_viewManager->currentForum().isEmpty());
    };
    // The braced list works because these signals share one type, a ViewManager member without
    // arguments. A signal with parameters needs its own connect, as does devicesChanged below,
    // which belongs to another class.
    for (auto signal : {&ViewManager::isConnectedToDeviceChanged, &ViewManager::isAcquisitionActiveChanged,
                        &ViewManager::isPlaybackActiveChanged, &ViewManager::isPlaybackPausedChanged,
                        &ViewManager::forumChanged, &ViewManager::replayFiltersChanged})
        connect(m_viewManager.get(), signal, this, updateStates);
    connect(m_devices.get(), &DeviceRegister::devicesChanged, this, updateStates);
    // Sets the initial state, as no signal has fired yet.
    updateStates();

    // The second argument is the id by which addAction() and rebuildViewsMenu() refer to a menu,
    // so changing one here means changing it there too. The views menu gets no entries at this
    // point; they come with viewTypesChanged.
    HostMenu& m = *m_menu;
    m.addMenu({}, QStringLiteral("file"), tr("&File"));
    m.addAction(QStringLiteral("file"), QStringLiteral("quit"));
    m.addMenu({}, QStringLiteral("device"), tr("&Device"));
    m.addAction(QStringLiteral("device"), QStringLiteral("connect"));
    m.addAction(QStringLiteral("device"), QStringLiteral("acquisition"));
    m.addAction(QStringLiteral("device"), QStringLiteral("rescan"));
    m.addMenu({}, QStringLiteral("settings"), tr("&Settings"));
    m.addMenu({}, QStringLiteral("simulation"), tr("Si&mulation"));
    m.addMenu({}, QStringLiteral("views"), tr("&Views"));
    m.addMenu({}, QStringLiteral("helpMenu"), tr("&Help"));
    m.addAction(QStringLiteral("helpMenu"), QStringLiteral("forum"));
    m_simulation->buildMenu(m_actions.get(), m_menu.get(), QStringLiteral("simulation"));
    connect(m_workspace.get(), &Workspace::viewTypesChanged, this, &Host::rebuildViewsMenu);
}

// Rebuilds the menu from nothing at each change of the view types. Old entries leave both the menu
// and the action list first, because the new ones reuse the same ids: type "Plot" becomes
// "openView-Plot" each time.
void Host::rebuildViewsMenu()
{
    const QString menu = QStringLiteral("views");
    for (const QString& id : m_menu->children(menu))
    {
        m_menu->remove(id);
        m_actions->remove(id);
    }
    for (const QString& type : m_workspace->viewTypes())
    {
        const QString id = QStringLiteral("openView-") + type;
        HostAction* action = m_actions->add(id, {{QStringLiteral("text"), m_workspace->viewName(type)}});
        // The type is captured by value, since the loop variable is gone when the user triggers
        // the action.
        connect(action, &HostAction::triggered, m_workspace.get(),
                [this, type] { m_workspace->requestOpen(type); });
        m_menu->addAction(menu, id);
    }
}

// The main window and the module views are created in this root context, so the names set here are
// an interface to their QML, and renaming one breaks it at run time, not at compile time. The
// engine does not take ownership of the objects.
void Host::exposeToQml()
{
    QQmlContext* context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("coreView"), m_coreView.get());
    context->setContextProperty(QStringLiteral("actions"), m_actions.get());
    context->setContextProperty(QStringLiteral("mainMenu"), m_menu.get());
    context->setContextProperty(QStringLiteral("mainToolbar"), m_toolbar.get());
    context->setContextProperty(QStringLiteral("statusBar"), m_statusBar.get());
    context->setContextProperty(QStringLiteral("sideToolbar"), m_sideToolbar.get());
    context->setContextProperty(QStringLiteral("workspace"), m_workspace.get());
    context->setContextProperty(QStringLiteral("viewManager"), m_viewManager.get());
    context->setContextProperty(QStringLiteral("gigaPrefixDecimal"), 1000000000.0);
    // For the host's own window only.
    context->setContextProperty(QStringLiteral("host"), this);
    context->setContextProperty(QStringLiteral("hostDevices"), m_deviceList.get());
    context->setContextProperty(QStringLiteral("hostFlashers"), m_flashers.get());
    context->setContextProperty(QStringLiteral("hostSimulation"), m_simulation.get());
}

// Loads in file name order and goes on after a failure; the result counts the modules created. It
// has to run before start(), which initialises just the modules collected by then.
int Host::loadPluginFolder()
{
    QDir folder(m_options.pluginFolder);
    int created = 0;
    const QStringList files = folder.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        qWarning() << "No modules found in" << folder.absolutePath();
    for (const QString& file : files)
        created += loadModule(folder.absoluteFilePath(file)) ? 1 : 0;
    return created;
}

bool Host::loadModule(const QString& path)
{
    auto library = std::make_unique<ModuleLibrary>(path);
    IModule* module = library->create();
    // The library is stored even after a failed create(), because the error text is read from it
    // below. After a success it must stay loaded as long as the module's code can run; stop()
    // deletes modules but leaves the libraries in place.
    m_libraries.push_back(std::move(library));
    if (!module)
    {
        qCritical().noquote() << m_libraries.back()->error();
        userMessage(Constants::UserMessageType::Error, tr("A module could not be loaded"),
                    m_libraries.back()->error());
        return false;
    }
    qInfo() << "Module created from" << path;
    addModule(module);
    return true;
}

// Takes ownership: the module is deleted in stop() or in the destructor. A null pointer is
// ignored. Name and view stay empty until start() fills them.
void Host::addModule(IModule* module)
{
    if (module)
        m_modules.push_back(Module{module, {}, {}});
}

// Returns whether the main window could be created. A failed window still leaves the host started
// with its modules initialised, so stop() has to be called in that case too.
bool Host::start()
{
    if (m_started)
        return true;
    m_started = true;
    // Every module must have added its nodes in userSettings() before the store reads the file
    // into the tree below. Types, resources and context properties are likewise in place before
    // any view is created.
    for (Module& module : m_modules)
    {
        module.module->init(m_registry);
        module.module->registerTypes();
        module.module->initResources();
        module.module->setContextProperties(m_engine.get());
        module.module->userSettings(*m_settingsRoot);
        // This name is also the QML import name that createModuleView() uses, and the key for
        // moduleView().
        module.name = module.module->moduleInfo().first;
        qInfo() << "Module started:" << module.name << module.module->moduleInfo().second;
    }

    const UserSettingsStore store(m_options.settingsPath);
    const UserSettingsStore::LoadResult loaded = store.load(*m_settingsRoot);
    if (!loaded.restoredFrom.isEmpty())
    {
        userMessage(Constants::UserMessageType::Warning,
                    tr("The user settings that could not be saved at the last exit were restored."),
                    tr("They were read from %1").arg(loaded.restoredFrom));
    }
    // Not empty when the file neither loaded nor could be copied aside. From then on the host must
    // not write to it: stop() skips its save and saveSettingsBeforeClosing() reports a failure
    // instead.
    m_settingsFileStays = loaded.notKeptReason;
    if (!loaded.error.isEmpty())
    {
        userMessage(Constants::UserMessageType::Warning,
                    tr("The user settings could not be loaded; defaults are used."),
                    !loaded.keptAside.isEmpty()
                        ? tr("%1\nThe file was kept as %2").arg(loaded.error, loaded.keptAside)
                        : tr("%1\nNo copy of the file could be kept (%2), so it is left as it is and the "
                             "settings are not saved over it.")
                              .arg(loaded.error, loaded.notKeptReason));
    }

    // Read after the load, so the stored choice decides and not the default.
    Logging* logging = m_configuration->userSettings()->logging();
    if (logging->autoClearLogs())
        logging->clearLogs(false);

    // The window comes before the module views, which are placed in its "moduleArea" item.
    const bool windowMade = createWindow();
    for (Module& module : m_modules)
        createModuleView(module);
    // Queued, so modules receive it from the event loop after their set-up.
    QMetaObject::invokeMethod(this, &Host::notifyDeviceChange, Qt::QueuedConnection);
    return windowMade;
}

bool Host::createWindow()
{
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Core/private/MainWindow.qml")));
    QObject* window = component.create(m_engine->rootContext());
    if (!window)
    {
        qCritical().noquote() << "Cannot create the main window:" << component.errorString();
        return false;
    }
    // Kept even if the root object is not a QQuickWindow; window() and windowItem() then return
    // null, and stop() still deletes it.
    m_window = window;
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
    {
        quickWindow->setTitle(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion()));
        if (m_options.showWindow)
            quickWindow->show();
    }
    return true;
}

// Creates a module's view from a small QML text that instantiates the module's main type. A
// failure is reported to the user and leaves module.view null, which the other methods allow for;
// the module itself keeps running.
void Host::createModuleView(Module& module)
{
    QQuickItem* area = windowItem(QStringLiteral("moduleArea"));
    // Both placeholders of a line take the same name: "Demo" gives "import Demo 1.0" and
    // "DemoModule { ... }". A module therefore has to register a type called its name plus
    // "Module", in version 1.0.
    const QString source =
        QStringLiteral("import QtQuick 2.12\nimport %1 1.0\n%1Module { anchors.fill: parent }\n")
            .arg(module.name);
    QQmlComponent component(m_engine.get());
    // The URL serves as base for relative paths and as the source shown in error messages; no
    // resource has to exist there.
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/host/%1Module.qml").arg(module.name)));
    // Creation is split in two so that the parent item is set in between. The binding
    // anchors.fill: parent and the completed handlers then find the area; a single create() would
    // run them without a parent.
    QObject* view = component.beginCreate(m_engine->rootContext());
    if (!view)
    {
        qWarning().noquote() << "Module" << module.name << "has no view:" << component.errorString();
        userMessage(Constants::UserMessageType::Warning,
                    tr("The view of module %1 could not be created").arg(module.name),
                    component.errorString());
        return;
    }
    // This sets the visual parent, not the QObject owner, so stop() deletes the view explicitly.
    if (auto* item = qobject_cast<QQuickItem*>(view); item && area)
        item->setParentItem(area);
    component.completeCreate();
    module.view = view;
    qInfo() << "Module view created:" << module.name;
}

// Undoes start(): views first, then settings, devices, modules and finally the window. A second
// call returns at once, so the explicit stop() in StartFramework and the one in the destructor do
// not collide.
void Host::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // The views that modules put into the window go before the modules' QML.
    m_workspace->clear();
    m_sideToolbar->removeAllPanels();
    // Called by name because layoutViews is defined on the window's QML side. It runs after
    // clear() and before the module views are deleted, so the layout is refreshed while they still
    // exist.
    if (QQuickItem* workspaceView = windowItem(QStringLiteral("workspaceView")))
        QMetaObject::invokeMethod(workspaceView, "layoutViews");
    // A view that was never created or is already gone reads as null here, and deleting null does
    // nothing.
    for (Module& module : m_modules)
        delete module.view.data();
    // Unless the close of the window saved them (or told the user it could not).
    if (!m_settingsSaved && !m_unsavedSettingsShown && m_settingsFileStays.isEmpty())
        UserSettingsStore(m_options.settingsPath).save(*m_settingsRoot);
    // The modules' devices go before their modules do.
    m_devices->clear();
    for (Module& module : m_modules)
    {
        qInfo() << "Module shutdown:" << module.name;
        module.module->shutdown();
        delete module.module;
    }
    // Emptied so that the destructor does not delete the modules a second time.
    m_modules.clear();
    delete m_window.data();
}

// Asks each module view in turn, and the first refusal keeps the window open. The settings are
// saved after the last view has agreed, so a refused close writes nothing.
bool Host::canClose()
{
    for (const Module& module : m_modules)
    {
        if (!module.view)
            continue;
        const QMetaObject* meta = module.view->metaObject();
        // A view without a parameterless onClosing function has no say and is passed over.
        if (meta->indexOfMethod("onClosing()") < 0)
            continue;
        // QML functions return a QVariant, so the result has to be received as one. A function
        // that returns nothing yields an invalid value, which converts to false and counts as a
        // refusal.
        QVariant result;
        QMetaObject::invokeMethod(module.view, "onClosing", Q_RETURN_ARG(QVariant, result));
        if (!result.toBool())
            return false;
    }
    return saveSettingsBeforeClosing();
}

// Returns whether the window may close. The first failed save shows a message and returns false,
// so the user can react. The next close tries to save again and returns true whatever the outcome,
// so that a lasting failure cannot hold the program open.
bool Host::saveSettingsBeforeClosing()
{
    // When the file has to stay untouched, no save is tried; a failure result is made up with the
    // reason from the start and without a kept copy, so both cases share the code below.
    const UserSettingsStore::SaveResult saved =
        m_settingsFileStays.isEmpty()
            ? UserSettingsStore(m_options.settingsPath).save(*m_settingsRoot)
            : UserSettingsStore::SaveResult{
                  FileReplacement::describeFailure(
                      m_options.settingsPath,
                      tr("it did not load at the start and no copy of it could be kept (%1)")
                          .arg(m_settingsFileStays)),
                  {}};
    // Also read by stop(), which does not save again after a success here, nor once the user has
    // been told of a failure.
    m_settingsSaved = saved.error.isEmpty();
    if (m_settingsSaved || m_unsavedSettingsShown)
        return true;
    m_unsavedSettingsShown = true;
    const QString fate = saved.keptAs.isEmpty()
                             ? tr("They could not be kept beside it either; closing the window again loses "
                                  "the changes since the start.")
                             : tr("They were kept as %1; the next start restores them.").arg(saved.keptAs);
    userMessage(Constants::UserMessageType::Error, tr("Cannot save the user settings"),
                QStringLiteral("%1\n%2").arg(saved.error, fate));
    return false;
}

void Host::quit()
{
    if (auto* window = qobject_cast<QQuickWindow*>(m_window.data()))
        window->close(); // the window asks canClose()
}

// Searches breadth first, so of several items with the same name the one nearest the window's root
// wins. It follows childItems(), the visual tree, and thus also finds items whose QObject parent
// lies elsewhere. Returns null without a window, so callers have to check.
QQuickItem* Host::windowItem(const QString& objectName) const
{
    QQuickWindow* quickWindow = window();
    if (!quickWindow)
        return nullptr;
    QList<QQuickItem*> pending{quickWindow->contentItem()};
    while (!pending.isEmpty())
    {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// Null before createWindow() has succeeded and after stop() has deleted the window.
QQuickWindow* Host::window() const
{
    return qobject_cast<QQuickWindow*>(m_window.data());
}

// Null means either an unknown name or a module without a view. Names are filled in by start(), so
// nothing is found by name earlier.
QObject* Host::moduleView(const QString& name) const
{
    for (const Module& module : m_modules)
    {
        if (module.name == name)
            return module.view;
    }
    return nullptr;
}

const QString& Host::settingsPath() const
{
    return m_options.settingsPath;
}

// The common path for the rescan action, a change of the simulated boards and the first
// notification queued by start().
void Host::notifyDeviceChange()
{
    qInfo() << "Device change";
    m_notifier->notify();
}

// loadModule() and the settings load call this before the window exists, so the message is queued
// in the core view and not shown directly.
void Host::userMessage(Constants::UserMessageType type, const QString& message, const QString& details)
{
    m_coreView->enqueueUserMessage(type, message, details);
}
