/*
 * Keeps the menu tree in one hash of entries keyed by id, where each menu lists its children's ids
 * in display order and m_topLevel lists the roots. The three add methods build an Entry and pass
 * it to insert, which checks the id and the parent. Only menus can stand at the top level. Each
 * successful change of the tree emits changed once, after which a reader fetches it level by level
 * with entries.
 */
#include "HostMenu.h"

#include "HostAction.h"
#include "HostActions.h"
#include "Positions.h"

#include <QDebug>

HostMenu::HostMenu(HostActions* actions, QObject* parent) : QObject(parent), m_actions(actions) {}

bool HostMenu::addMenu(const QString& parentId, const QString& id, const QString& title, int position)
{
    return insert(parentId, id, Entry{QStringLiteral("menu"), title, parentId, {}, true}, position);
}

bool HostMenu::addAction(const QString& parentId, const QString& actionId, int position)
{
    if (parentId.isEmpty())
    {
        qWarning() << "Menu entry" << actionId << "needs a menu";
        return false;
    }
    return insert(parentId, actionId, Entry{QStringLiteral("action"), {}, parentId, {}, true}, position);
}

bool HostMenu::addSeparator(const QString& parentId, const QString& id, int position)
{
    if (parentId.isEmpty())
    {
        qWarning() << "Separator" << id << "needs a menu";
        return false;
    }
    return insert(parentId, id, Entry{QStringLiteral("separator"), {}, parentId, {}, true}, position);
}

// Ids are unique over the whole tree, not just among siblings, so an action has one entry at most.
// The parent must have been added before and must be a menu; a refused entry changes nothing.
bool HostMenu::insert(const QString& parentId, const QString& id, const Entry& entry, int position)
{
    if (id.isEmpty() || m_entries.contains(id))
    {
        qWarning() << "Menu entry" << id << "exists already or has no id";
        return false;
    }
    QStringList* siblings = &m_topLevel;
    if (!parentId.isEmpty())
    {
        auto parent = m_entries.find(parentId);
        if (parent == m_entries.end() || parent->kind != QLatin1String("menu"))
        {
            qWarning() << "Menu" << parentId << "does not exist; entry" << id << "not added";
            return false;
        }
        siblings = &parent->children;
    }
    // siblings may point into an element of m_entries, so it is used before the insertion below,
    // which can invalidate that pointer.
    siblings->insert(insertionIndex(position, siblings->size()), id);
    m_entries.insert(id, entry);
    emit changed();
    return true;
}

bool HostMenu::remove(const QString& id)
{
    auto it = m_entries.constFind(id);
    if (it == m_entries.constEnd())
        return false;
    // Copied because removeTree discards the entry. A non-empty parent is still in the hash, since
    // removing a menu takes its children with it.
    const QString parent = it->parent;
    if (parent.isEmpty())
        m_topLevel.removeAll(id);
    else
        m_entries[parent].children.removeAll(id);
    removeTree(id);
    emit changed();
    return true;
}

void HostMenu::removeTree(const QString& id)
{
    // Taken by value, so the list of children outlives the entry during the recursion. Actions
    // themselves stay in HostActions.
    const Entry entry = m_entries.take(id);
    for (const QString& child : entry.children)
        removeTree(child);
}

bool HostMenu::setVisible(const QString& id, bool visible)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    if (it->visible != visible)
    {
        it->visible = visible;
        emit changed();
    }
    return true;
}

bool HostMenu::isVisible(const QString& id) const
{
    // An unknown id reads as visible, because value() then returns a default Entry.
    return m_entries.value(id).visible;
}

bool HostMenu::contains(const QString& id) const
{
    return m_entries.contains(id);
}

QStringList HostMenu::children(const QString& id) const
{
    return id.isEmpty() ? m_topLevel : m_entries.value(id).children;
}

QString HostMenu::title(const QString& id) const
{
    return m_entries.value(id).title;
}

QString HostMenu::kind(const QString& id) const
{
    return m_entries.value(id).kind;
}

// Returns one level only; a submenu's content needs another call with its id. Hidden entries are
// listed too, with visible false.
QVariantList HostMenu::entries(const QString& parentId) const
{
    QVariantList list;
    for (const QString& id : children(parentId))
    {
        const Entry& entry = m_entries[id];
        QVariantMap item{{QStringLiteral("id"), id},
                         {QStringLiteral("kind"), entry.kind},
                         {QStringLiteral("title"), entry.title},
                         {QStringLiteral("visible"), entry.visible}};
        if (entry.kind == QLatin1String("action"))
        {
            // Looked up at each call, so an action may be added to HostActions after its menu
            // entry and appears at the next call.
            HostAction* action = m_actions->get(id);
            if (!action)
                continue; // an entry of a removed action shows nothing
            item.insert(QStringLiteral("action"), QVariant::fromValue(static_cast<QObject*>(action)));
        }
        list.append(item);
    }
    return list;
}
