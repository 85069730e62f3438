// The game profiles' look at the processes, over a process folder of 500 processes laid out as
// /proc lays them out (a numeric folder each, holding `comm` and `cmdline`; a few of them Wine's,
// with cut names):
//
//   GameWatch/Scan        the look the timer takes every 2 s once the processes are known: the
//                         folder listed and the names due read again; nothing started or ended
//   GameWatch/Watcher     GameWatcher::Scan with a table of 20 games, none of them running: the
//                         same look and what the watcher does with it
//   GameWatch/FirstScan   the first look, which reads every name and the command lines it needs
//                         (a new scanner each time)
//   GameWatch/ThisComputer  the look at this computer's own /proc, whatever runs on it
//
// Time is CPU time (the first looks that read every process are not timed). Counters:
//   scans/s       looks per second of that time
//   core_%        the share of one core at one look every 2 s (the goal: under 0.1)
//   processes     how many processes a look saw
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "bench_hooks.h"
#include "common/prompts.h"
#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "profiles/game_watcher.h"
#include "profiles/process_scan.h"
#include "profiles/profile_controller.h"
#include "settings/oskel_config.h"
#include "simulated_bus.h"

namespace dravo::bench {
namespace {

constexpr int kProcesses = 500;
constexpr double kLookEverySeconds = 2.0;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// 500 processes: shells, desktop programs, kernel threads (no command line) and a few Wine
// processes whose names were cut.
std::unique_ptr<QTemporaryDir> MakeProcTree() {
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) return nullptr;
    for (int i = 0; i < kProcesses; ++i) {
        const int pid = 1000 + i * 7;
        const QString folder = dir->filePath(QString::number(pid));
        QDir().mkpath(folder);
        // A kernel thread (a cut name, no command line), a game run through Proton, a shell, a
        // browser's helper, and programs of every other kind.
        struct Kind {
            QByteArray comm, cmdline;
        };
        const Kind kinds[] = {
            {"kworker/u4:2-ev", {}},
            {"AC2-Win64-Shipp", QByteArray("Z:\\games\\acc\\AC2-Win64-Shipping.exe\0", 36)},
            {"bash", QByteArray("/bin/bash\0", 10)},
            {"Web Content", QByteArray("/usr/lib/firefox/firefox\0-contentproc\0", 38)},
        };
        const Kind kind = i % 10 < 4 ? kinds[i % 10]
                                     : Kind{"proc" + QByteArray::number(i),
                                            "/usr/bin/proc" + QByteArray::number(i) + '\0'};
        const QByteArray& comm = kind.comm;
        const QByteArray& cmdline = kind.cmdline;
        WriteFile(folder + QStringLiteral("/comm"), comm + '\n');
        WriteFile(folder + QStringLiteral("/cmdline"), cmdline);
    }
    return dir;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `cpuSeconds`: the CPU time of the timed loop.
void Count(benchmark::State& state, double cpuSeconds, int processes) {
    state.counters["scans/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const double perLook = state.iterations() > 0 ? cpuSeconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["core_%"] = perLook / kLookEverySeconds * 100.0;
    state.counters["processes"] = processes;
}

// The steady state: every process older than the scanner's young ones.
void WarmUp(const std::function<void()>& scan) {
    for (quint32 i = 0; i <= profiles::ProcessScanner::kYoungScans; ++i) scan();
}

void BM_Scan(benchmark::State& state) {
    const auto tree = MakeProcTree();
    if (!tree) return state.SkipWithError("no temporary folder");
    profiles::ProcessScanner scanner(tree->path());
    WarmUp([&] { scanner.Scan(); });
    const double start = ThreadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(scanner.Scan());
    const double cpu = ThreadCpuSeconds() - start;
    if (scanner.Count() != kProcesses) state.SkipWithError("the scanner did not see every process");
    Count(state, cpu, scanner.Count());
}
BENCHMARK(BM_Scan)->Name("GameWatch/Scan")->Unit(benchmark::kMicrosecond);

void BM_Watcher(benchmark::State& state) {
    const auto tree = MakeProcTree();
    QTemporaryDir dir;
    if (!tree || !dir.isValid()) return state.SkipWithError("no temporary folder");
    TOskelConfig config;
    config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
    HidController hid(std::make_unique<sim::SimulatedBus>());
    WheelBaseLink link(hid);
    ShifterLink shifters(hid);
    struct NoPrompts : Prompts {
        void Information(const QString&, const QString&) override {}
        Answer Warning(const QString&, const QString&) override { return Answer::Cancel; }
        bool Question(const QString&, const QString&) override { return false; }
        std::optional<QString> InputText(const QString&, const QString&, const QString&) override {
            return std::nullopt;
        }
        std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override {
            return std::nullopt;
        }
        std::optional<QString> OpenFileName(const QString&, const QString&) override { return std::nullopt; }
    } prompts;
    ProfileController profiles(config, link, shifters, prompts, dir.filePath(QStringLiteral("profiles")));
    profiles.LoadNames();
    GameWatcher watcher(profiles, link, tree->path());
    profiles::GameProfileTable table;
    for (int i = 0; i < 20; ++i) table.games.append({QStringLiteral("game%1.exe").arg(i), QStringLiteral("2")});
    watcher.SetTable(table);
    WarmUp([&] { watcher.Scan(); });
    const double start = ThreadCpuSeconds();
    for (auto _ : state) watcher.Scan();
    const double cpu = ThreadCpuSeconds() - start;
    if (!watcher.RunningGames().isEmpty()) state.SkipWithError("a game was found where none runs");
    Count(state, cpu, watcher.Scanner().Count());
}
BENCHMARK(BM_Watcher)->Name("GameWatch/Watcher")->Unit(benchmark::kMicrosecond);

void BM_FirstScan(benchmark::State& state) {
    const auto tree = MakeProcTree();
    if (!tree) return state.SkipWithError("no temporary folder");
    int seen = 0;
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        profiles::ProcessScanner scanner(tree->path());
        scanner.Scan();
        seen = scanner.Count();
    }
    Count(state, ThreadCpuSeconds() - start, seen);
}
BENCHMARK(BM_FirstScan)->Name("GameWatch/FirstScan")->Unit(benchmark::kMicrosecond);

void BM_ThisComputer(benchmark::State& state) {
    profiles::ProcessScanner scanner;
    WarmUp([&] { scanner.Scan(); });
    if (scanner.Count() == 0) return state.SkipWithError("no /proc here");
    const double start = ThreadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(scanner.Scan());
    Count(state, ThreadCpuSeconds() - start, scanner.Count());
}
BENCHMARK(BM_ThisComputer)->Name("GameWatch/ThisComputer")->Unit(benchmark::kMicrosecond);

const int summary = AddSummary([](const Runs& runs) {
    std::printf(
        "Game profiles, one look at the processes every %.0f s (goal: well under 2 ms a look, under 0.1 %% "
        "of one core):\n",
        kLookEverySeconds);
    for (const char* name : {"GameWatch/Scan", "GameWatch/Watcher", "GameWatch/FirstScan", "GameWatch/ThisComputer"}) {
        const auto* run = FindRun(runs, name);
        if (!run) {
            std::printf("  %-24s not run\n", name);
            continue;
        }
        const double perLook = run->GetAdjustedCPUTime();  // microseconds
        const auto processes = run->counters.find("processes");
        std::printf("  %-24s %7.0f us of CPU a look at %.0f processes: %.4f %% of one core\n", name, perLook,
                    processes == run->counters.end() ? 0.0 : processes->second.value,
                    perLook / (kLookEverySeconds * 1e6) * 100.0);
    }
});

}  // namespace
}  // namespace dravo::bench
