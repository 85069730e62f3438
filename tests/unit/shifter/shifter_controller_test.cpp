// The shifter's behaviour with no window: the controller against the simulated shifter, with
// the page's values given by the test and what it would show recorded.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/protocol.h"
#include "device/shifter_link.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "shifter/shifter_controller.h"
#include "shifter/shifter_diagnose.h"
#include "shifter_model.h"
#include "simulated_bus.h"
#include "unit/sim/sim_test_support.h"
#include "wait_limits.h"

namespace dravo {
namespace {

class ShifterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::EnsureApp();
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        shifterId = bus->addShifter(0x7000);
        bus->setRate(100);
        hid = std::make_unique<HidController>(std::move(backend));
        link = std::make_unique<ShifterLink>(*hid);
        link->SetReportsWanted(true);  // the Shifter page shows
        router = std::make_unique<DeviceRouter>(*hid);
        router->Add(*link);
        ShifterDiagnose::Timing diagnoseTiming;
        diagnoseTiming.dataWaitMs = 800;
        diagnoseTiming.requestGapMs = 20;
        diagnose = std::make_unique<ShifterDiagnose>(diagnoseTiming);
        ctl = std::make_unique<ShifterController>(*link, *diagnose, config, prompts);
        ctl->SetPageValues({[] { return TShifterConfig{}; }, [] { return false; }, [this] { return reportEntry; }});
        QObject::connect(ctl.get(), &ShifterController::CalibrationStarting, [this] { shown << "Finish"; });
        QObject::connect(ctl.get(), &ShifterController::CalibratingShown,
                         [this](bool on) { shown << (on ? "calibrating" : "not calibrating"); });
        QObject::connect(ctl.get(), &ShifterController::ReportEntryShown, [this](int entry) {
            reportEntry = entry;
            shown << QStringLiteral("entry %1").arg(entry);
        });
        QObject::connect(ctl.get(), &ShifterController::IdentityShown, [this](quint16 vendor, quint16 product) {
            shown << QStringLiteral("identity %1/%2").arg(vendor, 0, 16).arg(product, 0, 16);
        });
        QObject::connect(ctl.get(), &ShifterController::Log, [this](int level, const QString& msg, bool) {
            log << QStringLiteral("%1 %2").arg(level).arg(msg);
        });
        hid->Start();
        ASSERT_TRUE(simtest::WaitUntil([this] { return link->Count() == 1; }));
    }
    // What the shifter took, in order, by name: "done" (calibration end), "reset", "firmware",
    // "configuration" and "position" (reads), "ack" and "other".
    QStringList Taken() const {
        QStringList out;
        for (const QByteArray& r : bus->outputReports(shifterId)) {
            const auto code = static_cast<uint8_t>(r[3]);
            const auto type = static_cast<uint8_t>(r[4]);
            if (code == protocol::CmdCalibrationDone)
                out << "done";
            else if (code == protocol::CmdFactoryReset)
                out << "reset";
            else if (code == protocol::CmdAck)
                out << "ack";
            else if (code == protocol::CmdRead && type == kShifterAskFirmware)
                out << "firmware";
            else if (code == protocol::CmdRead && type == kShifterAskConfig)
                out << "configuration";
            else if (code == protocol::CmdRead && type == kShifterAskPosition)
                out << "position";
            else
                out << "other";
        }
        return out;
    }
    void Choose() {
        ctl->Choose(1);
        ASSERT_TRUE(simtest::WaitUntil([this] { return !link->LoadPending() && link->FirmwareVersion() != "0.0.0.0"; }));
    }
    sim::ShifterModel* Model() const { return bus->shifter(shifterId); }
    // A fresh bench: new simulated shifter, link, diagnose and controller; nothing asked yet.
    void Rebuild() {
        ctl.reset();
        diagnose.reset();
        router.reset();
        link.reset();
        hid.reset();
        prompts = {};
        log.clear();
        shown.clear();
        reportEntry = 0;
        SetUp();
    }

