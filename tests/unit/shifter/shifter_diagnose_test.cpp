// The Shifter page's Diagnose run without a window: the verdicts, the order and colours of the
// log lines, the early end of a wait, repeated runs, refusal while running and cancelling.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "shifter/shifter_diagnose.h"
#include "unit/sim/sim_test_support.h"

namespace dravo {
namespace {

using simtest::EnsureApp;
using simtest::Spin;
using simtest::WaitUntil;

constexpr int kGenerousMs = 20000;
constexpr int kRequests = 6;

// Short waits for runs that reach their limits; long ones where the run must not wait at all.
ShifterDiagnose::Timing ShortTiming() { return {.dataWaitMs = 20, .requestGapMs = 1, .requests = kRequests, .progressMs = 1}; }
ShifterDiagnose::Timing LongWaits() { return {.dataWaitMs = 600000, .requestGapMs = 1, .requests = kRequests, .progressMs = 1}; }

// Every signal of the diagnose but Progress as one line each, in order; Progress on its own.
class Journal : public QObject {
public:
    explicit Journal(ShifterDiagnose& d) {
        connect(&d, &ShifterDiagnose::Log, this, [this](int level, const QString& text) {
            events << QStringLiteral("log %1 %2").arg(level).arg(text);
            After();
        });
        connect(&d, &ShifterDiagnose::LogPiece, this, [this](int level, const QString& text, uint32_t rgb, bool cont) {
            events << QStringLiteral("piece %1 [%2] %3 %4")
                          .arg(level)
                          .arg(text)
                          .arg(rgb, 6, 16, QLatin1Char('0'))
                          .arg(cont ? QStringLiteral("append") : QStringLiteral("new"));
            After();
        });
        connect(&d, &ShifterDiagnose::RequestFirmware, this, [this] {
            events << QStringLiteral("request");
            After();
        });
        connect(&d, &ShifterDiagnose::LoadConfig, this, [this] {
            events << QStringLiteral("load config");
            After();
        });
        connect(&d, &ShifterDiagnose::RunningChanged, this, [this](bool on) {
            events << QStringLiteral("running %1").arg(on ? "on" : "off");
            After();
        });
        connect(&d, &ShifterDiagnose::Finished, this, [this](const ShifterDiagnoseResult& r) {
            const auto word = [](bool pass) { return pass ? QStringLiteral("pass") : QStringLiteral("fail"); };
            events << QStringLiteral("finished %1 %2 %3").arg(word(r.readWrite), word(r.dataOut), word(r.dataIn));
            After();
        });
        connect(&d, &ShifterDiagnose::Progress, this, [this](const QString& step, int percent) {
            progress.push_back({step, percent});
            After();
        });
    }
    int Count(const QString& event) const { return static_cast<int>(events.count(event)); }

    QStringList events;
    std::vector<std::pair<QString, int>> progress;
    std::function<void()> after;  // called after each signal was recorded

private:
    void After() {
        if (after) after();
    }
};

QStringList Verdict(const char* caption, bool pass) {
    return {QStringLiteral("piece 0 [%1] c0c0c0 new").arg(QLatin1String(caption)),
            pass ? QStringLiteral("piece 0 [PASS] 008000 append") : QStringLiteral("piece 0 [FAIL] ff0000 append")};
}

// The whole journal of one run that was not canceled.
QStringList RunJournal(bool rw, bool out, bool in) {
    QStringList j{QStringLiteral("log 0 =====DIAG BEGIN====="), QStringLiteral("running on")};
    j << Verdict("[DIAG]Device R/W Access - ", rw) << Verdict("[DIAG]Device DataOut - ", out);
    for (int i = 0; i < kRequests; ++i) j << QStringLiteral("request");
    j << Verdict("[DIAG]Device DataIn - ", in);
    j << QStringLiteral("load config") << QStringLiteral("log 0 =====DIAG END=====")
      << QStringLiteral("finished %1 %2 %3")
             .arg(QLatin1String(rw ? "pass" : "fail"), QLatin1String(out ? "pass" : "fail"),
                  QLatin1String(in ? "pass" : "fail"))
      << QStringLiteral("running off");
    return j;
}

class ShifterDiagnoseTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }

