// One input report's whole way through the program: the backend's inputReport signal, the HID
// controller's lookup of the open device, the device router, the
// response filter, the decoding (DecodeWheelBaseResponse) and the hand-over to the view.
//
// The wheel base's command interface is announced by a backend of our own and checked out by
// the main window as on a real start; every iteration then emits the next pre-built report of
// a ring. Reports are what a 64-byte HID report carries after its report id: 63 data bytes.
//
//   ReportPath/Mix/LogOff       half joystick reports (id 1), half unasked telemetry (id 65,
//                               request id 255) spread evenly over the five telemetry records
//   ReportPath/Mix/LogOn        the same with "Log to File" on (decoded records to debug.log)
//   ReportPath/<kind>/LogOff|On one kind only, so the expensive one stands out
//   ReportPath/Mix/LogOn/ProcessCPU
//                               the log-on mix with the CPU time of the whole process, so the
//                               log writer thread's share is counted too
//   JoystickStream/AnimatedWheel
//                               joystick reports only, 1,000 a second in real time, the wheel
//                               animation on and the Base page showing; the wheel sweeps lock to
//                               lock and back every 2,000 reports, so most reports turn the
//                               picture by a degree; the event loop runs after every report, so
//                               the redraws and repaints the reports cause are part of the cost
//
// Time is the CPU time of the thread that runs the path (the user-interface thread), so one
// iteration's time is the cost of one report on one core. Counters:
//   reports/s   reports handled per second of that CPU time
//   cpu/s@8k    the CPU time that one second of 8,000 reports/s takes (the share of one core:
//               5ms/s is 0.5 %)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "bench_hooks.h"
#include "pacer.h"
#include "report_bytes.h"
#include "device/hid_backend.h"
#include "device/protocol.h"
#include "log/app_logger.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/wheel_picture.h"
#include "wheelbase/records.h"

namespace dravo::bench {
namespace {

constexpr double kCheckRate = 8000.0;

// A backend with one device that is announced on demand and whose input reports are emitted
// straight from the calling thread.
class BenchBackend final : public HidBackend {
public:
    explicit BenchBackend(HidDeviceInfo device) : device_(std::move(device)) {}

    void start() override {}
    void enumerate() override {}
    bool open(const QString& id) override { return id == device_.id; }
    void close(const QString&) override {}
    void write(const QString& id, const QByteArray&, quint64 ticket) override {
        ++writes;
        QMetaObject::invokeMethod(this, [this, id, ticket] { emit writeFinished(id, ticket, true); }, Qt::QueuedConnection);
    }

    void Announce() { emit deviceArrived(device_); }
    void Feed(quint8 reportId, const QByteArray& data) { emit inputReport(device_.id, reportId, data); }

