/*
 * Keeps one HostAction per id, so that users of the same id share its text, state and signals.
 */
#pragma once

#include <QMap>
#include <QObject>
#include <QVariantMap>

class HostAction;

// The host's action list, published to QML as "actions".
class HostActions : public QObject
{
    Q_OBJECT

public:
    explicit HostActions(QObject* parent = nullptr);

    Q_INVOKABLE HostAction* add(const QString& id, const QVariantMap& properties = {});
    Q_INVOKABLE bool remove(const QString& id);
    Q_INVOKABLE HostAction* get(const QString& id) const;
    Q_INVOKABLE bool contains(const QString& id) const;
    Q_INVOKABLE bool trigger(const QString& id);
    // Sorted by id, not in the order of adding.
    QStringList ids() const;

signals:
    void added(const QString& id);
    void removed(const QString& id);

private:
    void uncheckOthers(HostAction* checked, const QString& group);

    // The actions are children of this object; remove deletes them earlier, through the event
    // loop.
    QMap<QString, HostAction*> m_actions;
};
