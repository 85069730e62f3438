// The Diagnose run of the Shifter page (see shifter_diagnose.h).
#include "shifter/shifter_diagnose.h"

#include <algorithm>

namespace dravo {

namespace {
constexpr int kInfo = 0;
}  // namespace

void ShifterDiagnose::Tally::Arm() {
    marked.fill(false);
    expected = kSlots;
    counting = true;
}

bool ShifterDiagnose::Tally::Count() {
    if (!counting || expected <= 0) return false;
    marked[static_cast<size_t>(expected - 1)] = true;
    --expected;
    if (expected > 0) return false;
    counting = false;
    return true;
}

bool ShifterDiagnose::Tally::Pass() const { return std::count(marked.begin(), marked.end(), true) >= kPassSlots; }

ShifterDiagnose::ShifterDiagnose(const Timing& timing, QObject* parent) : QObject(parent), timing_(timing) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ShifterDiagnose::OnTimer);
    connect(&progressTimer_, &QTimer::timeout, this, &ShifterDiagnose::OnProgressTick);
}

// The timers are members: they stop with the object, and nothing is sent from here.
ShifterDiagnose::~ShifterDiagnose() = default;

void ShifterDiagnose::Start(bool readWriteOk) {
    // One run at a time: a second run would only re-arm the same counters.
    if (Running()) return;
    const quint64 run = ++run_;
    step_ = Step::DataOut;  // running from here, so a handler's Start() is refused
    lastPercent_ = 0;
    readWritePass_ = readWriteOk;
    dataOutPass_ = false;

    emit Log(kInfo, QStringLiteral("=====DIAG BEGIN====="));
    if (!Alive(run)) return;
    emit RunningChanged(true);
    if (!Alive(run)) return;
    emit Progress(QStringLiteral("Diagnose: checking access"), 0);
    if (!Alive(run)) return;
    if (!Verdict(QStringLiteral("[DIAG]Device R/W Access - "), readWriteOk)) return;
    BeginDataOut();
}

void ShifterDiagnose::Cancel() {
    if (!Running()) return;
    timer_.stop();
    progressTimer_.stop();
    out_.counting = false;
    in_.counting = false;
    step_ = Step::Idle;
    emit RunningChanged(false);
}

void ShifterDiagnose::CountDataOut() {
    // The sixth arrival ends the wait on the event loop's next turn, not inside this call.
    if (out_.Count() && step_ == Step::DataOut) timer_.start(0);
}

void ShifterDiagnose::CountDataIn() {
    // While the requests still go out, their gaps run on; the wait after them is cut short.
    if (in_.Count() && step_ == Step::DataIn) timer_.start(0);
}

void ShifterDiagnose::BeginDataOut() {
    out_.Arm();
    EnterStretch(Step::DataOut, 0, timing_.dataWaitMs, QStringLiteral("Diagnose: waiting for input reports"));
    timer_.start(std::max(0, timing_.dataWaitMs));
    EmitProgress();
}

void ShifterDiagnose::BeginDataIn() {
    in_.Arm();  // before the first request, so an answer given at once is counted
    requestsSent_ = 0;
    if (timing_.requests > 0) SendRequest();
    else BeginDataInWait();
}

void ShifterDiagnose::SendRequest() {
    const quint64 run = run_;
    const int gap = std::max(0, timing_.requestGapMs);
    EnterStretch(Step::Requests, std::max(0, timing_.dataWaitMs) + requestsSent_ * gap, gap,
                 QStringLiteral("Diagnose: request %1 of %2").arg(requestsSent_ + 1).arg(timing_.requests));
    ++requestsSent_;
    timer_.start(gap);
    EmitProgress();
    if (!Alive(run)) return;
    emit RequestFirmware();
}

void ShifterDiagnose::BeginDataInWait() {
    const int wait = std::max(0, timing_.dataWaitMs);
    EnterStretch(Step::DataIn, wait + std::max(0, timing_.requests) * std::max(0, timing_.requestGapMs), wait,
                 QStringLiteral("Diagnose: waiting for answers"));
    // All answers may already be in.
    timer_.start(in_.counting ? wait : 0);
    EmitProgress();
}

void ShifterDiagnose::OnTimer() {
    switch (step_) {
    case Step::Idle:
        return;
    case Step::DataOut:
        progressTimer_.stop();
        dataOutPass_ = out_.Pass();
        if (!Verdict(QStringLiteral("[DIAG]Device DataOut - "), dataOutPass_)) return;
        BeginDataIn();
        return;
    case Step::Requests:
        if (requestsSent_ < timing_.requests) SendRequest();
        else BeginDataInWait();
        return;
    case Step::DataIn:
        Finish();
        return;
    }
}

void ShifterDiagnose::Finish() {
    const quint64 run = run_;
    progressTimer_.stop();
    const bool dataInPass = in_.Pass();
    if (!Verdict(QStringLiteral("[DIAG]Device DataIn - "), dataInPass)) return;
    emit LoadConfig();
    if (!Alive(run)) return;
    emit Progress(QStringLiteral("Diagnose: done"), 100);
    if (!Alive(run)) return;
    emit Log(kInfo, QStringLiteral("=====DIAG END====="));
    if (!Alive(run)) return;
    emit Finished({readWritePass_, dataOutPass_, dataInPass});
    if (!Alive(run)) return;
    step_ = Step::Idle;
    emit RunningChanged(false);
}

bool ShifterDiagnose::Verdict(const QString& caption, bool pass) {
    const quint64 run = run_;
    emit LogPiece(kInfo, caption, kCaptionColor, false);
    if (!Alive(run)) return false;
    if (pass) emit LogPiece(kInfo, QStringLiteral("PASS"), kPassColor, true);
    else emit LogPiece(kInfo, QStringLiteral("FAIL"), kFailColor, true);
    return Alive(run);
}

void ShifterDiagnose::EnterStretch(Step step, int offsetMs, int ms, const QString& text) {
    step_ = step;
    stretchOffsetMs_ = offsetMs;
    stretchMs_ = std::max(0, ms);
    stretchText_ = text;
    stretchClock_.start();
    if (timing_.progressMs > 0) progressTimer_.start(timing_.progressMs);
}

void ShifterDiagnose::OnProgressTick() {
    if (Running()) EmitProgress();
    else progressTimer_.stop();
}

// The share of the whole run's longest time that lies behind, never going back and never 100
// before the end: a wait cut short jumps to the start of the next stretch.
void ShifterDiagnose::EmitProgress() {
    const qint64 wait = std::max(0, timing_.dataWaitMs);
    const qint64 total = 2 * wait + qint64(std::max(0, timing_.requests)) * std::max(0, timing_.requestGapMs);
    const qint64 done = stretchOffsetMs_ + std::min<qint64>(stretchClock_.elapsed(), stretchMs_);
    const int percent = total > 0 ? static_cast<int>(std::min<qint64>(99, done * 100 / total)) : 0;
    lastPercent_ = std::max(lastPercent_, percent);
    emit Progress(stretchText_, lastPercent_);
}

}  // namespace dravo
