// Sleep and wake, the end of the session and termination signals, as the window meets them: the
// log lines in order, the wheel base released before sleep and taken again after waking, and a
// SIGTERM closing the program the normal way (the chosen profile stored).
#include <QComboBox>
#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>

#include <csignal>

#include "app/power_events.h"
#include "app/status_bar.h"
#include "app/unix_signals.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "profiles/ui/profile_group.h"

namespace dravo::test {
namespace {

// Builds the main form itself instead of through Create, so it can pass a terminate callback that
// only counts; the tests can then run the shutdown path and check that it finished without the
// process ending. Every test starts with the wheel base connected.
class PowerSessionTest : public MainFormFixture {
protected:
    void SetUp() override {
        auto backend = std::make_unique<FakeBackend>();
        // Keeps a raw pointer before the backend is moved into the form; from then on the form
        // owns it, so `fake` is valid only while `form` lives.
        fake = backend.get();
        MainFormOptions o;
        o.settingsFile = SettingsPath();
        o.logsDir = LogsDir();
        o.profilesDir = ProfilesDir();
        o.prompts = &prompts;
        // `terminated` counts completed shutdowns: 0 after the end-of-session query alone, 1 once
        // the session has ended or SIGTERM has been handled.
        o.terminate = [this] { ++terminated; };
        o.updates = NoNetworkUpdates();
        form = std::make_unique<TMainForm>(std::move(backend), o);
        form->show();
        // The wheel is plugged after the window shows, and the Pump lets its arrival be handled,
        // so the ASSERT below sees a connected wheel base before any test body runs.
        fake->plug(FakeBackend::WheelCommand());
        Pump();
        ASSERT_TRUE(form->WheelBase().Connected());
    }
    // The main window's lines in the application log, in order, from the first one holding `from`.
    QStringList LinesFrom(const QString& from) const {
        QStringList out;
        bool on = false;
        for (const QString& line : AppLog().split(QLatin1Char('\n'))) {
            // Only lines tagged "[main]" are kept; lines from other sources are skipped even after
            // the start line has been found.
            const int at = line.indexOf(QStringLiteral("[main]"));
            if (at < 0) continue;
            // Adding 6 skips the six characters of "[main]", so `text` is what follows the tag.
            const QString text = line.mid(at + 6);
            // Once set, `on` stays set, so every later main line is kept whether or not it
            // contains `from`. The list starts at the first match, so when the same id is sent
            // twice it starts at the earlier one.
            on = on || text.contains(from);
            if (on) out << text;
        }
        return out;
    }
    // Status bar panel text; panel 3 is the one the resume test reads for the connection state.
    QString Panel(int i) const { return form->StatusBar()->PanelText(i); }

