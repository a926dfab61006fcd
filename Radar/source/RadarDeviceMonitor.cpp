/*
 * Runs detection passes on a worker thread and passes their results to the host. m_requestState,
 * shared with the worker, goes from Idle to Running when a pass is requested, to RerunWanted when
 * another request arrives meanwhile, and back in onDetectionFinished.
 */
#include <Radar/RadarDeviceMonitor.h>

#include <Radar/RadarDeviceDetectionWorker.h>
#include <Radar/RadarDeviceProxy.h>

#include <QDebug>
#include <utility>

namespace
{
constexpr unsigned long kStopWaitMs = 3000;
}

RadarDeviceMonitor::RadarDeviceMonitor(IBroker* broker, IRadarCoordinator* coordinator)
    : m_broker(broker), m_coordinator(coordinator)
{
    // The worker's reports reach this object through queued signals.
    qRegisterMetaType<qdx_Device_Shield_Type_t>("qdx_Device_Shield_Type_t");
    // Created without a parent, since an object with a parent cannot be moved to another thread;
    // the finished connection deletes it instead.
    auto* worker = new RadarDeviceDetectionWorker(broker, coordinator, &m_requestState);
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(this, &RadarDeviceMonitor::detectDeviceRequest, worker,
                     &IDeviceDetectionWorker::detectDevices);
    QObject::connect(worker, &IDeviceDetectionWorker::deviceAdded, this,
                     &RadarDeviceMonitor::onNewDeviceDetected);
    QObject::connect(worker, &IDeviceDetectionWorker::deviceRemoved, this,
                     &RadarDeviceMonitor::onDeviceRemoved);
    QObject::connect(worker, &IDeviceDetectionWorker::detectionFinished, this,
                     &RadarDeviceMonitor::onDetectionFinished);
    QObject::connect(worker, &IDeviceDetectionWorker::connectedDeviceMissing, this,
                     &RadarDeviceMonitor::connectedDeviceMissing);
    m_thread.setObjectName(QStringLiteral("RadarDeviceDetection"));
    m_thread.start(QThread::currentThread()->priority());
}

RadarDeviceMonitor::~RadarDeviceMonitor()
{
    // Passes after this one are pointless; the SDK calls of a pass are
    // bounded, so the thread ends without being killed.
    m_requestState.store(RerunWanted);
    m_thread.quit();
    if (!m_thread.wait(kStopWaitMs))
    {
        qWarning() << "Board detection did not stop within" << kStopWaitMs << "ms, waiting for it";
        m_thread.wait();
    }
}

// Three calls during one pass lead to one further pass: the first sets RerunWanted, the other two
// find it set and change nothing.
void RadarDeviceMonitor::detectDevices()
{
    int32_t expected = Idle;
    if (m_requestState.compare_exchange_strong(expected, Running))
    {
        emit detectDeviceRequest();
        return;
    }
    // The failed exchange above overwrote expected with the actual state, so it has to be set
    // again.
    expected = Running;
    m_requestState.compare_exchange_strong(expected, RerunWanted);
}

void RadarDeviceMonitor::onDetectionFinished()
{
    // The exchange fetches and clears the wish for a rerun in one step; Running is set before the
    // request goes out, so that calls during the new pass are merged again.
    if (m_requestState.exchange(Idle) == RerunWanted)
    {
        m_requestState.store(Running);
        emit detectDeviceRequest();
    }
}

void RadarDeviceMonitor::onNewDeviceDetected(QString name, QString uuid, qdx_Device_Shield_Type_t type)
{
    m_offeredNames.insert(name);
    emit deviceAdded(std::make_shared<RadarDeviceProxy>(m_coordinator, name, uuid, static_cast<int>(type)));
}

void RadarDeviceMonitor::onDeviceRemoved(QString name)
{
    m_offeredNames.remove(name);
    emit deviceRemoved(name);
}

void RadarDeviceMonitor::unregisterAll()
{
    // The set is emptied before the first signal, so a slot that calls back into this object finds
    // no name to withdraw twice.
    const QSet<QString> names = std::exchange(m_offeredNames, {});
    for (const QString& name : names)
        emit deviceRemoved(name);
}
