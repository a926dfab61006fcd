/*
 * Runs CyclicTaskWorker with small functions that record letters, counters or flags, then checks
 * their order, their thread and how often they ran. A typical test starts the worker, polls with
 * waitFor() until the task has got far enough, stops or destroys the worker and looks at the
 * record. The functions run on the worker's thread, so what they share with the test is atomic or
 * guarded by a mutex.
 */
#include "LogCapture.h"

#include <Core/CyclicTaskWorker.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// What the three functions saw, in order, and on which thread.
struct Trace
{
    void add(char event)
    {
        QMutexLocker lock(&mutex);
        events.append(event);
    }
    QString text() const
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    mutable QMutex mutex;
    QString events;
};

// Polls about every millisecond and gives up with false after the timeout. It runs this thread's
// events between polls, so conditions that depend on them can come true.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions pending when called outside an event loop, so
        // they are sent explicitly. Without this a deleteLater() on an object of this thread would
        // not take effect here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(CyclicTaskWorker, EmptyTaskRunsNothingButKeepsTheThread)
{
    Trace trace;
    CyclicTaskWorker worker(
        nullptr, [&] { trace.add('s'); }, [&] { trace.add('f'); });
    worker.start();
    EXPECT_TRUE(worker.isRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(worker.isRunning());
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    // Without a task, the start and finish functions are not called either.
    EXPECT_EQ(trace.text(), QString());
}

TEST(CyclicTaskWorker, TaskReturningFalseRunsOnceBetweenStartAndFinish)
{
    Trace trace;
    std::atomic<QThread*> taskThread{nullptr};
    CyclicTaskWorker worker(
        [&]
        {
            taskThread = QThread::currentThread();
            trace.add('t');
            return false;
        },
        [&] { trace.add('s'); }, [&] { trace.add('f'); });
    worker.start();
    // Waits for all three letters, since the finish function runs after the task has returned.
    ASSERT_TRUE(waitFor([&] { return trace.text().size() == 3; }));
    EXPECT_EQ(trace.text(), QStringLiteral("stf"));
    EXPECT_NE(taskThread.load(), QThread::currentThread());
    // The thread lives on after the loop until stop.
    EXPECT_TRUE(worker.isRunning());
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    // The finish function ran when the loop ended; stop() must not run it a second time.
    EXPECT_EQ(trace.text(), QStringLiteral("stf"));
}

TEST(CyclicTaskWorker, TaskIsCalledUntilItReturnsFalse)
{
    std::atomic<int> calls{0};
    // Calls 1 to 999 return true and the 1000th returns false. The short sleep below gives a wrong
    // extra call time to show.
    CyclicTaskWorker worker([&] { return ++calls < 1000; }, nullptr, nullptr);
    worker.start();
    ASSERT_TRUE(waitFor([&] { return calls.load() == 1000; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calls.load(), 1000);
}

TEST(CyclicTaskWorker, StopWithoutStartDoesNothing)
{
    bool called = false;
    // The assignment yields true, so a task started by mistake would also keep cycling.
    CyclicTaskWorker worker([&] { return called = true; }, nullptr, nullptr);
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(called);
}

TEST(CyclicTaskWorker, SecondStartIsIgnored)
{
    std::atomic<int> starts{0};
    CyclicTaskWorker worker([] { return false; }, [&] { ++starts; }, nullptr);
    worker.start();
    // Created after the first start, so the warning can only come from the second.
    LogCapture log;
    worker.start();
    worker.stop();
    EXPECT_EQ(starts.load(), 1);
    EXPECT_TRUE(log.contains(QtWarningMsg, "already started"));
}

// stop() lets a call in progress complete and makes no further call.
TEST(CyclicTaskWorker, StopWaitsForTheCurrentCall)
{
    Trace trace;
    std::atomic<bool> inCall{false};
    CyclicTaskWorker worker(
        [&]
        {
            inCall = true;
            trace.add('t');
            // Long enough for stop() to arrive during the call. The task then returns true, yet
            // the trace holds a single 't'.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        },
        nullptr, [&] { trace.add('f'); });
    worker.start();
    ASSERT_TRUE(waitFor([&] { return inCall.load(); }));
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(trace.text(), QStringLiteral("tf"));
}

// A task that does not return is never killed: stop() gives up after its
// timeout, onFinish does not run, and the thread cleans up once it ends.
TEST(CyclicTaskWorker, StuckTaskIsAbandonedNotTerminated)
{
    std::atomic<bool> release{false};
    std::atomic<bool> inCall{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    // Held by the task's closure, so that the weak pointer expires when the worker's functions are
    // destroyed.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    {
        auto worker = std::make_unique<CyclicTaskWorker>(
            [&calls, &inCall, &release, alive]
            {
                ++calls;
                inCall = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return true;
            },
            nullptr, [&] { finished = true; });
        // Drops the test's own reference; otherwise the weak pointer would never expire.
        alive.reset();
        worker->setStopTimeoutMs(100);
        worker->start();
        ASSERT_TRUE(waitFor([&] { return inCall.load(); }));

        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        worker->stop();
        EXPECT_LT(timer.elapsed(), 2000);
        // Slightly under the 100 ms timeout, to allow for timer rounding.
        EXPECT_GE(timer.elapsed(), 90);
        EXPECT_FALSE(worker->isRunning());
        EXPECT_TRUE(log.contains(QtWarningMsg, "did not return within"));
        // Destroying the worker while its abandoned call still runs is safe.
        worker.reset();
    }
    // The task still refers to this test's local variables, so it has to be let go and waited for
    // before the test returns.
    release = true;
    // The abandoned run ends after the current call; its thread object is
    // then deleted by this thread's event loop, which drops the functions.
    EXPECT_TRUE(waitFor([&] { return watch.expired(); }));
    // The released call returned true, but no second call may follow an abandoned stop.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(finished.load());
}

TEST(CyclicTaskWorker, DestroyingARunningWorkerStopsIt)
{
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};
    auto worker = std::make_unique<CyclicTaskWorker>(
        [&]
        {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        },
        nullptr, [&] { finished = true; });
    worker->start();
    // More than two calls show that the task is cycling when the worker is destroyed.
    ASSERT_TRUE(waitFor([&] { return calls.load() > 2; }));
    worker.reset();
    EXPECT_TRUE(finished.load());
    // Read after the destructor has returned. A loop still running would add several calls during
    // the 20 ms sleep.
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls.load(), after);
}
