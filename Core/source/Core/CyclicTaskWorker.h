#pragma once

#include <Core/IWorker.h>

#include <functional>
#include <memory>

class QThread;

// Calls a task again and again on a thread of its own, back to back, until
// the task returns false or the worker is stopped. onStart and onFinish run
// once on that thread around the loop. A worker runs once; a new run takes a
// new worker.
//
// stop() asks the loop to end (interruption request and event-loop quit) and
// waits for the thread up to the stop timeout, 3000 ms. A thread that has not
// ended by then is never terminated, since it may hold a lock: the stop is
// logged, the loop is abandoned (no further task call, no onFinish) and the
// thread deletes itself once the task's current call returns. The caller is
// never blocked beyond the timeout.
class SORVAN_CORE_EXPORT CyclicTaskWorker : public IWorker
{
    Q_OBJECT

public:
    static constexpr int defaultStopTimeoutMs = 3000;

    CyclicTaskWorker(std::function<bool()> task, std::function<void()> onStart,
                     std::function<void()> onFinish);
    // Stops the run first.
    ~CyclicTaskWorker() override;

    // True while a thread exists and runs, also after the task returned false.
    bool isRunning() override;
    // Starts the thread at time-critical priority; a second start is ignored.
    void start() override;
    void stop() override;

    // How long stop() waits for the thread.
    void setStopTimeoutMs(int milliseconds);

public slots:
    // The loop; runs on the worker's thread when it starts.
    void doWork();

private:
    struct Loop;
    static void runLoop(const std::shared_ptr<Loop>& loop);

    std::shared_ptr<Loop> m_loop;
    QThread* m_thread = nullptr;
    int m_stopTimeoutMs = defaultStopTimeoutMs;
};
