#pragma once
// The Shifter page's Diagnose run: a short self-test of the USB link to the chosen shifter that
// writes PASS/FAIL verdicts into the system log. It needs no window and never waits inside a
// call: a timer and a small state machine move the run on, so the program keeps drawing and
// the link keeps delivering reports while a run lasts (up to about 13 s with the default
// timing).
//
// The run, in order:
//   "=====DIAG BEGIN=====", RunningChanged(true)
//   "[DIAG]Device R/W Access - " PASS or FAIL, as the caller found opening the device
//   "[DIAG]Device DataOut - "    PASS when at least five of six button reports arrived within
//                                the data wait; the run moves on as soon as the sixth comes
//   "[DIAG]Device DataIn - "     the firmware version is asked for `requests` times, one gap
//                                apart, then the answers are awaited as above
//   LoadConfig() (the configuration is read again), "=====DIAG END=====", Finished(the three
//   verdicts), RunningChanged(false)
//
// The link reports arrivals through CountDataOut() and CountDataIn(). Each test has six slots,
// an expected count and a counting flag: while counting, an arrival marks slot (expected - 1),
// lowers the expected count and ends the counting when it reaches 0. A test that ended at its
// time limit leaves its counting on, so stragglers go on marking slots until the count is used
// up; each test clears its slots when it starts, so they cannot reach a later verdict.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>

namespace dravo {

// The verdicts of one whole run, PASS as true.
struct ShifterDiagnoseResult {
    bool readWrite = false;  // "[DIAG]Device R/W Access - "
    bool dataOut = false;    // "[DIAG]Device DataOut - "
    bool dataIn = false;     // "[DIAG]Device DataIn - "
    bool operator==(const ShifterDiagnoseResult&) const = default;
};

class ShifterDiagnose : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int dataWaitMs = 5000;    // longest wait for the arrivals of one data test
        int requestGapMs = 500;   // after each firmware request
        int requests = 6;         // firmware requests of the data-in test
        int progressMs = 250;     // Progress() during the waits
    };

    // Colours of the verdict pieces, 0xRRGGBB.
    static constexpr uint32_t kCaptionColor = 0xC0C0C0;  // silver
    static constexpr uint32_t kPassColor = 0x008000;     // green
    static constexpr uint32_t kFailColor = 0xFF0000;     // red
    // Slots of each data test and the marked slots a PASS needs.
    static constexpr int kSlots = 6;
    static constexpr int kPassSlots = 5;

    explicit ShifterDiagnose(QObject* parent = nullptr) : ShifterDiagnose(Timing{}, parent) {}
    explicit ShifterDiagnose(const Timing& timing, QObject* parent = nullptr);
    // Destroying a running diagnose ends it without a word: no signal is sent.
    ~ShifterDiagnose() override;

    // Begins a run; `readWriteOk` is the caller's finding of read and write access to the device.
    // Ignored while a run lasts: a second run would only re-arm the same counters.
    void Start(bool readWriteOk);
    bool Running() const { return step_ != Step::Idle; }
    // Ends a run quietly (the window is closing): the timers stop, nothing more is logged or
    // requested and only RunningChanged(false) is sent. Does nothing when no run lasts.
    void Cancel();

    // An input report with the shifter's buttons came.
    void CountDataOut();
    // An answer with the shifter's firmware version came.
    void CountDataIn();

signals:
    // A plain log line.
    void Log(int level, const QString& text);
    // A one-line log entry: a new line with a time stamp when continueLine is false, appended to
    // the current line when true. `rgb` is 0xRRGGBB.
    void LogPiece(int level, const QString& text, uint32_t rgb, bool continueLine);
    // Ask the shifter for its firmware version, silently.
    void RequestFirmware();
    // Read the shifter's configuration again, silently.
    void LoadConfig();
    // The page keeps its Diagnose button off while running. false is the last signal of a run.
    void RunningChanged(bool running);
    // What the run is doing, for the status bar; percent grows from 0 to 100 over the run.
    void Progress(const QString& step, int percent);
    // The run's verdicts, just before RunningChanged(false) of a run that was not canceled.
    void Finished(const dravo::ShifterDiagnoseResult& result);

private:
    enum class Step { Idle, DataOut, Requests, DataIn };

    // One data test's arrival count.
    struct Tally {
        std::array<bool, kSlots> marked{};
        int expected = 0;
        bool counting = false;

        void Arm();
        // One arrival; true when it used up the expected count.
        bool Count();
        bool Pass() const;
    };

    void OnTimer();
    void OnProgressTick();
    void BeginDataOut();
    void BeginDataIn();
    void SendRequest();
    void BeginDataInWait();
    void Finish();
    // Logs one verdict line; false when the run ended while the line went out.
    bool Verdict(const QString& caption, bool pass);
    // Starts a stretch of the run that may last `ms` and begins at `offsetMs` of the whole.
    void EnterStretch(Step step, int offsetMs, int ms, const QString& text);
    void EmitProgress();
    // True while the run that `run` names is still going (a handler may have canceled it).
    bool Alive(quint64 run) const { return run == run_ && Running(); }

    Timing timing_;
    Step step_ = Step::Idle;
    quint64 run_ = 0;  // counts runs, so a handler's Cancel() or restart is noticed
    Tally out_;
    Tally in_;
    bool readWritePass_ = false;
    bool dataOutPass_ = false;
    int requestsSent_ = 0;

    QTimer timer_;          // single shot: the end of a wait or gap
    QTimer progressTimer_;  // repeats during the waits
    QElapsedTimer stretchClock_;
    QString stretchText_;
    int stretchOffsetMs_ = 0;
    int stretchMs_ = 0;
    int lastPercent_ = 0;
};

}  // namespace dravo
