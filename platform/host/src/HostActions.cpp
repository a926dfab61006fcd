/*
 * Creates, finds and removes actions by id, and keeps groups exclusive by listening to each
 * action's checkedInGroup. Callers get pointers to objects that this list owns as their QObject
 * parent.
 */
#include "HostActions.h"

#include "HostAction.h"

#include <QDebug>

HostActions::HostActions(QObject* parent) : QObject(parent) {}

HostAction* HostActions::add(const QString& id, const QVariantMap& properties)
{
    if (id.isEmpty())
    {
        qWarning() << "An action needs an id";
        return nullptr;
    }
    // A known id is an update: the properties named in the map change, the object stays the same
    // and added is not emitted.
    if (HostAction* existing = m_actions.value(id))
    {
        existing->apply(properties);
        return existing;
    }
    auto* action = new HostAction(id, this);
    // Connected before apply, so that an action added with group and checked set already unchecks
    // the current member.
    connect(action, &HostAction::checkedInGroup, this,
            [this, action](const QString& group) { uncheckOthers(action, group); });
    action->apply(properties);
    m_actions.insert(id, action);
    emit added(id);
    return action;
}

bool HostActions::remove(const QString& id)
{
    // Taken out first: handlers of removed no longer find the id, though the object still exists.
    HostAction* action = m_actions.take(id);
    if (!action)
        return false;
    emit removed(id);
    // Menus and buttons may still hold it in this turn of the event loop.
    action->deleteLater();
    return true;
}

HostAction* HostActions::get(const QString& id) const
{
    return m_actions.value(id);
}

bool HostActions::contains(const QString& id) const
{
    return m_actions.contains(id);
}

bool HostActions::trigger(const QString& id)
{
    HostAction* action = m_actions.value(id);
    return action && action->trigger();
}

QStringList HostActions::ids() const
{
    return m_actions.keys();
}

void HostActions::uncheckOthers(HostAction* checked, const QString& group)
{
    for (HostAction* other : qAsConst(m_actions))
    {
        // setChecked(false) does not emit checkedInGroup, so this cannot recurse.
        if (other != checked && other->group() == group)
            other->setChecked(false);
    }
}