    FakeBackend* fake = nullptr;
    int terminated = 0;
};

TEST_F(PowerSessionTest, StandbyThenResumeFromStandbyWritesTheLinesInOrder) {
    // 5 puts the window to sleep and 8 wakes it; the expected lines below show this order.
    form->WMPOWERBROADCAST(5);
    form->WMPOWERBROADCAST(8);
    const QStringList lines = LinesFrom(QStringLiteral("Received WMPOWERBROADCAST"));
    const QStringList expected = {
        QStringLiteral("Received WMPOWERBROADCAST Id: 5"), QStringLiteral("Windows is going to standby"),
        QStringLiteral("Disconnecting from device."),      QStringLiteral("Received WMPOWERBROADCAST Id: 8"),
        QStringLiteral("Windows has resumed from standby mode"), QStringLiteral("Re-connecting with device."),
        QStringLiteral("OnResume Enumeration"),
    };
    // At least seven lines, not exactly seven, because more main lines can follow once the
    // enumeration after waking runs; only the first seven are compared.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
}

TEST_F(PowerSessionTest, EachEventIdHasItsLineAndAction) {
    struct Case {
        int id;
        const char* line;
        bool sleeps;  // the window is asleep afterwards
    };
    // The order matters: each id acts on the state the one before left. 6 after 4 wakes the
    // window, and 5 after 6 sleeps again. The second 4 makes LinesFrom start at the first "Id: 4",
    // which is why the check below uses contains and not a position.
    const Case cases[] = {
        {0, "Windows is asking for hibernate Mode", false},
        {1, "Windows is asking for standby Mode", false},
        {2, "Windows is denied to go to hibernate mode", false},
        {3, "Windows is denied to go to standby mode", false},
        {4, "Windows is going to hibernate", true},
        {6, "Windows has resumed from critical hibernate mode", false},
        {5, "Windows is going to standby", true},
        {7, "Windows has resumed from hibernate mode", false},
        {4, "Windows is going to hibernate", true},
        {18, "Windows has resumed to handle an automatic event", false},
    };
    for (const Case& c : cases) {
        form->WMPOWERBROADCAST(c.id);
        const QStringList lines = LinesFrom(QStringLiteral("Received WMPOWERBROADCAST Id: ") + QString::number(c.id));
        ASSERT_GE(lines.size(), 2) << c.id;
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << c.id;
        // `Sleeping` and the device monitor timer move together: ids 4 and 5 leave it stopped, and
        // the others leave it running.
        EXPECT_EQ(form->Sleeping, c.sleeps) << c.id;
        EXPECT_EQ(form->DevMon.isActive(), !c.sleeps) << c.id;
        // Lets the reconnect after a wake run before the next id is sent.
        Pump();
    }
}

TEST_F(PowerSessionTest, AnUnknownIdIsLoggedAtLevelTwoAndChangesNothing) {
    // A snapshot, so the end can show that the unknown id started no device enumeration.
    const int enumerations = fake->enumerations;
    form->WMPOWERBROADCAST(10);
    const QStringList lines = LinesFrom(QStringLiteral("Received WMPOWERBROADCAST Id: 10"));
    // Exactly two lines: the "Received" line and the warning, with nothing after them.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("### !!! This event is not handled! !!! ### ID: 10"));
    bool warned = false;  // written as a warning
    // The warning level is shown by a line that holds "WARN" and ends with the id.
    for (const QString& line : AppLog().split(QLatin1Char('\n')))
        warned = warned || (line.contains(QStringLiteral("WARN")) && line.endsWith(QStringLiteral("ID: 10")));
    EXPECT_TRUE(warned);
    EXPECT_FALSE(form->Sleeping);
    EXPECT_TRUE(form->DevMon.isActive());
    EXPECT_TRUE(form->WheelBase().Connected());
    EXPECT_EQ(fake->enumerations, enumerations);
}

TEST_F(PowerSessionTest, SleepReleasesTheWheelBaseAndWakingTakesItAgain) {
    // `value` on a path that was never opened gives false, so the first check needs the path to
    // have been opened by SetUp.
    ASSERT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    form->WMPOWERBROADCAST(4);
    EXPECT_TRUE(form->Sleeping);
    EXPECT_FALSE(form->DevMon.isActive());
    EXPECT_FALSE(form->WheelBase().CurrentWheelBase());
    EXPECT_FALSE(fake->opened.value(QStringLiteral("wheel-cmd")));  // closed before the system sleeps
    // Reports and removals that arrive while asleep are dropped.
    const QString before = AppLog();
    // While asleep, a report, a removal and a new arrival are fed in; none of them should reach
    // the window.
    fake->respond(QStringLiteral("wheel-cmd"), 1, 224, QByteArray("\x02\x01\x00\x07", 4));
    fake->unplug(QStringLiteral("wheel-cmd"));
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    // Only the log written after the snapshot is searched, so lines from before sleep cannot
    // satisfy or break the check.
    EXPECT_FALSE(AppLog().mid(before.size()).contains(QStringLiteral("Removal of")));
    EXPECT_FALSE(form->WheelBase().CurrentWheelBase());

    form->WMPOWERBROADCAST(7);
    EXPECT_FALSE(form->Sleeping);
    EXPECT_TRUE(form->DevMon.isActive());
    // Waking does not mark the wheel connected at once; that waits for the enumeration the wake
    // starts.
    EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));  // until the enumeration reports it again
    EXPECT_TRUE(PumpUntil([&] { return form->WheelBase().Connected(); }));
    EXPECT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    // Two connect lines: one from SetUp and one after waking.
    EXPECT_EQ(AppLog().count(QStringLiteral("Wheel connected.")), 2);
}

TEST_F(PowerSessionTest, TheSessionQueryKeepsTheWindowClosingUntilTheSessionEnds) {
    // Index 2 is the profile the settings file must hold once the program has closed.
    form->ProfileGroup()->cProfiles->setCurrentIndex(2);
    form->WMQUERYENDSESSION();
    // The query only marks the window as closing: it stays visible and nothing terminates until
    // WMENDSESSION.
    EXPECT_TRUE(form->Closing);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(terminated, 0);
    form->WMENDSESSION();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(terminated, 1);
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ActiveProfile=2"));
}