    // The shifter answers the first `n` firmware requests of each run, at once.
    void AnswerFirst(ShifterDiagnose& d, int n) {
        answered = 0;
        QObject::connect(&d, &ShifterDiagnose::RequestFirmware, &d, [this, &d, n] {
            if (answered < n) {
                ++answered;
                d.CountDataIn();
            }
        });
    }
    static bool RunToEnd(ShifterDiagnose& d) { return WaitUntil([&] { return !d.Running(); }, kGenerousMs); }

    int answered = 0;
};

struct RunCase {
    const char* name;
    bool readWriteOk;
    int buttonReports;  // arriving during the data-out wait
    int answers;        // of the six firmware requests
    bool outPass;
    bool inPass;
};

class ShifterDiagnoseRuns : public ShifterDiagnoseTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ShifterDiagnoseRuns, LogTheVerdictsInOrder) {
    const RunCase& c = GetParam();
    ShifterDiagnose d(ShortTiming());
    Journal j(d);
    AnswerFirst(d, c.answers);

    d.Start(c.readWriteOk);
    ASSERT_TRUE(d.Running());
    for (int i = 0; i < c.buttonReports; ++i) d.CountDataOut();
    ASSERT_TRUE(RunToEnd(d));

    EXPECT_EQ(j.events, RunJournal(c.readWriteOk, c.outPass, c.inPass));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShifterDiagnoseRuns,
    ::testing::Values(RunCase{"all_arrive", true, 6, 6, true, true},
                      RunCase{"five_of_six_pass", true, 5, 5, true, true},
                      RunCase{"four_of_six_fail", true, 4, 4, false, false},
                      RunCase{"silent_shifter", true, 0, 0, false, false},
                      RunCase{"no_access", false, 0, 0, false, false},
                      RunCase{"no_access_but_data_flows", false, 6, 6, true, true},
                      RunCase{"reports_without_answers", true, 6, 3, true, false},
                      RunCase{"answers_without_reports", true, 2, 6, false, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A shifter streaming button reports and answering every request is not kept waiting: both
// waits end as soon as the sixth arrival came, far ahead of their limits.
TEST_F(ShifterDiagnoseTest, AStreamingShifterEndsBothWaitsAtTheSixthArrival) {
    ShifterDiagnose d(LongWaits());
    Journal j(d);
    AnswerFirst(d, kRequests);
    QTimer stream;
    QObject::connect(&stream, &QTimer::timeout, &d, &ShifterDiagnose::CountDataOut);
    stream.start(1);

    d.Start(true);
    ASSERT_TRUE(RunToEnd(d));
    EXPECT_EQ(j.events, RunJournal(true, true, true));
}

// The sixth arrival ends the wait on the event loop's next turn, not inside the link's call.
TEST_F(ShifterDiagnoseTest, TheSixthButtonReportMovesTheRunOnLater) {
    ShifterDiagnose d(LongWaits());
    Journal j(d);
    d.Start(true);
    const QStringList before = j.events;
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();
    EXPECT_EQ(j.events, before);

    ASSERT_TRUE(WaitUntil([&] { return j.Count(QStringLiteral("request")) > 0; }, kGenerousMs));
    EXPECT_TRUE(j.events.contains(QStringLiteral("piece 0 [PASS] 008000 append")));
    d.Cancel();
}

// Every test clears its slots when it starts: a second run after the shifter went silent must
// not be passed by the first run's arrivals.
TEST_F(ShifterDiagnoseTest, ASecondRunAfterTheShifterWentSilentFailsBothDataTests) {
    ShifterDiagnose d(ShortTiming());
    AnswerFirst(d, kRequests);
    d.Start(true);
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();
    ASSERT_TRUE(RunToEnd(d));

    Journal j(d);
    answered = kRequests;  // no more answers
    d.Start(true);
    ASSERT_TRUE(RunToEnd(d));
    EXPECT_EQ(j.events, RunJournal(true, false, false));
}

// Arrivals after a wait ran out still count down, but never into the next run's verdict.
TEST_F(ShifterDiagnoseTest, LateArrivalsOfOneRunDoNotPassTheNext) {
    ShifterDiagnose d(ShortTiming());
    d.Start(true);
    ASSERT_TRUE(RunToEnd(d));
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) {
        d.CountDataOut();
        d.CountDataIn();
    }

    Journal j(d);
    d.Start(true);
    ASSERT_TRUE(RunToEnd(d));
    EXPECT_EQ(j.events, RunJournal(true, false, false));
}

// A Start while a run lasts is ignored, whether it comes from outside or from a handler of the
// run's own signals; the run goes on as if it had not come.
TEST_F(ShifterDiagnoseTest, StartWhileRunningIsIgnored) {
    ShifterDiagnose d(ShortTiming());
    Journal j(d);
    AnswerFirst(d, kRequests);
    QObject::connect(&d, &ShifterDiagnose::RequestFirmware, &d, [&] { d.Start(false); });

    d.Start(true);
    d.Start(false);
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();
    ASSERT_TRUE(RunToEnd(d));
    EXPECT_EQ(j.events, RunJournal(true, true, true));
}

// Cancel from a handler of any signal of a run, the progress included: the run ends there with
// RunningChanged(false), nothing more is requested, logged or reported, and no timer of the run
// is left to move it on.
TEST_F(ShifterDiagnoseTest, CancelFromAnyHandlerEndsTheRunThere) {
    const QStringList full = RunJournal(true, true, true);
    enum class At { Event, Progress };
    for (At at : {At::Event, At::Progress}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << (at == At::Event ? "event " : "progress ") << k);
            ShifterDiagnose d(ShortTiming());
            Journal j(d);
            AnswerFirst(d, kRequests);
            bool canceled = false;
            j.after = [&] {
                const size_t seen = at == At::Event ? static_cast<size_t>(j.events.size()) : j.progress.size();
                if (!canceled && seen == static_cast<size_t>(k)) {
                    canceled = true;
                    d.Cancel();
                }
            };
            d.Start(true);
            for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();
            ASSERT_TRUE(RunToEnd(d));
            if (!canceled) break;  // the run ended before the k-th signal
            const QStringList eventsAtCancel = j.events;
            const size_t progressAtCancel = j.progress.size();
            Spin(60);  // longer than a whole run with this timing, had its timers gone on
            EXPECT_EQ(j.events, eventsAtCancel);
            EXPECT_EQ(j.progress.size(), progressAtCancel);

            ASSERT_FALSE(j.events.isEmpty());
            EXPECT_EQ(j.events.back(), QStringLiteral("running off"));
            EXPECT_EQ(j.Count(QStringLiteral("running off")), 1);
            const QStringList before = j.events.mid(0, j.events.size() - 1);
            EXPECT_EQ(before, full.mid(0, before.size()));
            if (at == At::Event && k < full.size()) {
                EXPECT_EQ(before.size(), k);
            }
        }
    }
}