    QTemporaryDir dir;
    TOskelConfig config;
    test::ScriptedPrompts prompts;
    sim::SimulatedBus* bus = nullptr;
    QString shifterId;
    std::unique_ptr<HidController> hid;
    std::unique_ptr<ShifterLink> link;
    std::unique_ptr<DeviceRouter> router;
    std::unique_ptr<ShifterDiagnose> diagnose;
    std::unique_ptr<ShifterController> ctl;
    int reportEntry = 0;
    QStringList shown;
    QStringList log;
};

TEST_F(ShifterControllerTest, ACalibrationShowsFinishStreamsPositionsAndGoesBackWhereItWas) {
    Choose();
    EXPECT_EQ(shown.last(), QStringLiteral("identity 6699/7000"));
    shown.clear();
    ctl->Calibrate();
    EXPECT_TRUE(prompts.asked.value(0).startsWith(QStringLiteral("Calibration Instruction|")));
    EXPECT_EQ(shown, (QStringList{"Finish", "calibrating", "entry 1"}));
    ASSERT_TRUE(simtest::WaitUntil([this] { return Model()->calibrating() && Model()->streamingPositions(); }));

    shown.clear();
    ctl->Calibrate();  // Finish
    EXPECT_EQ(shown, (QStringList{"not calibrating", "entry 0"}));
    EXPECT_FALSE(ctl->Calibrating());
    ASSERT_TRUE(simtest::WaitUntil([this] { return !Model()->calibrating() && !Model()->streamingPositions(); }));
}

// The instructions box is modal but not blocking: a shifter unplugged while it is open ends the
// calibration, and nothing is sent when the box closes.
TEST_F(ShifterControllerTest, AShifterUnpluggedWhileTheInstructionsShowIsNotCalibrated) {
    Choose();
    prompts.whileInformationOpen = [this] {
        bus->unplug(shifterId);
        simtest::WaitUntil([this] { return !link->CurrentShifter(); });
    };
    ctl->Calibrate();
    EXPECT_FALSE(ctl->Calibrating());
    EXPECT_FALSE(shown.contains(QStringLiteral("calibrating")));
}

TEST_F(ShifterControllerTest, TheShifterTestCountsEngagementsOfTheFirstTwoGears) {
    QStringList counts;
    QList<GearFrame> frames;
    QObject::connect(ctl.get(), &ShifterController::TestCountsShown, [&](const QString& c) { counts << c; });
    QObject::connect(ctl.get(), &ShifterController::GearsShown, [&](const GearFrame& f) { frames << f; });
    for (quint16 word : {0x0001, 0x0000, 0x0001, 0x0002}) ctl->ButtonsReceived(word);
    EXPECT_EQ(frames.size(), 4);
    EXPECT_TRUE(counts.isEmpty()) << "the test is off without its setting";

    config.WriteBool(QStringLiteral("Debug"), QStringLiteral("TestShifter"), true);
    for (quint16 word : {0x0000, 0x0001, 0x0000, 0x0001, 0x0002}) ctl->ButtonsReceived(word);
    EXPECT_EQ(counts.last(), QStringLiteral("2/1"));
    EXPECT_EQ(frames.last().caption1, QStringLiteral("1"));
    ctl->ResetTestCounter();
    ctl->ButtonsReceived(0x0002);  // still held: not counted again
    EXPECT_EQ(counts.last(), QStringLiteral("0/0"));
}

// Finish ends the calibration, reads the configuration and the position again, and only then
// acknowledges: an acknowledgement sent before the reads would stop nothing it should.
TEST_F(ShifterControllerTest, FinishAcknowledgesAfterTheConfigurationAndPositionRequests) {
    Choose();
    ctl->Calibrate();
    ASSERT_TRUE(simtest::WaitUntil([this] { return Model()->calibrating() && Model()->streamingPositions(); }));
    bus->clearLogs();
    ctl->Calibrate();  // Finish
    ASSERT_TRUE(simtest::WaitUntil([this] { return Taken().size() >= 5; }));
    EXPECT_EQ(Taken().mid(0, 5), (QStringList{"done", "firmware", "configuration", "position", "ack"}));
    ASSERT_TRUE(simtest::WaitUntil([this] { return !Model()->streamingPositions(); }));
}

