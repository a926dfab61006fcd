#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVector>

class QQmlEngine;

// Items placed by id into numbered areas of a bar (areas 1 left, 2 centre,
// 3 right); the window gives each area a container (a Row) with attachArea.
// Published to QML as "mainToolbar" and "statusBar".
class ItemAreas : public QObject
{
    Q_OBJECT

public:
    explicit ItemAreas(QObject* parent = nullptr);
    ~ItemAreas() override;

    // Needed to create the tool buttons of addAction.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    Q_INVOKABLE bool addItem(int area, QQuickItem* item, int position = -1);
    Q_INVOKABLE bool addAction(int area, const QString& actionId, int position = -1);
    Q_INVOKABLE bool remove(const QString& id);
    Q_INVOKABLE bool setVisible(const QString& id, bool visible);
    Q_INVOKABLE bool setEnabled(const QString& id, bool enabled);
    Q_INVOKABLE bool contains(const QString& id) const;
    Q_INVOKABLE QQuickItem* item(const QString& id) const;
    Q_INVOKABLE QStringList ids(int area) const;

    Q_INVOKABLE void attachArea(int area, QQuickItem* container);

private:
    struct Placed
    {
        QString id;
        QPointer<QQuickItem> item;
        bool owned = false; // created by addAction
    };

    bool place(int area, const QString& id, QQuickItem* item, bool owned, int position);
    void relayout(int area);
    void centreVertically(QQuickItem* item, QQuickItem* container);
    void forget(QQuickItem* item);

    QQmlEngine* m_engine = nullptr;
    QMap<int, QVector<Placed>> m_areas;
    QMap<int, QPointer<QQuickItem>> m_containers;
};
