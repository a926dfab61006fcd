/*
 * Runs a complete Host inside a test and lets the test drive it through boards, devices, actions
 * and QML objects. Calls that change the host process pending events before they return, so the
 * test sees their queued effects. QML warnings, user messages and log lines are gathered for later
 * checks. Objects made by createQml() belong to the harness and are deleted before the host stops.
 * Waiting runs the event loop in short passes on the calling thread.
 */
#include "HostHarness.h"

#include "DeviceRegister.h"
#include "HostActions.h"
#include "LogSink.h"
#include "Simulation.h"
#include "ViewManager.h"

#include <Core/CoreMetaTypes.h>
#include <Core/CoreView.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QThread>

HostHarness::HostHarness(HostOptions options) : m_options(std::move(options))
{
    // Without a given folder the host works in a temporary one that goes away with m_folder. This
    // must come first, as the settings, plugin and log paths below are derived from it.
    if (m_options.applicationFolder.isEmpty())
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_options.applicationFolder = m_folder->path();
    }
    if (m_options.settingsPath.isEmpty())
        m_options.settingsPath = m_options.applicationFolder + QStringLiteral("/user_settings.json");
    if (m_options.pluginFolder.isEmpty())
        m_options.pluginFolder = m_options.applicationFolder + QStringLiteral("/plugins");
    LogSink::instance().open(m_options.applicationFolder + QStringLiteral("/logs"),
                             QStringLiteral("HostHarness"));
    // The log sink is one instance for the process, so lines of an earlier harness are dropped. It
    // happens before the host is built, which keeps the lines logged by its construction.
    LogSink::instance().clearLines();
    registerCoreMetaTypes();
    m_host = std::make_unique<Host>(m_options);
    // The handler uses m_qmlWarnings, which is still alive when the destructor body resets the
    // host.
    QObject::connect(m_host->engine(), &QQmlEngine::warnings,
                     [this](const QList<QQmlError>& warnings)
                     {
                         for (const QQmlError& warning : warnings)
                             m_qmlWarnings.append(warning.toString());
                     });
}

HostHarness::~HostHarness()
{
    // Done here as well because stop() returns early for a host that is not started. Clearing the
    // list keeps stop() from deleting the objects a second time.
    for (QObject* object : qAsConst(m_created))
        delete object;
    m_created.clear();
    stop();
    m_host.reset();
    // Runs the deletions that the teardown may have deferred.
    processEvents();
}

bool HostHarness::start()
{
    const bool started = m_host->start();
    processEvents();
    return started;
}

void HostHarness::stop()
{
    if (!m_host->isStarted())
        return;
    // The created objects live in the host's QML engine and may use its context, so they go before
    // the host stops.
    for (QObject* object : qAsConst(m_created))
        delete object;
    m_created.clear();
    m_host->stop();
    processEvents();
}

QString HostHarness::plugBoard(int shieldType)
{
    const QString uuid = m_host->simulation()->plug(shieldType);
    processEvents();
    return uuid;
}

bool HostHarness::unplugBoard(const QString& uuid)
{
    const bool unplugged = m_host->simulation()->unplug(uuid);
    processEvents();
    return unplugged;
}

QStringList HostHarness::devices() const
{
    return m_host->devices()->names();
}

bool HostHarness::connectDevice(const QString& name)
{
    // Takes the path without ExplainedConnect, so a refusal is seen in the return value and not as
    // that call's message.
    const bool connected = m_host->viewManager()->connectDevice(name);
    processEvents();
    return connected;
}

void HostHarness::disconnectDevice(const QString& name)
{
    // A name other than the connected device's leaves the connection alone.
    if (m_host->devices()->connectedName() == name)
        m_host->viewManager()->disconnectDevice();
    processEvents();
}

bool HostHarness::startAcquisition(const QString& name)
{
    if (m_host->devices()->connectedName() != name)
        return false;
    const bool started = m_host->viewManager()->startAcquisition();
    processEvents();
    return started;
}

bool HostHarness::stopAcquisition(const QString& name)
{
    if (m_host->devices()->connectedName() != name)
        return false;
    const bool stopped = m_host->viewManager()->stopAcquisition();
    processEvents();
    return stopped;
}

bool HostHarness::isConnected(const QString& name) const
{
    // With nothing connected the register's name is empty, so without the first test an empty name
    // would count as connected.
    return !name.isEmpty() && m_host->devices()->connectedName() == name;
}

bool HostHarness::isAcquisitionActive(const QString& name) const
{
    IDevice* device = m_host->devices()->device(name);
    return device && device->isAcquisitionActive();
}

bool HostHarness::triggerAction(const QString& id)
{
    const bool triggered = m_host->actions()->trigger(id);
    processEvents();
    return triggered;
}

