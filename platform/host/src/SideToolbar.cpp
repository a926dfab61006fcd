/*
 * Keeps two ordered lists, panels and action tool ids, and signals a change so that QML reads the
 * whole list again. Ids are unique within each list, so a lookup can stop at the first match.
 * Calls that change nothing emit no signal. Opening a panel only sets a flag here; no component is
 * instantiated by this code.
 */
#include "SideToolbar.h"

#include "Positions.h"

#include <QDebug>

SideToolbar::SideToolbar(QObject* parent) : QObject(parent) {}

bool SideToolbar::addPanel(const QString& id, const QString& name, QQmlComponent* panel, int position)
{
    if (id.isEmpty() || !panel || indexOf(id) >= 0)
    {
        qWarning() << "Panel" << id << "exists already or has no id or component";
        return false;
    }
    // A new panel starts closed; showing it takes a separate openPanel call.
    m_panels.insert(insertionIndex(position, m_panels.size()), Panel{id, name, panel, false});
    emit panelsChanged();
    return true;
}

bool SideToolbar::removePanel(const QString& id)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    m_panels.removeAt(index);
    emit panelsChanged();
    return true;
}

void SideToolbar::removeAllPanels()
{
    if (m_panels.isEmpty())
        return;
    m_panels.clear();
    emit panelsChanged();
}

bool SideToolbar::hasPanel(const QString& id) const
{
    return indexOf(id) >= 0;
}

bool SideToolbar::openPanel(const QString& id)
{
    return setOpen(id, true);
}

bool SideToolbar::closePanel(const QString& id)
{
    return setOpen(id, false);
}

void SideToolbar::closeAllPanels()
{
    // Collected over the loop so that closing several panels sends one signal, and none if all
    // were closed already.
    bool changed = false;
    for (Panel& panel : m_panels)
    {
        changed = changed || panel.open;
        panel.open = false;
    }
    if (changed)
        emit panelsChanged();
}

bool SideToolbar::isPanelOpen(const QString& id) const
{
    const int index = indexOf(id);
    return index >= 0 && m_panels[index].open;
}

bool SideToolbar::setOpen(const QString& id, bool open)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    if (m_panels[index].open != open)
    {
        m_panels[index].open = open;
        emit panelsChanged();
    }
    // True means that the panel exists, not that its state changed: opening an open panel succeeds
    // silently.
    return true;
}

bool SideToolbar::addActionTool(const QString& actionId, int position)
{
    if (actionId.isEmpty() || m_actionTools.contains(actionId))
    {
        qWarning() << "Action tool" << actionId << "exists already or has no id";
        return false;
    }
    m_actionTools.insert(insertionIndex(position, m_actionTools.size()), actionId);
    emit actionToolsChanged();
    return true;
}

bool SideToolbar::removeActionTool(const QString& actionId)
{
    // Removing one match is enough, because addActionTool refuses duplicates.
    if (!m_actionTools.removeOne(actionId))
        return false;
    emit actionToolsChanged();
    return true;
}

void SideToolbar::removeAllActionTools()
{
    if (m_actionTools.isEmpty())
        return;
    m_actionTools.clear();
    emit actionToolsChanged();
}

void SideToolbar::setStatusMessage(const QString& message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

QVariantList SideToolbar::panels() const
{
    QVariantList list;
    for (const Panel& panel : m_panels)
    {
        // The pointer turns null when the component is destroyed elsewhere. Such a panel is left
        // out of the list, but its id stays taken until removePanel is called.
        if (!panel.component)
            continue;
        // The component is passed as a plain QObject pointer, which QML can use directly from a
        // variant map.
        list.append(QVariantMap{
            {QStringLiteral("id"), panel.id},
            {QStringLiteral("name"), panel.name},
            {QStringLiteral("component"), QVariant::fromValue(static_cast<QObject*>(panel.component.data()))},
            {QStringLiteral("open"), panel.open}});
    }
    return list;
}

int SideToolbar::indexOf(const QString& id) const
{
    for (int i = 0; i < m_panels.size(); ++i)
    {
        if (m_panels[i].id == id)
            return i;
    }
    return -1;
}
