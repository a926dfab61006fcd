/*
 * Keeps the registered view types and the layout of the open views as a row of stacks, each a list
 * of ids with the index of its current one. Opening, splitting and stacking keep an id in one
 * stack at most: a view that moves is first taken out by closeView() and then inserted elsewhere.
 * Changes of the layout are announced by stacksChanged, and the items made for the views come back
 * through registerView(). Stack indices shift whenever a stack empties, so they are looked up
 * again after closeView().
 */
#include "Workspace.h"

#include <QDebug>

Workspace::Workspace(QObject* parent) : QObject(parent) {}

bool Workspace::addViewType(const QString& id, const QString& name, QQmlComponent* view,
                            const QVariantMap& properties, bool interceptOpen)
{
    // A known id is refused, not replaced; the type has to be removed before it can be added anew.
    if (id.isEmpty() || !view || m_types.contains(id))
    {
        qWarning() << "View type" << id << "exists already or has no id or component";
        return false;
    }
    m_types.insert(id, ViewType{name, view, properties, interceptOpen});
    // The map sorts by id, so this list keeps the order of registration: "b" added before "a"
    // stays first.
    m_typeOrder.append(id);
    emit viewTypesChanged();
    return true;
}

bool Workspace::removeViewType(const QString& id)
{
    if (!m_types.contains(id))
        return false;
    // Closed while the type is still registered, so handlers of the close signals can still look
    // up its name and properties.
    closeView(id, false);
    m_types.remove(id);
    m_typeOrder.removeAll(id);
    emit viewTypesChanged();
    return true;
}

bool Workspace::hasViewType(const QString& id) const
{
    return m_types.contains(id);
}

QStringList Workspace::viewTypes() const
{
    return m_typeOrder;
}

QString Workspace::viewName(const QString& id) const
{
    return m_types.value(id).name;
}

QQmlComponent* Workspace::viewComponent(const QString& id) const
{
    // Null for an unknown id, and also once the component has been destroyed, as the map holds it
    // by QPointer.
    return m_types.value(id).component;
}

QVariantMap Workspace::viewProperties(const QString& id) const
{
    return m_types.value(id).properties;
}

bool Workspace::open(const QString& id)
{
    if (!m_types.contains(id))
    {
        qWarning() << "No view type" << id;
        return false;
    }
    int index = stackOf(id);
    if (index < 0)
    {
        if (m_stacks.isEmpty())
            m_stacks.append(Stack{});
        // closeView() does not adjust m_currentStack, so it may point past the end: 2 with two
        // stacks left becomes 1.
        m_currentStack = qBound(0, m_currentStack, int(m_stacks.size()) - 1);
        index = m_currentStack;
        m_stacks[index].views.append(id);
        noteOpened(id);
    }
    // A view that is already open is not opened twice; its tab and stack only become current.
    m_stacks[index].current = m_stacks[index].views.indexOf(id);
    m_currentStack = index;
    emit stacksChanged();
    return true;
}

bool Workspace::split(const QString& id, const QString& besideId)
{
    const int beside = stackOf(besideId);
    if (!m_types.contains(id) || beside < 0)
    {
        qWarning() << "Cannot split" << id << "beside" << besideId;
        return false;
    }
    const int from = stackOf(id);
    // With stacks [a] [b], splitting b beside a finds a at 0 and b alone at 1, so only the focus
    // changes.
    if (from >= 0 && m_stacks[from].views.size() == 1 && from == beside + 1)
        return open(id); // already alone right of it
    // Passing `moving` keeps the view's item and instance number; a view that was not open gets a
    // new number instead.
    if (from >= 0)
        closeView(id, false, true);
    else
        noteOpened(id);
    // Looked up again because closing may have removed a stack on the left. With [b] [a], a moves
    // from 1 to 0, and b goes in at 1.
    const int target = stackOf(besideId) + 1;
    m_stacks.insert(target, Stack{{id}, 0});
    m_currentStack = target;
    emit stacksChanged();
    return true;
}

bool Workspace::stack(const QString& id, const QString& ontoId)
{
    if (!m_types.contains(id) || stackOf(ontoId) < 0)
    {
        qWarning() << "Cannot stack" << id << "onto" << ontoId;
        return false;
    }
    if (stackOf(id) != stackOf(ontoId))
    {
        if (stackOf(id) >= 0)
            closeView(id, false, true);
        else
            noteOpened(id);
        // The index is taken after closeView(), which may have shifted the stacks.
        const int target = stackOf(ontoId);
        m_stacks[target].views.append(id);
    }
    const int target = stackOf(ontoId);
    m_stacks[target].current = m_stacks[target].views.indexOf(id);
    m_currentStack = target;
    emit stacksChanged();
    return true;
}

