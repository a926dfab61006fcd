// The cost of one turn of the cyclic worker's loop, against calling the same
// task in a plain loop on one thread in the same run. The worker adds only
// the interruption check per turn: no sleep, no allocation, no event
// processing.
#include "../BenchReporter.h"

#include <Core/CyclicTaskWorker.h>

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace
{
constexpr long turns = 2000000;

// A task of the size of a quick check: count and stop at the end.
struct Counter
{
    long count = 0;
    bool operator()() { return ++count < turns; }
};

void plainLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        Counter counter;
        std::function<bool()> task = std::ref(counter);
        while (task())
        {
        }
        benchmark::DoNotOptimize(counter.count);
    }
    state.SetItemsProcessed(state.iterations() * turns);
}

void workerLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Counter counter;
        std::atomic<bool> done{false};
        CyclicTaskWorker worker(std::ref(counter), nullptr, [&done] { done = true; });
        state.ResumeTiming();
        worker.start();
        while (!done.load(std::memory_order_acquire))
            std::this_thread::yield();
        if (counter.count != turns)
            state.SkipWithError("the worker stopped before the task's end");
        state.PauseTiming();
        worker.stop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * turns);
}

} // namespace

BENCHMARK(plainLoop)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
BENCHMARK(workerLoop)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    const double plain = reporter.fastest("plainLoop");
    const double worker = reporter.fastest("workerLoop");
    if (reporter.have(worker, plain, "the worker turn against a plain loop turn"))
        std::printf("worker turn: %.2f x plain loop turn (%.1f ns vs %.1f ns; includes thread start)\n",
                    worker / plain, worker * 1e6 / turns, plain * 1e6 / turns);
    return bench::exitCode();
}
