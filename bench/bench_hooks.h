#pragma once
// What the benchmark programs' main() runs around the benchmarks: summaries printed after the
// run (from the runs as they were reported) and clean-ups that must happen while the
// application object still exists (windows, loggers).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace dravo::bench {

using Runs = std::vector<benchmark::BenchmarkReporter::Run>;
using Summary = std::function<void(const Runs& runs)>;

// Both return a dummy value so that a file can register at static initialisation.
int AddSummary(Summary summary);
int AddTeardown(std::function<void()> teardown);

// The run to quote for `name`: its median when repetitions ran, else its last measured run.
// Nothing when the benchmark did not run (filtered out, skipped with an error).
const benchmark::BenchmarkReporter::Run* FindRun(const Runs& runs, const std::string& name);

}  // namespace dravo::bench
