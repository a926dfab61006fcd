/*
 * Holds the state of one action and announces real changes: each setter returns early on an equal
 * value, so a notify signal means that the value differs from before. setEnabled and setPermitted
 * share m_permitted, which limits what callers may enable. setChecked reports a newly checked
 * group member through checkedInGroup. apply and trigger change state through these setters only,
 * so they keep the same rules.
 */
#include "HostAction.h"

#include <QVariantMap>

HostAction::HostAction(const QString& id, QObject* parent) : QObject(parent), m_id(id) {}

void HostAction::setText(const QString& value)
{
    if (m_text == value)
        return;
    m_text = value;
    emit textChanged();
}

void HostAction::setGroup(const QString& value)
{
    if (m_group == value)
        return;
    m_group = value;
    emit groupChanged();
}

void HostAction::setCheckable(bool value)
{
    if (m_checkable == value)
        return;
    m_checkable = value;
    emit checkableChanged();
}

void HostAction::setChecked(bool value)
{
    if (m_checked == value)
        return;
    m_checked = value;
    emit checkedChanged();
    if (m_checked && !m_group.isEmpty())
        emit checkedInGroup(m_group);
}

void HostAction::setEnabled(bool value)
{
    // While m_permitted is false, setEnabled(true) turns into false here, so a disabled action
    // stays disabled and emits nothing.
    value = value && m_permitted;
    if (m_enabled == value)
        return;
    m_enabled = value;
    emit enabledChanged();
}

void HostAction::setPermitted(bool value)
{
    // Stored first because setEnabled reads it. Passing true also lifts a caller's earlier
    // setEnabled(false).
    m_permitted = value;
    setEnabled(value);
}

void HostAction::setVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    emit visibleChanged();
}

void HostAction::setShortcut(const QString& value)
{
    if (m_shortcut == value)
        return;
    m_shortcut = value;
    emit shortcutChanged();
}

void HostAction::setTooltip(const QString& value)
{
    if (m_tooltip == value)
        return;
    m_tooltip = value;
    emit tooltipChanged();
}

void HostAction::apply(const QVariantMap& properties)
{
    // The group first, so that a checked member of a group unchecks the others.
    if (properties.contains(QStringLiteral("group")))
        setGroup(properties.value(QStringLiteral("group")).toString());
    // The map is walked in key order; "group" matches no branch because it was applied above.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
    {
        const QString& key = it.key();
        if (key == QLatin1String("text"))
            setText(it->toString());
        else if (key == QLatin1String("checkable"))
            setCheckable(it->toBool());
        else if (key == QLatin1String("checked"))
            setChecked(it->toBool());
        else if (key == QLatin1String("enabled"))
            setEnabled(it->toBool());
        else if (key == QLatin1String("visible"))
            setVisible(it->toBool());
        else if (key == QLatin1String("shortcut"))
            setShortcut(it->toString());
        else if (key == QLatin1String("tooltip"))
            setTooltip(it->toString());
    }
}

bool HostAction::trigger()
{
    if (!m_enabled)
        return false;
    // A group member that is already checked stays checked, while a checkable action without a
    // group flips. The state changes before triggered is emitted, so its handlers read the new
    // value.
    if (!m_group.isEmpty())
        setChecked(true);
    else if (m_checkable)
        setChecked(!m_checked);
    emit triggered();
    return true;
}
