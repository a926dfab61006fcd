/*
 * Offers a toolbar model that QML and C++ can both fill through invokable methods, while three
 * properties give QML what to show. Entries are addressed by id after insertion, and position
 * matters only when adding. The panels property is built afresh from private records, so editing
 * the returned maps changes nothing here.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// The side toolbar: action tools, configuration panels (created while open)
// and a status message. Published to QML as "sideToolbar".
class SideToolbar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QVariantList panels READ panels NOTIFY panelsChanged)
    Q_PROPERTY(QStringList actionTools READ actionTools NOTIFY actionToolsChanged)

public:
    explicit SideToolbar(QObject* parent = nullptr);

    // Fails on an empty id, a null component or an id in use. The toolbar does not take ownership,
    // so the caller must keep the component alive.
    Q_INVOKABLE bool addPanel(const QString& id, const QString& name, QQmlComponent* panel,
                              int position = -1);
    Q_INVOKABLE bool removePanel(const QString& id);
    Q_INVOKABLE void removeAllPanels();
    Q_INVOKABLE bool hasPanel(const QString& id) const;
    // Opening one panel leaves the others as they are, so several can be open together.
    Q_INVOKABLE bool openPanel(const QString& id);
    Q_INVOKABLE bool closePanel(const QString& id);
    Q_INVOKABLE void closeAllPanels();
    Q_INVOKABLE bool isPanelOpen(const QString& id) const;

    // Only the id is stored, with no check here that an action of that id exists.
    Q_INVOKABLE bool addActionTool(const QString& actionId, int position = -1);
    Q_INVOKABLE bool removeActionTool(const QString& actionId);
    Q_INVOKABLE void removeAllActionTools();

    QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString& message);
    // {id, name, component, open} per panel, in order.
    QVariantList panels() const;
    QStringList actionTools() const { return m_actionTools; }

signals:
    void statusMessageChanged();
    // Also sent when a panel opens or closes, since the flag is part of its entry.
    void panelsChanged();
    void actionToolsChanged();

private:
    struct Panel
    {
        QString id;
        QString name;
        QPointer<QQmlComponent> component;
        bool open = false;
    };
    int indexOf(const QString& id) const;
    bool setOpen(const QString& id, bool open);

    QVector<Panel> m_panels;
    QStringList m_actionTools;
    QString m_statusMessage;
};