bool Workspace::close(const QString& id)
{
    return closeView(id, false);
}

bool Workspace::closeView(const QString& id, bool byUser, bool moving)
{
    const int index = stackOf(id);
    if (index < 0)
        return false;
    Stack& stack = m_stacks[index];
    stack.views.removeAll(id);
    // An emptied stack is dropped, after which the reference `stack` is no longer valid. Otherwise
    // the index is kept in range: closing the last of three tabs while it is current moves it from
    // 2 to 1.
    if (stack.views.isEmpty())
        m_stacks.removeAt(index);
    else
        stack.current = qBound(0, stack.current, int(stack.views.size()) - 1);
    if (!moving)
    {
        m_views.remove(id);
        m_instances.remove(id);
    }
    emit stacksChanged();
    emit viewClosed(id, byUser);
    return true;
}

void Workspace::closeAll()
{
    // The ids are collected first because closeView() changes m_stacks, which must not happen
    // while it is iterated.
    QStringList open;
    for (const Stack& stack : qAsConst(m_stacks))
        open += stack.views;
    for (const QString& id : qAsConst(open))
        closeView(id, false);
}

bool Workspace::isOpen(const QString& id) const
{
    return stackOf(id) >= 0;
}

QQuickItem* Workspace::view(const QString& id) const
{
    return m_views.value(id);
}

int Workspace::viewInstance(const QString& id) const
{
    return m_instances.value(id);
}

void Workspace::noteOpened(const QString& id)
{
    // Incremented before use, so the first number is 1 and 0 remains free to mean not open.
    m_instances.insert(id, ++m_lastInstance);
}

bool Workspace::addArrangement(const QString& name, const QJSValue& steps)
{
    if (name.isEmpty() || !steps.isCallable() || m_arrangements.contains(name))
    {
        qWarning() << "Arrangement" << name << "exists already or is not a function";
        return false;
    }
    m_arrangements.insert(name, steps);
    return true;
}

bool Workspace::removeArrangement(const QString& name)
{
    return m_arrangements.remove(name) > 0;
}

bool Workspace::runArrangement(const QString& name)
{
    auto it = m_arrangements.find(name);
    if (it == m_arrangements.end())
    {
        qWarning() << "No arrangement" << name;
        return false;
    }
    QJSValue steps = *it; // the function may remove its own arrangement
    const QJSValue result = steps.call();
    // An exception thrown by the function arrives here as an error value. Any other result counts
    // as success, even false.
    if (result.isError())
    {
        qWarning() << "Arrangement" << name << "failed:" << result.toString();
        return false;
    }
    return true;
}

void Workspace::clear()
{
    // Views are closed before the types go, for the same reason as in removeViewType().
    m_arrangements.clear();
    closeAll();
    if (!m_types.isEmpty())
    {
        m_types.clear();
        m_typeOrder.clear();
        emit viewTypesChanged();
    }
}

void Workspace::requestOpen(const QString& id)
{
    // For an intercepting type nothing opens here; whoever handles openRequested decides. An
    // unknown id takes the other branch, where open() logs it.
    if (m_types.value(id).interceptOpen)
        emit openRequested(id);
    else
        open(id);
}

void Workspace::requestClose(const QString& id)
{
    closeView(id, true);
}

void Workspace::registerView(const QString& id, QQuickItem* item)
{
    // An item that arrives after its view was closed is ignored, so no entry is left for a closed
    // id.
    if (stackOf(id) >= 0)
        m_views.insert(id, item);
}

void Workspace::setCurrent(int stackIndex, int viewIndex)
{
    if (stackIndex < 0 || stackIndex >= m_stacks.size())
        return;
    Stack& stack = m_stacks[stackIndex];
    if (viewIndex < 0 || viewIndex >= stack.views.size())
        return;
    // Set without a signal, since stacks() does not publish which stack is current.
    m_currentStack = stackIndex;
    if (stack.current != viewIndex)
    {
        stack.current = viewIndex;
        emit stacksChanged();
    }
}

QVariantList Workspace::stacks() const
{
    QVariantList list;
    for (const Stack& stack : m_stacks)
        list.append(
            QVariantMap{{QStringLiteral("views"), stack.views}, {QStringLiteral("current"), stack.current}});
    return list;
}

int Workspace::stackOf(const QString& id) const
{
    for (int i = 0; i < m_stacks.size(); ++i)
    {
        if (m_stacks[i].views.contains(id))
            return i;
    }
    return -1;
}