// Factory Reset clears what the shifter stored: only after a yes, and the user is told it was
// done only when the shifter took the command.
TEST_F(ShifterControllerTest, FactoryResetAsksFirstAndTellsWhatHappened) {
    struct Case {
        const char* name;
        Prompts::Answer answer;
        std::function<void()> before;  // after the shifter was chosen
        std::function<void()> after;   // right after the command was given
        int resets;                    // what the shifter took
        bool done;                     // the user is told it was reset
    };
    const auto stall = [this] {
        sim::SimFaults faults;
        faults.stallWritesMs = 60000;
        bus->setFaults(shifterId, faults);
    };
    const Case cases[] = {
        {"no", Prompts::Answer::No, {}, {}, 0, false},
        {"yes", Prompts::Answer::Yes, {}, {}, 1, true},
        {"no shifter chosen", Prompts::Answer::Yes, [this] { ctl->Choose(0); }, {}, 0, false},
        {"unplugged before it took the command", Prompts::Answer::Yes, stall, [this] { bus->unplug(shifterId); }, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        Choose();
        if (c.before) c.before();
        prompts.asked.clear();
        prompts.answers = {c.answer};
        ctl->FactoryReset();
        ASSERT_FALSE(prompts.asked.isEmpty());
        EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Factory Reset|"))) << prompts.asked[0].toStdString();
        if (c.after) c.after();
        if (c.answer == Prompts::Answer::Yes) {
            ASSERT_TRUE(simtest::WaitUntil([this] { return prompts.asked.size() == 2; }));
        }
        simtest::Spin(30);
        EXPECT_EQ(Model()->factoryResets(), c.resets);
        const QString told = prompts.asked.value(1);
        EXPECT_EQ(told.endsWith(QStringLiteral("|Device has been reset. Please re-plug.")), c.done)
            << told.toStdString();
        if (c.answer == Prompts::Answer::Yes && !c.done) {
            EXPECT_TRUE(told.contains(QStringLiteral("could not be reset"))) << told.toStdString();
            EXPECT_TRUE(
                log.contains(QStringLiteral("3 The shifter could not be reset: the command did not reach it.")));
        } else {
            EXPECT_TRUE(log.isEmpty());
        }
    }
}

// The end of a Diagnose run offers the button again at once, when a shifter is still there.
TEST_F(ShifterControllerTest, TheEndOfADiagnoseRunSaysWhetherItMayRunAgain) {
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug);
        Rebuild();
        Choose();
        QList<bool> allowed;
        QObject::connect(ctl.get(), &ShifterController::DiagnoseAllowedShown, [&](bool on) { allowed << on; });
        ctl->Diagnose();
        ASSERT_TRUE(diagnose->Running());
        if (unplug) {
            bus->unplug(shifterId);
            ASSERT_TRUE(simtest::WaitUntil([this] { return !link->CurrentShifter(); }));
        }
        EXPECT_TRUE(allowed.isEmpty()) << "nothing while the run lasts";
        ASSERT_TRUE(simtest::WaitUntil([this] { return !diagnose->Running(); }));
        EXPECT_EQ(allowed, QList<bool>{!unplug});
    }
}

