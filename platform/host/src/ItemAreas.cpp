/*
 * Keeps an ordered list of items for each area and mirrors it into the area's container once there
 * is one. addItem and addAction both end in place, which checks the id, records the item and lays
 * the area out again. Items may be placed before attachArea is called; they wait in the list until
 * then. Buttons made by addAction are owned here, while items passed to addItem stay the caller's.
 * addAction needs setEngine to be called first.
 */
#include "ItemAreas.h"

#include "Positions.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

ItemAreas::ItemAreas(QObject* parent) : QObject(parent) {}

ItemAreas::~ItemAreas()
{
    for (auto& area : m_areas)
    {
        for (Placed& placed : area)
        {
            if (placed.owned)
                delete placed.item.data();
        }
    }
}

bool ItemAreas::addItem(int area, QQuickItem* item, int position)
{
    if (!item)
    {
        qWarning() << "No item to add to area" << area;
        return false;
    }
    // The object name serves as the id, so it must be set before this call.
    return place(area, item->objectName(), item, false, position);
}

bool ItemAreas::addAction(int area, const QString& actionId, int position)
{
    if (!m_engine)
    {
        qWarning() << "Cannot create a button for" << actionId << "without an engine";
        return false;
    }
    // Checked before the button is built, to spare creating one that place would refuse.
    if (contains(actionId))
    {
        qWarning() << "Toolbar entry" << actionId << "exists already";
        return false;
    }
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Core/ActionButton.qml")));
    // The id is passed as an initial property, so it is set before the button's creation
    // completes.
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("actionId"), actionId}, {QStringLiteral("objectName"), actionId}},
        m_engine->rootContext());
    auto* button = qobject_cast<QQuickItem*>(object);
    if (!button)
    {
        qWarning() << "Cannot create a button for" << actionId << component.errorString();
        // Reached with null when creation failed, or with an object that is not a visual item;
        // delete accepts both.
        delete object;
        return false;
    }
    return place(area, actionId, button, true, position);
}

// Ids are unique across all areas. An owned item is this method's responsibility from the start,
// so a refusal deletes it.
bool ItemAreas::place(int area, const QString& id, QQuickItem* item, bool owned, int position)
{
    if (id.isEmpty() || contains(id))
    {
        qWarning() << "Bar item" << id << "exists already or has no object name";
        if (owned)
            delete item;
        return false;
    }
    QVector<Placed>& items = m_areas[area];
    items.insert(insertionIndex(position, items.size()), Placed{id, item, owned});
    // An item can be destroyed by its owner at any time; this drops its entry, so the id becomes
    // free again.
    connect(item, &QObject::destroyed, this, [this, item] { forget(item); });
    relayout(area);
    return true;
}

bool ItemAreas::remove(const QString& id)
{
    for (auto area = m_areas.begin(); area != m_areas.end(); ++area)
    {
        for (int i = 0; i < area->size(); ++i)
        {
            if ((*area)[i].id != id)
                continue;
            Placed placed = area->takeAt(i);
            if (placed.item)
            {
                // Without this, the later destruction of the item would still call forget, and its
                // height changes would still centre it.
                placed.item->disconnect(this);
                // Takes the item off the bar at once, since deleteLater acts only when control
                // returns to the event loop. The remaining items keep their order, so no new
                // layout is needed.
                placed.item->setParentItem(nullptr);
                if (placed.owned)
                    placed.item->deleteLater();
            }
            return true;
        }
    }
    return false;
}

bool ItemAreas::setVisible(const QString& id, bool visible)
{
    QQuickItem* found = item(id);
    if (found)
        found->setVisible(visible);
    return found;
}

bool ItemAreas::setEnabled(const QString& id, bool enabled)
{
    QQuickItem* found = item(id);
    if (!found)
        return false;
    // An item with a rule of its own binds its state to that rule and to
    // barEnabled: the caller can hold it disabled, never enable it against its rule.
    if (found->metaObject()->indexOfProperty("barEnabled") >= 0)
        found->setProperty("barEnabled", enabled);
    else
        found->setEnabled(enabled);
    return true;
}

bool ItemAreas::contains(const QString& id) const
{
    return item(id) != nullptr;
}

QQuickItem* ItemAreas::item(const QString& id) const
{
    for (const auto& area : m_areas)
    {
        for (const Placed& placed : area)
        {
            if (placed.id == id)
                return placed.item;
        }
    }
    return nullptr;
}

QStringList ItemAreas::ids(int area) const
{
    QStringList list;
    for (const Placed& placed : m_areas.value(area))
        list.append(placed.id);
    return list;
}

void ItemAreas::attachArea(int area, QQuickItem* container)
{
    // Attaching another container for the same area moves the items over to it.
    m_containers[area] = container;
    relayout(area);
}

void ItemAreas::relayout(int area)
{
    QQuickItem* container = m_containers.value(area);
    if (!container)
        return;
    // A Row lays its children out in child order: re-adding them in turn
    // puts them in the order of the list.
    const QVector<Placed>& items = m_areas.value(area);
    // All items are detached first because setParentItem does nothing when the parent is
    // unchanged, which would leave the old order in place.
    for (const Placed& placed : items)
    {
        if (placed.item)
            placed.item->setParentItem(nullptr);
    }
    for (const Placed& placed : items)
    {
        if (placed.item)
        {
            placed.item->setParentItem(container);
            centreVertically(placed.item, container);
        }
    }
}

void ItemAreas::centreVertically(QQuickItem* item, QQuickItem* container)
{
    // A Row places its children side by side but leaves them at its top, so
    // a lower item (a plain button beside a grouped one) would sit higher
    // than its neighbours.
    const auto centre = [item, container] { item->setY((container->height() - item->height()) / 2); };
    // Each relayout comes through here again, so the earlier connections are dropped first;
    // otherwise they would pile up.
    disconnect(item, &QQuickItem::heightChanged, this, nullptr);
    disconnect(container, &QQuickItem::heightChanged, item, nullptr);
    connect(item, &QQuickItem::heightChanged, this, centre);
    connect(container, &QQuickItem::heightChanged, item, centre);
    // Sets the position for the current heights: in a container 40 high, an item 24 high gets y =
    // 8.
    centre();
}

void ItemAreas::forget(QQuickItem* item)
{
    for (auto& area : m_areas)
    {
        for (int i = 0; i < area.size(); ++i)
        {
            // A QPointer is already null when destroyed is emitted, so the comparison with item
            // alone would miss the entry.
            if (area[i].item == item || area[i].item.isNull())
            {
                area.removeAt(i);
                // The next entry has moved into this index and must be looked at too.
                --i;
            }
        }
    }
}
