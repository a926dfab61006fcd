/*
 * Runs posted tasks on a fixed set of threads that share one job list, one mutex and one condition
 * variable. Each thread takes the first job whose queue is below its limit, runs it unlocked, then
 * gives the queue's slot back and wakes the others.
 */
#include "launcher/http/WorkerPool.h"

namespace launcher::http
{

void WorkerPool::start(int threads)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

void WorkerPool::post(std::string queue, Task task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({std::move(queue), std::move(task)});
    }
    cv_.notify_one();
}

void WorkerPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    // Joined without the lock, which the workers need to finish; a task must not call stop, as its
    // thread would join itself.
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

void WorkerPool::run()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            auto next = jobs_.end();
            // The iterator found here stays valid because the lock is held until the job is
            // erased.
            cv_.wait(lock, [&] { return stopping_ || (next = nextJob()) != jobs_.end(); });
            if (stopping_)
                return;
            job = std::move(*next);
            jobs_.erase(next);
            if (!job.queue.empty())
                ++busyPerQueue_[job.queue];
        }
        job.task();
        job.task = nullptr; // what it holds goes before the queue's slot is freed
        if (job.queue.empty())
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Idle queues are erased, so the map holds only names with running tasks.
            if (--busyPerQueue_[job.queue] == 0)
                busyPerQueue_.erase(job.queue);
        }
        // A job of this queue may wait for the thread just freed.
        cv_.notify_all();
    }
}

std::deque<WorkerPool::Job>::iterator WorkerPool::nextJob()
{
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
    {
        // With perQueue 2 and two "a" tasks running, a third "a" is passed over and a later "b"
        // starts first.
        if (it->queue.empty())
            return it;
        auto busy = busyPerQueue_.find(it->queue);
        if (busy == busyPerQueue_.end() || busy->second < perQueue_)
            return it;
    }
    return jobs_.end();
}

} // namespace launcher::http