    int writes = 0;

private:
    HidDeviceInfo device_;
};

HidDeviceInfo WheelBaseCommandInterface() {
    HidDeviceInfo i;
    i.id = QStringLiteral("/dev/hidraw-bench-wheel");
    i.vendorId = protocol::kVendorId;
    i.productId = protocol::kWheelBaseProductId;
    i.productName = QStringLiteral("Dravo Wheel Base");
    i.readWrite = true;
    i.outputReportLength = protocol::kWheelBaseOutputReportLength;
    i.inputReportLength = 64;
    return i;
}

// --- Reports -------------------------------------------------------------------------------

enum class Kind { Mix, Joystick, Encoder, PWM, CalculatedData, Biquad, FFB };

struct Report {
    quint8 reportId = 0;
    QByteArray data;
};


// Unasked telemetry: data type, request id 255, the record.
template <typename Record>
Report Telemetry(const Record& r) {
    return {protocol::kResponseReportId, Padded(r.encode(), {Record::kDataType, protocol::RqUnasked})};
}

// Values that move like a wheel being turned, so that no two neighbouring reports are alike.
Report Make(Kind kind, int seq) {
    const double t = seq * 0.013;
    const auto wave = [t](double amplitude, double phase = 0) { return amplitude * std::sin(t + phase); };
    switch (kind) {
        case Kind::Joystick: {
            TJoystickReport r;
            r.X = static_cast<int32_t>(wave(32767));
            r.Y = static_cast<int32_t>(16384 + wave(16000, 1));
            r.Z = static_cast<int32_t>(wave(1200, 2));
            r.RX = seq & 0xffff;
            r.RY = 0;
            r.RZ = static_cast<int32_t>(wave(500, 3));
            return {protocol::kJoystickReportId, Padded(r.encode())};
        }
        case Kind::Encoder: {
            TEncoderReport r;
            r.CurrentPos = static_cast<int32_t>(wave(450000));
            r.MaxPos = 900000;
            r.Speed = static_cast<float>(wave(1834.25, 0.5));
            r.maxSpeed = 4120.5f + static_cast<float>(seq % 7);
            r.maxAcceleration = static_cast<float>(98123.375 + wave(17.3));
            r.zPositivePos = 449871;
            r.zNegativePos = -450129;
            r.PPR = 10000;
            r.CPR = 40000;
            return Telemetry(r);
        }
        case Kind::PWM: {
            TPWMReport r;
            r.mode = 1;
            r.freq = 20000;
            r.period = static_cast<int16_t>(wave(2047));
            return Telemetry(r);
        }
        case Kind::CalculatedData: {
            TCalculatedData r;
            r.totalForce = static_cast<float>(wave(0.8731));
            r.stopForce = 0.25f;
            r.totalForceGain = 0.85f;
            r.userForce = static_cast<float>(wave(0.3317, 1.1));
            return Telemetry(r);
        }
        case Kind::Biquad: {
            TBiquadReport r;
            r.filter = static_cast<uint8_t>(seq % 4);
            r.a0 = 0.0200833656f;
            r.a1 = 0.0401667312f;
            r.a2 = 0.0200833656f;
            r.b1 = -1.56101808f;
            r.b2 = 0.641351538f;
            r.Fc = 40.0f + static_cast<float>(r.filter) * 10.0f;
            r.Q = 0.7071f;
            r.z1 = static_cast<float>(wave(0.0123));
            r.z2 = static_cast<float>(wave(0.0119, 0.2));
            return Telemetry(r);
        }
        case Kind::FFB: {
            TFFBReport r;
            r.constantForce = static_cast<float>(wave(0.41));
            r.rampForce = 0;
            r.springForce = static_cast<float>(wave(0.27, 0.3));
            r.damperForce = static_cast<float>(wave(0.113, 0.9));
            r.inertiaForce = static_cast<float>(wave(0.021, 1.3));
            r.frictionForce = 0.05f;
            r.squareForce = 0;
            r.triangleForce = 0;
            r.sineForce = static_cast<float>(wave(0.15, 2.2));
            r.sawUpForce = 0;
            r.sawDownForce = 0;
            r.totalForce = r.constantForce + r.springForce + r.damperForce + r.inertiaForce + r.frictionForce +
                           r.sineForce;
            return Telemetry(r);
        }
        case Kind::Mix: break;
    }
    return {};
}

// Half joystick reports, half telemetry, the five telemetry records evenly spread.
constexpr std::array<Kind, 10> kMixCycle{Kind::Joystick, Kind::Encoder,        Kind::Joystick, Kind::PWM,
                                         Kind::Joystick, Kind::CalculatedData, Kind::Joystick, Kind::Biquad,
                                         Kind::Joystick, Kind::FFB};

std::vector<Report> Ring(Kind kind) {
    constexpr int kRingSize = 1000;  // a multiple of the mix cycle
    std::vector<Report> ring;
    ring.reserve(kRingSize);
    for (int seq = 0; seq < kRingSize; ++seq)
        ring.push_back(Make(kind == Kind::Mix ? kMixCycle[static_cast<size_t>(seq) % kMixCycle.size()] : kind, seq));
    return ring;
}

// --- The main window on the bench backend ----------------------------------------------------

void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

class Rig {
public:
    static Rig& Get() {
        if (!instance_) instance_.reset(new Rig);
        return *instance_;
    }
    static void Drop() { instance_.reset(); }

