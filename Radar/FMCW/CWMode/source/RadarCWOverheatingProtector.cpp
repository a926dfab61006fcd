/*
 * A worker runs work() over and over, and each phase is a wait that requestStop can cut short
 * through m_stopRequested and m_wake. The emission should already be on at start(), since work()
 * waits out the on phase before its first switch.
 */
#include <Radar/FMCW/CWMode/RadarCWOverheatingProtector.h>

#include <Radar/FMCW/CWMode/RadarCWController.h>

#include <Core/CyclicTaskWorker.h>

#include <algorithm>
#include <chrono>

RadarCWOverheatingProtector::RadarCWOverheatingProtector(RadarCWController* controller, uint8_t dutyCycle)
    : m_dutyCycle(std::min<uint8_t>(dutyCycle, 100)), m_controller(controller)
{
}

RadarCWOverheatingProtector::~RadarCWOverheatingProtector()
{
    requestStop();
    m_worker.reset();
}

void RadarCWOverheatingProtector::setPeriod(uint64_t milliseconds)
{
    m_period = milliseconds;
}

void RadarCWOverheatingProtector::start()
{
    if (m_worker)
    {
        requestStop();
        m_worker.reset();
    }
    {
        // Cleared only after the old worker is gone, so that worker cannot miss its stop.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopRequested = false;
    }
    m_worker = std::make_unique<CyclicTaskWorker>([this] { return work(); }, nullptr, nullptr);
    m_worker->start();
}

void RadarCWOverheatingProtector::stop()
{
    requestStop();
    if (m_worker)
        m_worker->stop();
}

bool RadarCWOverheatingProtector::isRunning() const
{
    return m_worker && m_worker->isRunning();
}

void RadarCWOverheatingProtector::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

bool RadarCWOverheatingProtector::waitUnlessStopped(uint64_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // The predicate also catches a stop requested before the wait and ignores spurious wake-ups.
    if (milliseconds >= 1)
        m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopRequested; });
    return !m_stopRequested;
}

bool RadarCWOverheatingProtector::work()
{
    const uint64_t period = m_period;
    // A duty cycle of 30 and a period of 1000 give 300 ms on and 700 ms off; both divisions round
    // down.
    const uint64_t onMs = m_dutyCycle * period / 100;
    if (!waitUnlessStopped(onMs))
        return false;
    if (!m_controller->stopEmission())
        return false;
    const uint64_t offMs = (100u - m_dutyCycle) * period / 100;
    if (!waitUnlessStopped(offMs))
        return false;
    return m_controller->startEmission();
}