// After a cancel nothing is sent by another Cancel, and a new run starts as usual.
TEST_F(ShifterDiagnoseTest, ANewRunStartsAfterACancel) {
    ShifterDiagnose d(LongWaits());
    Journal j(d);
    d.Cancel();
    EXPECT_TRUE(j.events.isEmpty());
    d.Start(true);
    d.Cancel();
    d.Cancel();
    EXPECT_EQ(j.Count(QStringLiteral("running off")), 1);

    AnswerFirst(d, kRequests);
    j.events.clear();
    d.Start(true);
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();
    ASSERT_TRUE(RunToEnd(d));
    EXPECT_EQ(j.events, RunJournal(true, true, true));
}

// Cancel during the data-out wait, from outside the run's signals.
TEST_F(ShifterDiagnoseTest, CancelDuringTheFirstWait) {
    ShifterDiagnose d(LongWaits());
    Journal j(d);
    d.Start(true);
    Spin(20);
    d.Cancel();
    EXPECT_FALSE(d.Running());
    EXPECT_EQ(j.events.back(), QStringLiteral("running off"));
    const QStringList atCancel = j.events;
    for (int i = 0; i < ShifterDiagnose::kSlots; ++i) d.CountDataOut();  // the stream goes on
    Spin(50);
    EXPECT_EQ(j.events, atCancel);
}

