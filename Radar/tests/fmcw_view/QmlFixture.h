/*
 * Joins two halves for view tests: a ViewGraph, which holds the view, its coordinator and the
 * configurations, and a windowless host that runs the module's QML. The QML reaches the graph
 * through a context property, so a test can change the board or configuration in C++ and look at
 * the resulting items and actions. The helpers process events after a change so that bindings
 * settle before the test looks.
 */
#pragma once
// The host harness with the radar plug-in and the standard mode's view over
// the simulated boards published as "radarView", so that the module view
// the radar module injected follows the fixture's board.

#include "ViewFixture.h"

#include <HostAction.h>
#include <HostActions.h>
#include <HostHarness.h>
#include <HostMenu.h>
#include <ItemAreas.h>
#include <SideToolbar.h>
#include <Workspace.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

extern "C" IModule* CreateModule();

namespace FmcwView
{
class RadarSQmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostOptions options;
        options.showWindow = false;
        m_harness = std::make_unique<HostHarness>(options);
        m_harness->addModule(CreateModule());
        ASSERT_TRUE(m_harness->start());
        // The context stores a bare pointer and takes no ownership, so m_graph has to outlive the
        // QML engine.
        m_harness->host().engine()->rootContext()->setContextProperty(QStringLiteral("radarView"),
                                                                      &m_graph->view);
        m_harness->processEvents(20);
    }
    // The order matters: the board is disconnected while the QML is still there to follow it, then
    // the host goes, and the graph its QML points into goes last.
    void TearDown() override
    {
        if (m_graph->coordinator.isConnected())
            m_graph->coordinator.disconnect();
        m_harness->stop();
        m_harness.reset();
        m_graph.reset();
    }

    QObject* load(const QString& file, const QVariantMap& properties = {})
    {
        return m_harness->createQml(QUrl(QStringLiteral("qrc:/Radar/") + file), properties);
    }
    QString warnings() const { return m_harness->qmlWarnings().join('\n'); }

    void connectBoard(const char* uuid = ViewGraph::kZR4310)
    {
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(m_graph->connect(uuid));
        m_harness->processEvents(50);
    }

    Host& host() { return m_harness->host(); }
    HostAction* action(const char* id) { return host().actions()->get(QLatin1String(id)); }
    // Also false when no action has this id, so a false result alone doesn't prove that the action
    // exists.
    bool enabled(const char* id)
    {
        HostAction* a = action(id);
        return a && a->enabled();
    }
    QObject* module() { return m_harness->findObject(QStringLiteral("radarSModule")); }

    // Opens a side panel and returns the item named objectName in it.
    QQuickItem* panel(const char* panelId, const char* objectName)
    {
        host().sideToolbar()->openPanel(QLatin1String(panelId));
        m_harness->processEvents(20);
        return m_harness->findItem(QLatin1String(objectName));
    }

    RadarDeviceConfiguration* gui() { return m_graph->gui(); }
    RadarDeviceConfiguration* applied() { return m_graph->applied(); }

    // Built with the fixture object, before SetUp takes the address of its view.
    std::unique_ptr<ViewGraph> m_graph = std::make_unique<ViewGraph>();
    std::unique_ptr<HostHarness> m_harness;
};
} // namespace FmcwView
