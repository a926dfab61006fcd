// The worker pool keeps threads for other queues while one queue's tasks
// wait: a tool whose files are slow cannot take every worker.
#include "launcher/http/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace launcher::http
{
namespace
{

TEST(WorkerPool, AQueueOfWaitingTasksLeavesThreadsForTheOthers)
{
    WorkerPool pool(2);
    pool.start(4);
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    int slowRunning = 0;
    int slowMost = 0;
    int othersDone = 0;
    constexpr int kSlow = 12;
    for (int i = 0; i < kSlow; ++i)
        pool.post("slow",
                  [&]
                  {
                      std::unique_lock<std::mutex> lock(m);
                      slowMost = std::max(slowMost, ++slowRunning);
                      cv.notify_all();
                      cv.wait(lock, [&] { return released; });
                      --slowRunning;
                  });
    for (const char* queue : {"b", "c", "", "b", ""})
        pool.post(queue,
                  [&]
                  {
                      std::lock_guard<std::mutex> lock(m);
                      ++othersDone;
                      cv.notify_all();
                  });
    {
        // Bounded generously: the other tasks need free threads, not time.
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return othersDone == 5 && slowRunning == 2; }))
            << othersDone << " other tasks done, " << slowRunning << " slow ones running";
        EXPECT_EQ(slowMost, 2);
        released = true;
        cv.notify_all();
    }
    pool.stop();
}

} // namespace
} // namespace launcher::http
