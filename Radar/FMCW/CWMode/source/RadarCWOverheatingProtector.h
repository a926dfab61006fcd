#pragma once
// Keeps a CW emission within a duty cycle: on a worker thread of its own it
// switches the emission off after dutyCycle x period / 100 ms and on again
// after the rest of the period, over and over, through the CW controller.
//
// stop() ends the cycle promptly and switches nothing itself: the emission
// stays in the phase it was in (the current SDK call completes), and no
// emission is started once a stop was requested. The owner then decides the
// emission's state through the controller.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class CyclicTaskWorker;
class RadarCWController;

class RadarCWOverheatingProtector : public QObject
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the protector; no parent.
    // A duty cycle above 100 counts as 100.
    RadarCWOverheatingProtector(RadarCWController* controller, uint8_t dutyCycle);
    // Stops the cycle and waits for its thread (bounded by the worker's stop).
    ~RadarCWOverheatingProtector() override;

    // Milliseconds of one on-and-off cycle; 0 until set.
    void setPeriod(uint64_t milliseconds);
    uint64_t period() const { return m_period; }
    uint8_t dutyCycle() const { return m_dutyCycle; }

    // Runs the cycle on a new worker; a running one is stopped and replaced.
    void start();
    // Wakes the current wait and waits for the worker's thread to end.
    void stop();
    bool isRunning() const;

public slots:
    // One on phase and one off phase, on the worker's thread; false ends the
    // cycle (a stop was requested, or switching the emission failed).
    bool work();

private:
    // Waits up to milliseconds; false when a stop was requested (also before
    // or without a wait).
    bool waitUnlessStopped(uint64_t milliseconds);
    void requestStop();

    std::atomic<uint64_t> m_period{0};
    uint8_t m_dutyCycle;
    std::condition_variable m_wake;
    std::mutex m_wakeMutex;
    bool m_stopRequested = false;
    RadarCWController* m_controller;
    std::unique_ptr<CyclicTaskWorker> m_worker;
};
