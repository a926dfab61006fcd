#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace launcher::http
{

// Threads that run tasks in the order they were posted. Tasks of one named
// queue occupy at most perQueue threads at a time, so that one queue's slow
// tasks cannot take every thread; tasks of the empty queue have no limit.
class WorkerPool
{
public:
    using Task = std::function<void()>;

    explicit WorkerPool(int perQueue) : perQueue_(perQueue) {}
    ~WorkerPool() { stop(); }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void start(int threads);
    void post(std::string queue, Task task);
    // Drops the tasks not begun, waits for those running.
    void stop();

private:
    struct Job
    {
        std::string queue;
        Task task;
    };

    void run();
    // locked: the first job whose queue has a thread to spare.
    std::deque<Job>::iterator nextJob();

    const int perQueue_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::deque<Job> jobs_;
    std::unordered_map<std::string, int> busyPerQueue_;
    std::vector<std::thread> threads_;
};

} // namespace launcher::http
