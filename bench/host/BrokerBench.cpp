// The views a mode takes of every frame (one matrix per antenna and the cube)
// against the anchor of handing the shared frame on, in the same run.

#include "../BenchReporter.h"
#include "Broker.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr uint8_t kAntennas = 4;

SharedFrame makeFrame(Broker& broker)
{
    return broker.createFrame(kAntennas, 64, 128);
}

// Anchor: one copy of the frame pointer per antenna and one for the cube.
void BM_Anchor_SharedFrameCopies(benchmark::State& state)
{
    Broker broker(nullptr);
    const SharedFrame frame = makeFrame(broker);
    if (!frame)
    {
        state.SkipWithError("the broker made no frame");
        return;
    }
    for (auto _ : state)
    {
        for (uint8_t i = 0; i <= kAntennas; ++i)
        {
            SharedFrame copy = frame;
            benchmark::DoNotOptimize(copy);
        }
    }
}
BENCHMARK(BM_Anchor_SharedFrameCopies);

void BM_AntennaMatricesAndCube(benchmark::State& state)
{
    Broker broker(nullptr);
    const SharedFrame frame = makeFrame(broker);
    if (!frame || !broker.antennaMatrix(frame, kAntennas - 1) || !broker.frameCube(frame))
    {
        state.SkipWithError("the broker made no frame, or no view of it");
        return;
    }
    for (auto _ : state)
    {
        for (uint8_t i = 0; i < kAntennas; ++i)
        {
            auto matrix = broker.antennaMatrix(frame, i);
            benchmark::DoNotOptimize(matrix);
        }
        auto cube = broker.frameCube(frame);
        benchmark::DoNotOptimize(cube);
    }
}
BENCHMARK(BM_AntennaMatricesAndCube);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::Reporter reporter;
    bench::runBenchmarks(reporter);
    return bench::exitCode();
}
