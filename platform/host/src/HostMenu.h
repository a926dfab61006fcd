#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>

class HostActions;

// The main menu as a tree of entries (menus, action entries, separators),
// published to QML as "mainMenu". The window renders it after `changed`.
class HostMenu : public QObject
{
    Q_OBJECT

public:
    explicit HostMenu(HostActions* actions, QObject* parent = nullptr);

    Q_INVOKABLE bool addMenu(const QString& parentId, const QString& id, const QString& title,
                             int position = -1);
    Q_INVOKABLE bool addAction(const QString& parentId, const QString& actionId, int position = -1);
    Q_INVOKABLE bool addSeparator(const QString& parentId, const QString& id, int position = -1);
    Q_INVOKABLE bool remove(const QString& id);
    Q_INVOKABLE bool setVisible(const QString& id, bool visible);
    Q_INVOKABLE bool isVisible(const QString& id) const;
    Q_INVOKABLE bool contains(const QString& id) const;
    Q_INVOKABLE QStringList children(const QString& id) const;
    Q_INVOKABLE QString title(const QString& id) const;
    Q_INVOKABLE QString kind(const QString& id) const;

    // For the window: every entry below `parentId` as {id, kind, title,
    // visible, action}.
    Q_INVOKABLE QVariantList entries(const QString& parentId) const;

signals:
    void changed();

private:
    struct Entry
    {
        QString kind; // "menu", "action" or "separator"
        QString title;
        QString parent;
        QStringList children;
        bool visible = true;
    };

    bool insert(const QString& parentId, const QString& id, const Entry& entry, int position);
    void removeTree(const QString& id);

    HostActions* m_actions;
    QHash<QString, Entry> m_entries;
    QStringList m_topLevel;
};