// The session manager asks the same when the user can still cancel the logout: a session that
// goes on leaves the program handling its devices, reports and notices as before.
TEST_F(PowerSessionTest, ASessionThatGoesOnAfterTheRequestIsHandledAsBefore) {
    // The same request as the query, but followed by no end of session.
    form->SessionEndRequested();
    EXPECT_TRUE(form->Closing);
    // Running the event loop without an end of session clears `Closing`, so the program returns to
    // its normal handling.
    Pump();  // the event loop runs on: the session did not end
    EXPECT_FALSE(form->Closing);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(terminated, 0);

    // Arrivals, reports and removals reach the links again.
    const QString before = AppLog();
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s")));
    // A shifter arrival is counted again, which shows that arrivals are no longer ignored.
    ASSERT_TRUE(PumpUntil([&] { return form->Shifters().Count() == 1; }));
    fake->unplug(QStringLiteral("wheel-cmd"));
    ASSERT_TRUE(PumpUntil([&] { return AppLog().mid(before.size()).contains(QStringLiteral("Removal of")); }));
    EXPECT_TRUE(PumpUntil([&] { return !form->WheelBase().Connected(); }));

    // A session that then really ends still closes the program.
    form->SessionEndRequested();
    // A request followed by the end of session closes the program and terminates exactly once.
    form->WMENDSESSION();
    Pump();
    EXPECT_TRUE(form->Closing);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(terminated, 1);
}

TEST_F(PowerSessionTest, SigtermRunsTheShutdownStepsAndStoresTheActiveProfile) {
    // Installs the signal listener that the next line finds as a child of the form.
    form->WatchSystemEvents();
    auto* signalsIn = form->findChild<UnixSignals*>();
    ASSERT_TRUE(signalsIn && signalsIn->Installed());  // else the signal below would end the test run
    form->ProfileGroup()->cProfiles->setCurrentIndex(3);
    // SIGTERM goes to this process; the listener passes it to the event loop, which is why the
    // result is waited for with PumpUntil.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(PumpUntil([&] { return terminated == 1; }));
    EXPECT_TRUE(form->Closing);
    EXPECT_FALSE(form->isVisible());
    // All four timers stopped after the shutdown steps.
    for (QTimer* t : {&form->DevMon, &form->AppCtl, &form->ShifterPos, &form->timerTips})
        EXPECT_FALSE(t->isActive());
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ActiveProfile=3"));
}

TEST_F(PowerSessionTest, WithoutLogindThePowerEventsAreSaidToBeMissingOnce) {
    // With a system bus the power events would come from logind, so the message this test looks
    // for is not expected.
    if (QDBusConnection::systemBus().isConnected()) GTEST_SKIP() << "this machine has a system bus";
    form->WatchSystemEvents();
    // Said once, not on every event.
    EXPECT_EQ(AppLog().count(QStringLiteral("Power events are not available")), 1);
    // The window goes on working.
    form->WMPOWERBROADCAST(10);
    EXPECT_TRUE(form->WheelBase().Connected());
}

// The logind signal is turned into the same ids WMPOWERBROADCAST takes: true gives 4 (going to
// hibernate) and false gives 7 (resumed from hibernate).
TEST(LogindPowerEventsTest, PrepareForSleepGivesSuspendThenResume) {
    LogindPowerEvents events;
    QSignalSpy spy(&events, &LogindPowerEvents::PowerEvent);
    events.PrepareForSleep(true);
    events.PrepareForSleep(false);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 4);
    EXPECT_EQ(spy[1][0].toInt(), 7);
}

TEST(LogindPowerEventsTest, NoBusIsReportedNotFatal) {
    LogindPowerEvents events;
    // A connection name that was never opened: Start fails, gives a reason and holds no delay
    // lock, and nothing throws.
    EXPECT_FALSE(events.Start(QDBusConnection(QStringLiteral("no-such-connection")), QStringLiteral("org.freedesktop.login1")));
    EXPECT_FALSE(events.Problem().isEmpty());
    EXPECT_FALSE(events.HoldsDelayLock());
}

TEST(UnixSignalsTest, OnlyOneListenerAndTheOldHandlerComesBack) {
    // Saves the SIGHUP handler in place before the test, to compare after both listeners are
    // destroyed.
    struct sigaction before = {};
    ::sigaction(SIGHUP, nullptr, &before);
    {
        UnixSignals first;
        // A second instance does not take the signal over: only the first is installed.
        UnixSignals second;
        EXPECT_TRUE(first.Installed());
        EXPECT_FALSE(second.Installed());
        QSignalSpy spy(&first, &UnixSignals::Terminate);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // The handler delivers the signal through the event loop, so the spy waits for it, up to
        // 5000 ms.
        ASSERT_TRUE(spy.wait(5000));
        EXPECT_EQ(spy[0][0].toInt(), SIGHUP);
    }
    struct sigaction after = {};
    ::sigaction(SIGHUP, nullptr, &after);
    // After the scope ends, the earlier handler is back.
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace dravo::test
