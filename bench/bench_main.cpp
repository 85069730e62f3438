// The benchmark program: a headless Qt application (offscreen platform unless another one is
// asked for), Google Benchmark's flags, the console report, then the summaries.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "bench_hooks.h"

namespace dravo::bench {

namespace {
// A function-local static, so that registrations made from other files' static initialisers find
// the list already built, whatever order the files initialise in.
std::vector<Summary>& Summaries() {
    static std::vector<Summary> list;
    return list;
}
std::vector<std::function<void()>>& Teardowns() {
    static std::vector<std::function<void()>> list;
    return list;
}

// The console report, keeping every run for the summaries.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    // Each batch is kept before it is printed, so the summaries see every run in the order
    // reported, aggregates included.
    void ReportRuns(const std::vector<Run>& reports) override {
        runs.insert(runs.end(), reports.begin(), reports.end());
        benchmark::ConsoleReporter::ReportRuns(reports);
    }
    Runs runs;
};
}  // namespace

int AddSummary(Summary summary) {
    Summaries().push_back(std::move(summary));
    return 0;
}

int AddTeardown(std::function<void()> teardown) {
    Teardowns().push_back(std::move(teardown));
    return 0;
}

// The returned pointer points into `runs`. A median aggregate returns at once; otherwise the last
// plain run wins. For example, three repetitions followed by mean, median and stddev return the
// median.
const benchmark::BenchmarkReporter::Run* FindRun(const Runs& runs, const std::string& name) {
    const benchmark::BenchmarkReporter::Run* last = nullptr;
    for (const auto& run : runs) {
        if (run.run_name.str() != name || run.error_occurred) continue;
        if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate) {
            if (run.aggregate_name == "median") return &run;
        } else {
            last = &run;
        }
    }
    return last;
}

}  // namespace dravo::bench

int main(int argc, char** argv) {
    // The variable is set only when empty, and before QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // QApplication has already taken out the Qt arguments it knows, so any argument left over that
    // Google Benchmark does not know ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    using Reporter = dravo::bench::CollectingReporter;
    // Colour goes only to a terminal; piped output gets plain tabular counters.
    Reporter reporter(isatty(fileno(stdout)) ? Reporter::OO_Defaults : Reporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::fflush(stdout);
    std::printf("\n");
    for (const auto& summary : dravo::bench::Summaries()) summary(reporter.runs);
    std::fflush(stdout);

    // This runs while `app` still exists, before main returns and destroys it.
    for (const auto& teardown : dravo::bench::Teardowns()) teardown();
    benchmark::Shutdown();
    return 0;
}
