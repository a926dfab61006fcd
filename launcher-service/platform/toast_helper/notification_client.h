#pragma once
// Shows one freedesktop notification and acts on a press of one of its buttons.
#include <QObject>
#include <QStringList>
#include <QTimer>

class NotificationClient : public QObject
{
    Q_OBJECT
public:
    struct Button
    {
        QString label;
        QString argument;
    };

    NotificationClient(QString appId, QString title, QString message, QList<Button> buttons, int waitSeconds);

    // Sends the notification; false with the error text when the bus refused it.
    bool show(QString& error);
    bool hasButtons() const { return !buttons_.isEmpty(); }

signals:
    void finished();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QString appId_, title_, message_;
    QList<Button> buttons_;
    uint id_ = 0;
    QTimer giveUp_;
};