// Moves the queued messages into m_messages and returns all gathered there. After two messages and
// a call, one more message makes the next call return three.
QList<UserMessage> HostHarness::userMessages()
{
    CoreView* view = m_host->coreView();
    for (;;)
    {
        const UserMessage head = view->userMessage();
        // A head with neither text nor details stands for an empty queue and ends the loop.
        if (head.message().isEmpty() && head.details().isEmpty())
            break;
        m_messages.append(head);
        view->dequeueUserMessage();
    }
    return m_messages;
}

QStringList HostHarness::userMessageTexts()
{
    QStringList texts;
    for (const UserMessage& message : userMessages())
        texts.append(message.message());
    return texts;
}

QStringList HostHarness::logLines() const
{
    return LogSink::instance().lines();
}

bool HostHarness::logContains(const QString& text) const
{
    for (const QString& line : logLines())
    {
        if (line.contains(text))
            return true;
    }
    return false;
}

QObject* HostHarness::createQml(const QByteArray& source, const QVariantMap& properties)
{
    QQmlComponent component(m_host->engine());
    // The URL gives the source a base for relative imports and a name in error messages.
    component.setData(source, QUrl(QStringLiteral("qrc:/harness/Test.qml")));
    return finishCreate(component, properties);
}

QObject* HostHarness::createQml(const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(m_host->engine(), url);
    return finishCreate(component, properties);
}

QObject* HostHarness::finishCreate(QQmlComponent& component, const QVariantMap& properties)
{
    if (component.isError())
    {
        for (const QQmlError& error : component.errors())
            m_qmlWarnings.append(error.toString());
        return nullptr;
    }
    // Creation is split in two so that the properties and the parent item are in place when
    // Component.onCompleted runs.
    QObject* object = component.beginCreate(m_host->engine()->rootContext());
    if (!object)
    {
        for (const QQmlError& error : component.errors())
            m_qmlWarnings.append(error.toString());
        return nullptr;
    }
    // A name the object does not declare raises no error: setProperty() then adds a dynamic
    // property that no QML binding sees.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        object->setProperty(it.key().toUtf8().constData(), it.value());
    auto* item = qobject_cast<QQuickItem*>(object);
    QQuickWindow* window = m_host->window();
    // An item is drawn only under a parent item in a window. This sets the visual parent, not the
    // owner; deletion goes through m_created.
    if (item && window)
        item->setParentItem(window->contentItem());
    component.completeCreate();
    m_created.append(object);
    processEvents();
    return object;
}

QQuickItem* HostHarness::findItem(const QString& objectName) const
{
    QQuickWindow* window = m_host->window();
    if (!window)
        return nullptr;
    if (window->objectName() == objectName)
        return window->contentItem();
    // Repeater and Loader items are found through the item tree, which also
    // holds the overlay of popups.
    QQuickItem* root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    // Searched level by level, so of several items with the same name the one nearest the root is
    // found.
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty())
    {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    // Reaches items that are children of the window as objects but have no place in the item tree.
    return window->findChild<QQuickItem*>(objectName);
}

QObject* HostHarness::findObject(const QString& objectName) const
{
    // Items win over other objects, and the window's own name gives its content item, not the
    // window. The search below is for objects that are not items.
    if (QQuickItem* item = findItem(objectName))
        return item;
    QQuickWindow* window = m_host->window();
    return window ? window->findChild<QObject*>(objectName) : nullptr;
}

QImage HostHarness::grab(const QString& objectName)
{
    // An unknown name gives a null item, for which the overload returns an empty image.
    return grab(findItem(objectName));
}

QImage HostHarness::grab(QQuickItem* item)
{
    if (!item || !m_host->window())
        return {};
    processEvents();
    // The grab is asynchronous: the picture is there only after the scene has been rendered, which
    // needs the event loop to run.
    const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return {};
    QImage image;
    // The result may come after the wait gave up: the connection to this
    // function's image ends with the wait.
    const QMetaObject::Connection ready = QObject::connect(result.data(), &QQuickItemGrabResult::ready,
                                                           [&image, result] { image = result->image(); });
    waitFor([&image] { return !image.isNull(); }, 30000);
    // The handler holds a reference to the result it is connected to, so disconnecting also lets
    // that result be freed.
    QObject::disconnect(ready);
    if (image.isNull())
        return image;
    // Transparent parts show the window's colour, as on the screen.
    QImage composed(image.size(), QImage::Format_ARGB32);
    composed.fill(m_host->window()->color());
    QPainter painter(&composed);
    painter.drawImage(0, 0, image);
    return composed;
}

void HostHarness::processEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do
    {
        // processEvents() alone does not run deleteLater() deletions when no event loop is active,
        // so they are sent explicitly. The loop body runs at least once, also for 0 milliseconds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

bool HostHarness::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0, and one met in the last pass still counts.
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the wait from using a whole processor core and gives other threads
        // time to work.
        QThread::msleep(1);
    }
    return true;
}
