#pragma once

#include "Host.h"

#include <Core/UserMessage.h>

#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQuickItem;

// Runs the host headless inside a test program (offscreen platform): the
// whole module life cycle, boards plugged and unplugged by uuid, devices
// driven by name, user messages, log lines and QML warnings read back, and
// images of QML items grabbed.
//
// Log and settings files go to a temporary application folder unless the
// options name others.
class HostHarness
{
public:
    explicit HostHarness(HostOptions options = {});
    ~HostHarness();

    Host& host() { return *m_host; }
    QString applicationFolder() const { return m_options.applicationFolder; }
    QString settingsPath() const { return m_options.settingsPath; }

    bool loadModule(const QString& path) { return m_host->loadModule(path); }
    void addModule(IModule* module) { m_host->addModule(module); }
    bool start();
    void stop();

    // Simulated boards of the radar kit; the host notifies the modules.
    QString plugBoard(int shieldType);
    bool unplugBoard(const QString& uuid);

    QStringList devices() const;
    bool connectDevice(const QString& name);
    void disconnectDevice(const QString& name);
    bool startAcquisition(const QString& name);
    bool stopAcquisition(const QString& name);
    bool isConnected(const QString& name) const;
    bool isAcquisitionActive(const QString& name) const;
    bool triggerAction(const QString& id);

    // Every message that reached the queue so far, oldest first; reading
    // takes them out of the queue, as the window's close button does.
    QList<UserMessage> userMessages();
    QStringList userMessageTexts();
    // Log lines since the harness was made.
    QStringList logLines() const;
    bool logContains(const QString& text) const;
    QStringList qmlWarnings() const { return m_qmlWarnings; }

    // QML made in the host's engine (with its context objects), placed over
    // the window; null on errors, which count as QML warnings.
    QObject* createQml(const QByteArray& source, const QVariantMap& properties = {});
    QObject* createQml(const QUrl& url, const QVariantMap& properties = {});

    QQuickItem* findItem(const QString& objectName) const;
    // Also objects that are no items (menus, dialogs).
    QObject* findObject(const QString& objectName) const;
    // The window's pixels under the item (empty when not found).
    QImage grab(const QString& objectName);
    QImage grab(QQuickItem* item);

    void processEvents(int milliseconds = 0);
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

private:
    QObject* finishCreate(class QQmlComponent& component, const QVariantMap& properties);

    std::unique_ptr<QTemporaryDir> m_folder;
    HostOptions m_options;
    std::unique_ptr<Host> m_host;
    QList<UserMessage> m_messages;
    QStringList m_qmlWarnings;
    QList<QObject*> m_created;
};
