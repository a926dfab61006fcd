#pragma once

#include <QObject>
#include <QString>

// One action of the host's action list, shared by menus, toolbars and the
// side toolbar. Actions of one non-empty group are exclusive.
class HostAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString shortcut READ shortcut WRITE setShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(QString tooltip READ tooltip WRITE setTooltip NOTIFY tooltipChanged)

public:
    explicit HostAction(const QString& id, QObject* parent = nullptr);

    QString id() const { return m_id; }
    QString text() const { return m_text; }
    QString group() const { return m_group; }
    bool checkable() const { return m_checkable; }
    bool checked() const { return m_checked; }
    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }
    QString shortcut() const { return m_shortcut; }
    QString tooltip() const { return m_tooltip; }

    void setText(const QString& value);
    void setGroup(const QString& value);
    void setCheckable(bool value);
    void setChecked(bool value);
    // Enabled only while the host's own rule permits it: anyone may disable
    // the action, nobody may enable it against that rule.
    void setEnabled(bool value);
    // The host's rule, set after each change of its state; enables the
    // action when it permits it.
    void setPermitted(bool value);
    void setVisible(bool value);
    void setShortcut(const QString& value);
    void setTooltip(const QString& value);

    // Sets the properties named in the map; unknown names are ignored.
    void apply(const QVariantMap& properties);

    // Toggles or checks (see the class comment) and emits triggered; false
    // when the action is disabled.
    Q_INVOKABLE bool trigger();

signals:
    void textChanged();
    void groupChanged();
    void checkableChanged();
    void checkedChanged();
    void enabledChanged();
    void visibleChanged();
    void shortcutChanged();
    void tooltipChanged();
    // The action list unchecks the other members of the group on this.
    void checkedInGroup(const QString& group);
    void triggered();

private:
    const QString m_id;
    QString m_text;
    QString m_group;
    bool m_checkable = false;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_permitted = true;
    bool m_visible = true;
    QString m_shortcut;
    QString m_tooltip;
};