// Choosing a shifter by itself, on benches each test builds: which shifters are plugged in, what
// the settings remember.
class ShifterAutoChoiceTest : public ::testing::Test {
protected:
    struct Shifter {
        quint16 productId;
        QString serial;  // empty: the shifter reports none
    };
    void SetUp() override {
        simtest::EnsureApp();
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
    }
    void Start(const QList<Shifter>& shifters) {
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        for (const Shifter& s : shifters) ids << bus->addShifter(s.productId, QString(), s.serial);
        hid = std::make_unique<HidController>(std::move(backend));
        link = std::make_unique<ShifterLink>(*hid);
        link->SetReportsWanted(true);  // the Shifter page shows
        router = std::make_unique<DeviceRouter>(*hid);
        router->Add(*link);
        diagnose = std::make_unique<ShifterDiagnose>();
        ctl = std::make_unique<ShifterController>(*link, *diagnose, config, prompts);
        QObject::connect(ctl.get(), &ShifterController::SelectionShown, [this](int row) { shownRows << row; });
        hid->Start();
        ASSERT_TRUE(simtest::WaitUntil([this, n = shifters.size()] { return link->Count() == n; }, kWaitMs));
    }
    QString Chosen() const { return link->CurrentShifter() ? link->CurrentShifter()->Id() : QStringLiteral("none"); }
    // The choice is made on the event loop's turn after the arrivals: waits for `id` to be chosen,
    // or, for "none", lets the loop turn and answers what is chosen then.
    bool ChosenAs(const QString& id) {
        if (id != QStringLiteral("none")) return simtest::WaitUntil([&] { return Chosen() == id; }, kWaitMs);
        Settle();
        return Chosen() == id;
    }
    static void Settle() {
        simtest::Spin(50);
        QCoreApplication::processEvents();
    }
    int FirmwareReads(const QString& id) const {
        int n = 0;
        for (const QByteArray& r : bus->outputReports(id))
            if (static_cast<uint8_t>(r[3]) == protocol::CmdRead && static_cast<uint8_t>(r[4]) == kShifterAskFirmware)
                ++n;
        return n;
    }

    QTemporaryDir dir;
    TOskelConfig config;
    test::ScriptedPrompts prompts;
    sim::SimulatedBus* bus = nullptr;
    QStringList ids;
    std::unique_ptr<HidController> hid;
    std::unique_ptr<ShifterLink> link;
    std::unique_ptr<DeviceRouter> router;
    std::unique_ptr<ShifterDiagnose> diagnose;
    std::unique_ptr<ShifterController> ctl;
    QList<int> shownRows;
};

TEST_F(ShifterAutoChoiceTest, TheOnlyShifterIsChosenAtStartAndRead) {
    Start({{0x7000, QString()}});
    ASSERT_TRUE(ChosenAs(ids[0]));
    EXPECT_EQ(shownRows, QList<int>{1});
    EXPECT_EQ(link->SelectedRow(), 1);
    EXPECT_TRUE(simtest::WaitUntil([this] { return link->FirmwareVersion() != QStringLiteral("0.0.0.0"); }, kWaitMs));
    // Chosen for being the only one, not by the user: nothing is remembered.
    EXPECT_TRUE(ctl->RememberedShifter().isEmpty());
}

