#include "fake_notification_server.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

FakeNotificationServer::FakeNotificationServer(QString logFile, QString pressKey)
    : logFile_(std::move(logFile)), pressKey_(std::move(pressKey))
{
}

uint FakeNotificationServer::Notify(const QString& appName, uint, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap&, int)
{
    const uint id = next_++;
    QJsonObject line{{"appName", appName},
                     {"summary", summary},
                     {"body", body},
                     {"actions", QJsonArray::fromStringList(actions)}};
    QFile f(logFile_);
    if (f.open(QIODevice::Append))
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
    if (!pressKey_.isEmpty() && actions.contains(pressKey_))
    {
        // Pressed a moment later, as a user would, after the sender got its answer.
        QTimer::singleShot(300, this,
                           [this, id]
                           {
                               emit ActionInvoked(id, pressKey_);
                               emit NotificationClosed(id, 2);
                           });
    }
    return id;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {"actions", "body"};
}

void FakeNotificationServer::CloseNotification(uint id)
{
    emit NotificationClosed(id, 3);
}

// fake-notification-server <log file> <ready file> [action key to press]
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    FakeNotificationServer server(args[1], args.size() > 3 ? args[3] : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals) ||
        !bus.registerService("org.freedesktop.Notifications"))
        return 3;
    QFile ready(args[2]);
    ready.open(QIODevice::WriteOnly);
    ready.close();
    return app.exec();
}