    const std::string& Error() const { return error_; }
    TMainForm& Form() { return *form_; }
    BenchBackend& Backend() { return *backend_; }

private:
    Rig() {
        if (!dir_.isValid()) {
            error_ = "no temporary folder";
            return;
        }
        auto backend = std::make_unique<BenchBackend>(WheelBaseCommandInterface());
        backend_ = backend.get();
        MainFormOptions options;
        options.settingsFile = dir_.filePath(QStringLiteral("DravoWheelConfig.ini"));
        options.logsDir = dir_.filePath(QStringLiteral("logs"));
        options.showLogWindow = false;
        options.updates.checkAtStart = false;  // never the update server
        form_ = std::make_unique<TMainForm>(std::move(backend), options);
        form_->show();
        Pump(50);
        backend_->Announce();
        Pump(50);
        if (!form_->WheelBase().CurrentWheelBase()) {
            error_ = "the wheel base command interface was not checked out";
        } else if (form_->ActivePageTag() != PageTag::Base) {
            error_ = "the Base page is not the active page";
        } else if (form_->WheelBase().LogRecords()) {
            error_ = "\"Log to File\" is on in a fresh settings file";
        } else if (!Routed()) {
            error_ = "a telemetry report did not reach the debug log";
        }
    }

    // One encoder report with "Log to File" on must land in the debug log: the report went
    // through the controller, the router and the filter and was decoded.
    bool Routed() {
        form_->WheelBase().SetLogRecords(true);
        const Report r = Make(Kind::Encoder, 1);
        backend_->Feed(r.reportId, r.data);
        form_->WheelBase().SetLogRecords(false);
        form_->Logger().flush();
        QFile log(form_->Logger().debugLogPath());
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("[encoderReport]");
    }

