#pragma once
// A console reporter of Google Benchmark that keeps each benchmark's figure
// for the ratios a program prints, and reports every run that ended in an
// error as a measurement that could not run (see BenchOutcome.h).

#include "BenchOutcome.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench
{
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                fail(run.benchmark_name(), run.error_message);
                continue;
            }
            const double time = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate)
            {
                m_aggregates[run.benchmark_name()] = time;
                continue;
            }
            // On a shared machine the fastest repetition is the figure least
            // disturbed by other load.
            const std::string& name = run.run_name.function_name;
            const auto it = m_fastest.find(name);
            if (it == m_fastest.end() || time < it->second)
                m_fastest[name] = time;
        }
    }

    // The fastest repetition of the benchmark function, 0 when none ran.
    double fastest(const std::string& function) const
    {
        const auto it = m_fastest.find(function);
        return it == m_fastest.end() ? 0.0 : it->second;
    }

    // The median of the benchmark's repetitions when they were aggregated,
    // else its single run; 0 when none ran.
    double median(const std::string& name) const
    {
        const auto it = m_aggregates.find(name + "_median");
        return it != m_aggregates.end() ? it->second : fastest(name);
    }

    // Both figures of a ratio; a missing one is reported as failed.
    bool have(double numerator, double denominator, const std::string& ratio) const
    {
        return check(numerator > 0.0 && denominator > 0.0, ratio, "a benchmark it needs did not run");
    }

private:
    std::map<std::string, double> m_fastest;
    std::map<std::string, double> m_aggregates;
};

// Runs the benchmarks the command line selects; none at all is a failure.
inline void runBenchmarks(Reporter& reporter)
{
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0)
        fail("anything", "no benchmark was selected");
}
} // namespace bench
