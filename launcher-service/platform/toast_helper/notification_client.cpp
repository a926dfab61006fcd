/*
 * Sends one desktop notification over the session bus and, if it has buttons, follows it until a
 * press, its closing or a time limit. show() subscribes, sends and keeps the id the server
 * returns; the slots compare later signals with that id. Each of the three endings emits
 * finished(), which needs a running event loop to come about.
 */
#include "notification_client.h"

#include "launcher_platform/UrlOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace
{
const char* kService = "org.freedesktop.Notifications";
const char* kPath = "/org/freedesktop/Notifications";
const char* kInterface = "org.freedesktop.Notifications";
} // namespace

NotificationClient::NotificationClient(QString appId, QString title, QString message, QList<Button> buttons,
                                       int waitSeconds)
    : appId_(std::move(appId)), title_(std::move(title)), message_(std::move(message)),
      buttons_(std::move(buttons))
{
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(waitSeconds * 1000);
    connect(&giveUp_, &QTimer::timeout, this, &NotificationClient::finished);
}

bool NotificationClient::show(QString& error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
    {
        error = bus.lastError().message().isEmpty() ? QStringLiteral("no session bus")
                                                    : bus.lastError().message();
        return false;
    }
    if (!buttons_.isEmpty())
    {
        // Listen before sending, so that no press can come before the connection.
        bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                    SLOT(onNotificationClosed(uint, uint)));
    }
    // The list alternates key and label, with the button's index as the key. Labels "Open" and
    // "Later" give "0", "Open", "1", "Later", so the key "1" leads back to buttons_[1].
    QStringList actions;
    for (int i = 0; i < buttons_.size(); ++i)
        actions << QString::number(i) << buttons_[i].label;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The id 0 asks for a new notification instead of replacing one, and -1 leaves the display
    // time to the server.
    call << appId_ << uint(0) << QString() << title_ << message_ << actions << QVariantMap() << int(-1);
    // Blocks for at most 10 seconds, so a server that does not answer becomes an error reply.
    QDBusReply<uint> reply = bus.call(call, QDBus::Block, 10000);
    if (!reply.isValid())
    {
        error = reply.error().message().isEmpty() ? reply.error().name() : reply.error().message();
        return false;
    }
    id_ = reply.value();
    // The limit runs only with buttons, since without them there is no press to wait for.
    if (!buttons_.isEmpty())
        giveUp_.start();
    return true;
}

void NotificationClient::onActionInvoked(uint id, const QString& actionKey)
{
    // The server announces presses on the notifications of other programs too, so only this one's
    // id counts.
    if (id != id_)
        return;
    bool ok = false;
    const int index = actionKey.toInt(&ok);
    // A key that is not a number, such as "default", or lies out of range opens nothing, and
    // neither does an empty argument. The wait ends all the same.
    if (ok && index >= 0 && index < buttons_.size() && !buttons_[index].argument.isEmpty())
    {
        std::string error;
        launcher::platform::openWithXdg(buttons_[index].argument.toStdString(), &error);
    }
    emit finished();
}

// Closing may follow a press, so finished() can be emitted more than once and its receivers must
// bear that.
void NotificationClient::onNotificationClosed(uint id, uint)
{
    if (id == id_)
        emit finished();
}
