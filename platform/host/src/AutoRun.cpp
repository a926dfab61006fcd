/*
 * Runs the host unattended: it connects a device, waits until the charts show data, then quits the
 * host. An environment variable switches it on and gives the number of readings. Device changes
 * trigger the connect, while a timer keeps searching the open views for plots and subscribes to
 * their readings. Those readings are counted per view, and the counts decide when to finish.
 */
#include "AutoRun.h"

#include "DeviceRegister.h"
#include "Host.h"
#include "HostActions.h"
#include "SeriesPlot.h"
#include "Workspace.h"

#include <QDebug>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>

namespace
{

constexpr int kScanIntervalMs = 100;

bool hasPoints(const SeriesPlot& plot)
{
    for (int s = 0; s < plot.seriesCount(); ++s)
    {
        if (plot.pointCount(s) > 0)
            return true;
    }
    return false;
}

} // namespace

// Null means no autorun: the variable is unset, or its value is not an integer of at least 1, so
// "0" and "abc" are both logged and refused.
std::unique_ptr<AutoRun> AutoRun::fromEnvironment(Host& host)
{
    if (!qEnvironmentVariableIsSet("SORVAN_HOST_AUTORUN"))
        return nullptr;
    bool ok = false;
    const int readings = qEnvironmentVariable("SORVAN_HOST_AUTORUN").toInt(&ok);
    if (!ok || readings < 1)
    {
        qCritical().noquote() << "SORVAN_HOST_AUTORUN must be a positive number of chart readings, not"
                              << qEnvironmentVariable("SORVAN_HOST_AUTORUN");
        return nullptr;
    }
    return std::make_unique<AutoRun>(host, readings);
}

AutoRun::AutoRun(Host& host, int readings) : m_host(host), m_readings(readings)
{
    qInfo() << "Autorun: connect the first device, quit after" << m_readings << "chart readings";
    connect(host.devices(), &DeviceRegister::devicesChanged, this, &AutoRun::connectFirstDevice);
    connect(&m_scan, &QTimer::timeout, this, &AutoRun::watchCharts);
    m_scan.start(kScanIntervalMs);
    // Devices listed before the signal was connected would otherwise wait for the next change.
    connectFirstDevice();
}

void AutoRun::connectFirstDevice()
{
    if (m_connectRequested || m_host.devices()->names().isEmpty())
        return;
    // Set before the action is triggered, so further device changes cannot request a second
    // connect.
    m_connectRequested = true;
    qInfo().noquote() << "Autorun: connecting" << m_host.devices()->names().first();
    // The user's way: the action of the device list, which takes the first
    // device when none is selected.
    m_host.actions()->trigger(QStringLiteral("connect"));
}

void AutoRun::watchCharts()
{
    Workspace* workspace = m_host.workspace();
    for (const QString& id : workspace->viewTypes())
    {
        QQuickItem* view = workspace->isOpen(id) ? workspace->view(id) : nullptr;
        if (!view)
            continue;
        // Breadth-first walk of the view's item tree, as plots may sit at any depth.
        QList<QQuickItem*> pending{view};
        while (!pending.isEmpty())
        {
            QQuickItem* item = pending.takeFirst();
            pending.append(item->childItems());
            auto* plot = qobject_cast<SeriesPlot*>(item);
            if (!plot || m_watched.contains(plot))
                continue;
            m_watched.insert(plot, id);
            connect(plot, &SeriesPlot::dataRead, this, [this, id, plot] { onChartRead(id, plot); });
            // Drops the dead pointer, so a later plot at the same address gets subscribed too.
            connect(plot, &QObject::destroyed, this, [this, plot] { m_watched.remove(plot); });
        }
    }
}

void AutoRun::onChartRead(const QString& viewId, SeriesPlot* plot)
{
    if (m_finished || !hasPoints(*plot))
        return;
    // Plots of one view share a count. With 3 readings wanted, views at 5 and 0 keep waiting; 5
    // and 1 finish.
    ++m_fed[viewId];
    // Every watched view's chart has data, and one of them n times.
    for (const QString& watchedView : m_watched)
    {
        if (m_fed.value(watchedView) == 0)
            return;
    }
    if (*std::max_element(m_fed.cbegin(), m_fed.cend()) >= m_readings)
        finish();
}

void AutoRun::finish()
{
    // Plots stay connected, so this makes readings that arrive before the queued quit be ignored.
    m_finished = true;
    m_scan.stop();
    QStringList fed;
    for (auto it = m_fed.cbegin(); it != m_fed.cend(); ++it)
        fed << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    qInfo().noquote() << "Autorun: charts fed:" << fed.join(QStringLiteral(", "));
    // Queued: the chart that reads is still inside its refresh.
    QMetaObject::invokeMethod(&m_host, &Host::quit, Qt::QueuedConnection);
}
