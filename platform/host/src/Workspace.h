#pragma once

#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// The workspace: view types registered by modules, open views in stacks
// (tab groups) side by side, and named arrangements. Published to QML as
// "workspace"; the window creates the views of `stacks`.
class Workspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList stacks READ stacks NOTIFY stacksChanged)
    Q_PROPERTY(QStringList viewTypeIds READ viewTypes NOTIFY viewTypesChanged)

public:
    explicit Workspace(QObject* parent = nullptr);

    Q_INVOKABLE bool addViewType(const QString& id, const QString& name, QQmlComponent* view,
                                 const QVariantMap& properties = {}, bool interceptOpen = false);
    Q_INVOKABLE bool removeViewType(const QString& id);
    Q_INVOKABLE bool hasViewType(const QString& id) const;
    Q_INVOKABLE QStringList viewTypes() const;
    Q_INVOKABLE QString viewName(const QString& id) const;
    Q_INVOKABLE QQmlComponent* viewComponent(const QString& id) const;
    Q_INVOKABLE QVariantMap viewProperties(const QString& id) const;

    Q_INVOKABLE bool open(const QString& id);
    Q_INVOKABLE bool split(const QString& id, const QString& besideId);
    Q_INVOKABLE bool stack(const QString& id, const QString& ontoId);
    Q_INVOKABLE bool close(const QString& id);
    Q_INVOKABLE void closeAll();
    Q_INVOKABLE bool isOpen(const QString& id) const;
    Q_INVOKABLE QQuickItem* view(const QString& id) const;
    // A number that names one opening of a view: it changes when the view is
    // closed and opened again (also within one turn of the event loop), and
    // stays while the view moves between stacks. 0 when the view is not open.
    Q_INVOKABLE int viewInstance(const QString& id) const;

    Q_INVOKABLE bool addArrangement(const QString& name, const QJSValue& steps);
    Q_INVOKABLE bool removeArrangement(const QString& name);
    Q_INVOKABLE bool runArrangement(const QString& name);
    Q_INVOKABLE void clear();

    Q_INVOKABLE void requestOpen(const QString& id);
    Q_INVOKABLE void requestClose(const QString& id);

    // For the window.
    Q_INVOKABLE void registerView(const QString& id, QQuickItem* item);
    Q_INVOKABLE void setCurrent(int stackIndex, int viewIndex);
    // {views: [ids], current: index} per stack, left to right.
    QVariantList stacks() const;

signals:
    void stacksChanged();
    void viewTypesChanged();
    void openRequested(const QString& id);
    void viewClosed(const QString& id, bool byUser);

private:
    struct ViewType
    {
        QString name;
        QPointer<QQmlComponent> component;
        QVariantMap properties;
        bool interceptOpen = false;
    };
    struct Stack
    {
        QStringList views;
        int current = 0;
    };
    int stackOf(const QString& id) const;
    bool closeView(const QString& id, bool byUser, bool moving = false);
    void noteOpened(const QString& id);

    QMap<QString, ViewType> m_types;
    QStringList m_typeOrder;
    QVector<Stack> m_stacks;
    int m_currentStack = 0;
    QMap<QString, QPointer<QQuickItem>> m_views;
    QMap<QString, int> m_instances;
    int m_lastInstance = 0;
    QMap<QString, QJSValue> m_arrangements;
};