// The window may destroy the diagnose in the middle of a run, from outside or from one of its
// handlers: nothing is sent afterwards and no timer of the run fires into the dead object.
TEST_F(ShifterDiagnoseTest, DestroyingARunningDiagnoseIsSafe) {
    auto d = std::make_unique<ShifterDiagnose>(ShortTiming());
    Journal j(*d);
    d->Start(true);
    d.reset();
    const QStringList atDestroy = j.events;
    Spin(100);  // past the data wait and several progress ticks
    EXPECT_EQ(j.events, atDestroy);

    // The gap after the first request is long, so the deferred delete comes before it ends.
    d = std::make_unique<ShifterDiagnose>(ShifterDiagnose::Timing{.dataWaitMs = 1, .requestGapMs = 600000});
    Journal k(*d);
    QObject::connect(d.get(), &ShifterDiagnose::RequestFirmware, d.get(), [&] { d.release()->deleteLater(); });
    d->Start(true);
    ASSERT_TRUE(WaitUntil([&] { return !d; }, kGenerousMs));
    Spin(50);
    EXPECT_EQ(k.Count(QStringLiteral("request")), 1);
    EXPECT_EQ(k.Count(QStringLiteral("running off")), 0);
}

// The status bar sees what the run does: from "checking access" at 0 to "done" at 100, every
// request by number, the percentage never going back and reaching 100 only at the end.
TEST_F(ShifterDiagnoseTest, ProgressGrowsToDone) {
    ShifterDiagnose d(ShortTiming());
    Journal j(d);
    AnswerFirst(d, 3);
    d.Start(true);
    ASSERT_TRUE(RunToEnd(d));

    ASSERT_GE(j.progress.size(), 2u);
    EXPECT_EQ(j.progress.front(), std::make_pair(QStringLiteral("Diagnose: checking access"), 0));
    EXPECT_EQ(j.progress.back(), std::make_pair(QStringLiteral("Diagnose: done"), 100));
    QStringList steps;
    for (size_t i = 0; i < j.progress.size(); ++i) {
        const auto& [step, percent] = j.progress[i];
        if (steps.isEmpty() || steps.back() != step) steps << step;
        if (i > 0) {
            EXPECT_GE(percent, j.progress[i - 1].second) << step.toStdString();
        }
        if (i + 1 < j.progress.size()) {
            EXPECT_LT(percent, 100) << step.toStdString();
        }
    }
    QStringList expected{QStringLiteral("Diagnose: checking access"), QStringLiteral("Diagnose: waiting for input reports")};
    for (int i = 1; i <= kRequests; ++i) expected << QStringLiteral("Diagnose: request %1 of %2").arg(i).arg(kRequests);
    expected << QStringLiteral("Diagnose: waiting for answers") << QStringLiteral("Diagnose: done");
    EXPECT_EQ(steps, expected);
    // The waits were spent in full, so the run was past half-way while awaiting the answers.
    int lastWaitPercent = 0;
    for (const auto& [step, percent] : j.progress)
        if (step == QStringLiteral("Diagnose: waiting for answers")) lastWaitPercent = percent;
    EXPECT_GT(lastWaitPercent, 50);
}

}  // namespace
}  // namespace dravo