// At start the shifters arrive one by one in the system's order; the remembered one is chosen
// wherever it comes, and with none remembered two shifters leave the choice to the user.
TEST_F(ShifterAutoChoiceTest, WithTwoShiftersOnlyTheRememberedOneIsChosenAtStart) {
    struct Case {
        const char* name;
        QString remembered;  // as stored in the settings file
        int chosen;          // index of the shifter chosen, -1 none
    };
    const Case cases[] = {
        {"none remembered", QString(), -1},
        {"the first", QStringLiteral("6699:7000:serial:A1"), 0},
        {"the second, which arrives last", QStringLiteral("6699:7001:serial:B1"), 1},
        {"one that is not here", QStringLiteral("6699:7001:serial:C1"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctl.reset();
        diagnose.reset();
        router.reset();
        link.reset();
        hid.reset();
        ids.clear();
        shownRows.clear();
        if (c.remembered.isEmpty())
            config.DeleteKey(QStringLiteral("Shifter"), QStringLiteral("LastDevice"));
        else
            config.WriteString(QStringLiteral("Shifter"), QStringLiteral("LastDevice"), c.remembered);
        Start({{0x7000, QStringLiteral("A1")}, {0x7001, QStringLiteral("B1")}});
        EXPECT_TRUE(ChosenAs(c.chosen < 0 ? QStringLiteral("none") : ids[c.chosen])) << Chosen().toStdString();
        if (c.chosen < 0) {
            EXPECT_EQ(link->SelectedRow(), -1);
            EXPECT_EQ(FirmwareReads(ids[0]) + FirmwareReads(ids[1]), 0) << "nothing is asked of a shifter not chosen";
        }
    }
}

// The user's choice is remembered by the shifter's serial number, or by its path when it has
// none, and the shifter is chosen again when it is plugged back in, though another is there.
TEST_F(ShifterAutoChoiceTest, TheShifterTheUserChoseIsChosenAgainAfterARePlug) {
    for (const bool serials : {true, false}) {
        SCOPED_TRACE(serials ? "by serial number" : "by path");
        ctl.reset();
        diagnose.reset();
        router.reset();
        link.reset();
        hid.reset();
        ids.clear();
        config.DeleteKey(QStringLiteral("Shifter"), QStringLiteral("LastDevice"));
        Start({{0x7000, serials ? QStringLiteral("A1") : QString()},
               {0x7000, serials ? QStringLiteral("B1") : QString()}});
        ASSERT_TRUE(ChosenAs(QStringLiteral("none")));
        ctl->Choose(2);
        ASSERT_EQ(Chosen(), ids[1]);
        EXPECT_EQ(ctl->RememberedShifter(),
                  serials ? QStringLiteral("6699:7000:serial:B1") : QStringLiteral("6699:7000:path:") + ids[1]);

        bus->unplug(ids[1]);
        ASSERT_TRUE(simtest::WaitUntil([this] { return link->Count() == 1; }, kWaitMs));
        EXPECT_TRUE(ChosenAs(QStringLiteral("none"))) << "the other shifter is not taken in its place";
        shownRows.clear();
        bus->plug(ids[1]);
        ASSERT_TRUE(ChosenAs(ids[1]));
        EXPECT_EQ(shownRows, QList<int>{2});
        EXPECT_TRUE(
            simtest::WaitUntil([this] { return link->FirmwareVersion() != QStringLiteral("0.0.0.0"); }, kWaitMs));

        // A shifter chosen by the user is not replaced by the other one coming back.
        bus->unplug(ids[0]);
        ASSERT_TRUE(simtest::WaitUntil([this] { return link->Count() == 1; }, kWaitMs));
        bus->plug(ids[0]);
        ASSERT_TRUE(simtest::WaitUntil([this] { return link->Count() == 2; }, kWaitMs));
        Settle();
        EXPECT_EQ(Chosen(), ids[1]);
    }
}

// A chosen shifter unplugged and plugged back while the computer slept stayed chosen as its dead
// row, and came back beside it as "... (2)". Awake, it is chosen again at its one row and read.
TEST_F(ShifterAutoChoiceTest, TheChosenShifterPluggedBackWhileAsleepIsChosenAgainOnWaking) {
    Start({{0x7000, QStringLiteral("A1")}, {0x7000, QStringLiteral("B1")}});
    ASSERT_TRUE(ChosenAs(QStringLiteral("none")));
    ctl->Choose(2);
    ASSERT_EQ(Chosen(), ids[1]);

    router->SetSleeping(true);
    link->SetSleeping(true);
    bus->unplug(ids[1]);
    Settle();
    bus->plug(ids[1]);
    Settle();
    router->SetSleeping(false);
    link->SetSleeping(false);
    hid->Enumerate();

    ASSERT_TRUE(ChosenAs(ids[1]));
    EXPECT_EQ(link->SelectorModel()->stringList().join(QLatin1Char('|')).toStdString(),
              "Select Shifter|Dravo H-Shifter [7000]|Dravo H-Shifter [7000] (2)");
    EXPECT_TRUE(link->CurrentShifter()->IsPluggedIn());
    EXPECT_TRUE(simtest::WaitUntil([this] { return link->FirmwareVersion() != QStringLiteral("0.0.0.0"); }, kWaitMs));
}

}  // namespace
}  // namespace dravo