    static inline std::unique_ptr<Rig> instance_;
    QTemporaryDir dir_;
    BenchBackend* backend_ = nullptr;  // owned by the main window's HID controller
    std::unique_ptr<TMainForm> form_;
    std::string error_;
};

// --- Benchmarks ------------------------------------------------------------------------------

void BM_ReportPath(benchmark::State& state, Kind kind, bool logToFile) {
    Rig& rig = Rig::Get();
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    const std::vector<Report> ring = Ring(kind);
    BenchBackend& backend = rig.Backend();
    TMainForm& form = rig.Form();
    form.WheelBase().SetLogRecords(logToFile);

    size_t next = 0;
    for (auto _ : state) {
        const Report& r = ring[next];
        backend.Feed(r.reportId, r.data);
        if (++next == ring.size()) next = 0;
    }

    form.WheelBase().SetLogRecords(false);
    if (logToFile) form.Logger().flush();  // leave no queued lines to the next benchmark

    const auto reports = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["reports/s"] = benchmark::Counter(reports, benchmark::Counter::kIsRate);
    // kIsRate divides by the seconds spent and kInvert turns that into seconds per report; with
    // the count divided by 8,000 the figure is the CPU time that 8,000 reports take, that is the
    // seconds of one core used per second at 8,000 reports/s (5ms: 0.5 % of a core).
    state.counters["cpu/s@8k"] =
        benchmark::Counter(reports / kCheckRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The joystick stream of a wheel being turned quickly, at 1 kHz in real time, while the
// animated wheel shows: each report is handed over on its millisecond, the event loop runs in
// between (the frame timer, the repaints), and the CPU time of the user-interface thread is
// what the stream costs.
void BM_JoystickStreamAnimated(benchmark::State& state) {
    Rig& rig = Rig::Get();
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    TMainForm& form = rig.Form();
    TBasePage* page = form.BasePage();
    if (!page->isVisible()) {
        state.SkipWithError("the Base page is not visible");
        return;
    }
    constexpr int kSweep = 2000;
    std::vector<Report> ring;
    ring.reserve(kSweep);
    for (int i = 0; i < kSweep; ++i) {
        TJoystickReport r;
        r.X = static_cast<int32_t>(100000.0 * std::sin(2.0 * M_PI * i / kSweep));
        ring.push_back({protocol::kJoystickReportId, Padded(r.encode())});
    }
    page->SetAnimated(true);
    BenchBackend& backend = rig.Backend();
    const int drawsBefore = page->DstImg->DrawCount();
    size_t next = 0;
    int angleChanges = 0;
    Pacer pacer(1000000);  // one report per millisecond
    for (auto _ : state) {
        pacer.Wait();
        const int before = page->WheelAngle();
        backend.Feed(ring[next].reportId, ring[next].data);
        if (page->WheelAngle() != before) ++angleChanges;
        QCoreApplication::processEvents();  // the frame timer and the repaints that are due
        if (++next == ring.size()) next = 0;
    }
    page->SetAnimated(false);
    const auto reports = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["angles/report"] = angleChanges / reports;
    state.counters["draws/report"] = (page->DstImg->DrawCount() - drawsBefore) / reports;
}

struct Variant {
    const char* name;
    Kind kind;
};
constexpr std::array<Variant, 7> kVariants{{{"Mix", Kind::Mix},
                                            {"Joystick", Kind::Joystick},
                                            {"Encoder160", Kind::Encoder},
                                            {"PWM161", Kind::PWM},
                                            {"CalculatedData175", Kind::CalculatedData},
                                            {"Biquad176", Kind::Biquad},
                                            {"FFB254", Kind::FFB}}};

std::string Name(const Variant& v, bool logToFile) {
    return std::string("ReportPath/") + v.name + (logToFile ? "/LogOn" : "/LogOff");
}

int RegisterAll() {
    for (bool logToFile : {false, true})
        for (const auto& v : kVariants)
            benchmark::RegisterBenchmark(Name(v, logToFile).c_str(), BM_ReportPath, v.kind, logToFile);
    benchmark::RegisterBenchmark((Name(kVariants[0], true) + "/ProcessCPU").c_str(), BM_ReportPath, Kind::Mix, true)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("JoystickStream/AnimatedWheel", BM_JoystickStreamAnimated)->Iterations(4000);
    return 0;
}

// The figures to read the throughput goal from: the mix's rate on one core and the share of
// one core that 8,000 reports/s would take.
void PrintSummary(const Runs& runs) {
    std::printf("Report path (backend signal -> controller -> router -> filter -> decoding -> view):\n");
    for (bool logToFile : {false, true}) {
        const std::string name = Name(kVariants[0], logToFile);
        const auto* run = FindRun(runs, name);
        if (!run) {
            std::printf("  %-24s not run\n", name.c_str());
            continue;
        }
        const double secondsPerReport =
            run->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
        if (secondsPerReport <= 0) continue;
        const double rate = 1.0 / secondsPerReport;
        std::printf("  %-24s %12.0f reports/s on one core (%.3f us per report); "
                    "8,000 reports/s take %.4f of one core (%.2f %%)\n",
                    name.c_str(), rate, secondsPerReport * 1e6, kCheckRate / rate, 100.0 * kCheckRate / rate);
    }
    std::printf("  goal for reference: at least 50,000 reports/s on one core; "
                "8,000 reports/s under a sixth of a core (0.1667)\n");
    if (const auto* run = FindRun(runs, "JoystickStream/AnimatedWheel/iterations:4000")) {
        const double us = 1e6 * run->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
        const auto counter = [run](const char* name) {
            const auto it = run->counters.find(name);
            return it == run->counters.end() ? 0.0 : static_cast<double>(it->second);
        };
        std::printf("Joystick stream at 1 kHz, animated wheel on the Base page (report, angle, redraw, repaint):\n"
                    "  %.2f us per report; the angle changed with %.2f of the reports, the picture was drawn for "
                    "%.3f of them; %.2f %% of one core (goal: under 50 us per report, 5 %%)\n",
                    us, counter("angles/report"), counter("draws/report"), us / 10.0);
    }
}

[[maybe_unused]] const int registered = RegisterAll();
[[maybe_unused]] const int summarised = AddSummary(PrintSummary);
[[maybe_unused]] const int tornDown = AddTeardown([] {
    Rig::Drop();
    QCoreApplication::processEvents();
});

}  // namespace
}  // namespace dravo::bench
