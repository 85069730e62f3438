// The window's place in the system tray against the simulated devices: the tray's menu follows
// the profile controller and picks through it, "Close to tray" hides the window and the program
// keeps running, Quit, File > Exit and the session's end still end it, the start in the tray,
// and the Preferences boxes. Whether the desktop has a tray is the test's to say.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include "app/app_menu.h"
#include "app/tray_icon.h"
#include "common/ui/disabled_reason.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "log/ui/log_window.h"
#include "log/ui/notification_stack.h"
#include "log/ui/notification_window.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/profile_group.h"
#include "settings/ui/settings_form.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

class TrayTest : public MainFormFixture {
protected:
    // The window on the simulated wheel base (`withWheel`), shown the way the program shows it
    // at start (`minimised`: the command line's --minimised).
    void Start(bool withWheel = true, bool minimised = false) {
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        if (withWheel) wheel = bus->addWheelBase();
        MainFormOptions o;
        o.settingsFile = SettingsPath();
        o.logsDir = LogsDir();
        o.profilesDir = ProfilesDir();
        o.prompts = &prompts;
        o.updates = updates;
        o.terminate = [this] { ++terminated; };
        o.trayAvailable = [this] { return trayAvailable; };
        form = std::make_unique<TMainForm>(std::move(backend), o);
        closed = std::make_unique<QSignalSpy>(form.get(), &TMainForm::Closed);
        form->ShowAtStart(minimised);
        ASSERT_TRUE(PumpUntil([this] { return form->Tray() != nullptr; }));
        if (withWheel) {
            ASSERT_TRUE(PumpUntil([this] {
                return form->Profiles().ApplyCount() == 1 && !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
            }));
            Pump(50);
            bus->clearLogs();
        }
    }
    TTrayIcon& Tray() const { return *form->Tray(); }
    QString SettingsText() const {
        QFile f(SettingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool Running() const { return closed->isEmpty() && !form->Closing && form->DevMon.isActive(); }
    size_t Loads() const { return bus->commands(wheel.command, protocol::CmdLoad).size(); }

    bool trayAvailable = true;
    int terminated = 0;
    std::unique_ptr<QSignalSpy> closed;
    sim::SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(TrayTest, TheMenuListsTheControllersProfilesAndFollowsItsChanges) {
    WriteSettings("[Profiles]\nActiveProfile=2\n[UserProfiles]\nTotal=1\nName0=Drift\n");
    Start(false);
    EXPECT_TRUE(Tray().InTray());
    QStringList names;
    for (const QAction* a : Tray().ProfileActions()) names << a->text();
    EXPECT_EQ(names, form->Profiles().Names());
    EXPECT_EQ(names.size(), 5);
    EXPECT_TRUE(Tray().ProfileActions()[2]->isChecked());
    EXPECT_TRUE(Tray().ToolTip().endsWith(QStringLiteral("\nProfile: Profile 3")));

    // A selection in the window's list moves the tray's check.
    form->ProfileGroup()->cProfiles->setCurrentIndex(4);
    EXPECT_TRUE(Tray().ProfileActions()[4]->isChecked());
    EXPECT_FALSE(Tray().ProfileActions()[2]->isChecked());

    // A profile added in the window is in the tray's menu.
    prompts.texts = {QStringLiteral("Gravel")};
    form->ProfileGroup()->btnAddProfile->click();
    Pump();
    ASSERT_EQ(Tray().ProfileActions().size(), 6);
    EXPECT_EQ(Tray().ProfileActions()[5]->text(), QStringLiteral("Gravel"));
}

TEST_F(TrayTest, PickingInTheTrayLoadsTheProfileThroughTheController) {
    Start();
    ASSERT_EQ(form->Profiles().Selected(), 0);
    const size_t loads = Loads();
    Tray().ProfileActions()[3]->trigger();
    EXPECT_EQ(form->Profiles().Selected(), 3);
    EXPECT_EQ(form->WheelBase().Slot(), 9);
    EXPECT_EQ(form->ProfileGroup()->cProfiles->currentIndex(), 3);
    EXPECT_TRUE(Tray().ProfileActions()[3]->isChecked());
    ASSERT_TRUE(PumpUntil([&] { return Loads() == loads + 1; }));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// The pick asks about the Base page's changes not yet applied, as the window's list does; Cancel
// keeps them, the profile they belong to, and the tray's check on it.
TEST_F(TrayTest, APickInTheTrayAsksAboutChangesNotYetApplied) {
    Start();
    const int slot = form->WheelBase().Slot();
    form->BasePage()->sStopForce->setValue(977);
    const size_t loads = Loads();
    prompts.answers = {Prompts::Answer::Cancel};
    Tray().ProfileActions()[2]->trigger();
    Pump(50);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(
        QStringLiteral("Profiles|The Base page has changes that were not applied. Apply them before switching to "
                       "Profile 3?")));
    EXPECT_EQ(form->Profiles().Selected(), 0);
    EXPECT_EQ(form->WheelBase().Slot(), slot);
    EXPECT_TRUE(Tray().ProfileActions()[0]->isChecked());
    EXPECT_FALSE(Tray().ProfileActions()[2]->isChecked());
    EXPECT_EQ(form->ProfileGroup()->cProfiles->currentIndex(), 0);
    EXPECT_EQ(Loads(), loads);
    EXPECT_EQ(form->BasePage()->sStopForce->value(), 977);
}

TEST_F(TrayTest, TheIconFollowsTheWheelBase) {
    Start();
    EXPECT_TRUE(Tray().Connected());
    EXPECT_TRUE(Tray().ToolTip().startsWith(QStringLiteral("DravoWheelConfig \u2014 wheel base connected")));
    bus->unplugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil([this] { return !form->WheelBase().Connected(); }));
    EXPECT_FALSE(Tray().Connected());
    EXPECT_TRUE(Tray().ToolTip().startsWith(QStringLiteral("DravoWheelConfig \u2014 wheel base not connected")));
    bus->plugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil([this] { return form->WheelBase().Connected(); }));
    EXPECT_TRUE(Tray().Connected());
}

// The close box hides the window only with "Close to tray" on and a tray to go to.
TEST_F(TrayTest, TheCloseBoxHidesWithCloseToTrayOnAndQuitsOtherwise) {
    struct Case {
        const char* settings;
        bool tray;
        bool hides;
    };
    const Case cases[] = {
        {"[General]\nCloseToTray=1\n", true, true},
        {"[General]\nCloseToTray=0\n", true, false},
        {"", true, false},
        {"[General]\nCloseToTray=1\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.tray ? " tray" : " no tray"));
        WriteSettings(c.settings);
        trayAvailable = c.tray;
        Start(false);
        form->close();
        Pump();
        EXPECT_EQ(form->isVisible(), false);
        EXPECT_EQ(Running(), c.hides);
        EXPECT_EQ(closed->count(), c.hides ? 0 : 1);
        // In the tray while the program runs, gone with the window.
        EXPECT_EQ(Tray().InTray(), c.hides);
        form.reset();
    }
}

TEST_F(TrayTest, HiddenInTheTrayTheProgramRunsOnAndSaysSoTheFirstTime) {
    WriteSettings("[General]\nCloseToTray=1\n");
    Start();
    form->ShowLogWindow();
    ASSERT_TRUE(form->LogWindow()->isVisible());
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->LogWindow()->isVisible());
    EXPECT_TRUE(Running());
    const QString notice = QStringLiteral("DravoWheelConfig keeps running in the system tray.");
    EXPECT_EQ(AppLog().count(notice), 1);
    EXPECT_TRUE(SettingsText().contains(QStringLiteral("TrayNoticeShown=1")));
    // Told once: by a message from the icon, or where the tray shows none, by a notice.
    QStringList notices;
    for (TNotificationWindow* n : form->Notices()->List())
        if (auto* shown = qobject_cast<TOskelNotificationWindow*>(n)) notices << shown->Message();
    const auto told = [&] {
        return Tray().Messages().filter(notice).size() + notices.count(QStringLiteral("Still running in the tray"));
    };
    EXPECT_EQ(told(), 1);

    // The devices are still served: a profile picked in the tray is loaded.
    const size_t loads = Loads();
    Tray().ProfileActions()[1]->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Loads() == loads + 1; }));

    // Shown again from the tray, with the log window it had; a second close says nothing more.
    Tray().ShowWindowAction()->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(PumpUntil([this] { return form->LogWindow()->isVisible(); }));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(AppLog().count(notice), 1);
    EXPECT_EQ(Tray().Messages().filter(notice).size(), Tray().Messages().size());
    EXPECT_LE(Tray().Messages().size(), 1);
    EXPECT_TRUE(Running());
}

// Quit in the tray and File > Exit end the program with "Close to tray" on, from the tray too,
// and the event loop ends: nothing keeps the program running.
TEST_F(TrayTest, QuitAndExitEndTheProgramWithCloseToTrayOn) {
    const std::pair<const char*, std::function<void(TMainForm&)>> ways[] = {
        {"the tray's Quit", [](TMainForm& f) { f.Tray()->QuitAction()->trigger(); }},
        {"File > Exit", [](TMainForm& f) { f.Menu()->mMenuExit->trigger(); }},
    };
    for (const bool hiddenFirst : {false, true}) {
        for (const auto& [name, quit] : ways) {
            SCOPED_TRACE(std::string(name) + (hiddenFirst ? " from the tray" : " from the window"));
            WriteSettings("[General]\nCloseToTray=1\n");
            Start();
            if (hiddenFirst) {
                form->close();
                ASSERT_TRUE(Running());
            }
            EndProgramWhenClosed(*form);
            QTimer::singleShot(0, form.get(), [this, quit = quit] { quit(*form); });
            QTimer watchdog;  // still running after a second: failed
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            watchdog.start(1000);
            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_EQ(closed->count(), 1);
            EXPECT_TRUE(form->Closing);
            form.reset();
        }
    }
}

// Quit from the tray with changes not yet applied shows the window and asks over it; Cancel
// keeps the program and the changes.
TEST_F(TrayTest, QuitFromTheTrayWithChangesNotYetAppliedShowsTheWindowAndAsks) {
    WriteSettings("[General]\nCloseToTray=1\n");
    Start();
    form->BasePage()->sStopForce->setValue(977);
    form->close();
    ASSERT_FALSE(form->isVisible());
    EXPECT_TRUE(prompts.asked.isEmpty()) << "hiding is not quitting: nothing to ask";
    prompts.answers = {Prompts::Answer::Cancel};
    Tray().QuitAction()->trigger();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].endsWith(QStringLiteral("Apply them before quitting?")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Running());
    EXPECT_EQ(form->BasePage()->sStopForce->value(), 977);
    // Cancelled, the close box still hides.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Running());
    prompts.answers = {Prompts::Answer::No};
    Tray().QuitAction()->trigger();
    EXPECT_EQ(closed->count(), 1);
}

// A logout (or SIGTERM) ends the program while its window is in the tray, storing the profile.
TEST_F(TrayTest, TheSessionsEndEndsTheProgramFromTheTray) {
    WriteSettings("[General]\nCloseToTray=1\n");
    Start();
    form->ProfileGroup()->cProfiles->setCurrentIndex(2);
    form->close();
    ASSERT_TRUE(Running());
    form->SessionEndRequested();
    form->WMENDSESSION();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(closed->count(), 1);
    EXPECT_TRUE(SettingsText().contains(QStringLiteral("ActiveProfile=2")));
}

// The session manager ends the program with a quit of the application: a window in the tray
// (shown before, or never) still runs its shutdown steps and the event loop ends.
TEST_F(TrayTest, TheSessionManagersQuitEndsTheProgramFromTheTray) {
    for (const bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore ? "hidden after showing" : "started in the tray");
        WriteSettings(shownBefore ? "[General]\nCloseToTray=1\n" : "[General]\nStartMinimised=1\n");
        Start();
        if (shownBefore) form->close();
        ASSERT_FALSE(form->isVisible());
        ASSERT_TRUE(Running());
        form->ProfileGroup()->cProfiles->setCurrentIndex(3);
        EndProgramWhenClosed(*form);
        QTimer::singleShot(0, form.get(), [this] {
            form->SessionEndRequested();
            QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(1000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_EQ(closed->count(), 1);
        EXPECT_FALSE(Tray().InTray());
        EXPECT_TRUE(SettingsText().contains(QStringLiteral("ActiveProfile=3")));
        form.reset();
    }
}

struct StartCase {
    const char* settings;
    bool minimisedOption;
    bool tray;
    enum { Shown, Minimised, Hidden } expect;
};

// "Start minimised" or --minimised: hidden in the tray where there is one, minimised where
// there is none (never invisible and out of reach); neither: shown. Hidden, the program still
// connects the wheel base and applies its profile.
TEST_F(TrayTest, TheStartFollowsStartMinimisedAndTheTray) {
    const StartCase cases[] = {
        {"", false, true, StartCase::Shown},
        {"[General]\nStartMinimised=1\n", false, true, StartCase::Hidden},
        {"", true, true, StartCase::Hidden},
        {"[General]\nStartMinimised=1\n", false, false, StartCase::Minimised},
        {"", true, false, StartCase::Minimised},
        {"[General]\nStartMinimised=0\n", false, false, StartCase::Shown},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.minimisedOption ? " --minimised" : "") + (c.tray ? " tray" : " no tray"));
        WriteSettings(c.settings);
        trayAvailable = c.tray;
        Start(true, c.minimisedOption);  // waits for the wheel base's profile to be applied
        EXPECT_TRUE(form->WheelBase().Connected());
        EXPECT_EQ(form->isVisible(), c.expect != StartCase::Hidden);
        EXPECT_EQ(form->isMinimized(), c.expect == StartCase::Minimised);
        EXPECT_EQ(Tray().InTray(), c.tray);
        // No log window stands alone on the desktop: it comes when the window shows.
        EXPECT_EQ(form->LogWindow() && form->LogWindow()->isVisible(), c.expect == StartCase::Shown);
        if (c.expect != StartCase::Shown) {
            // From the tray, or restored from minimised by the desktop's task bar.
            if (c.expect == StartCase::Hidden) Tray().ShowWindowAction()->trigger();
            else form->showNormal();
            EXPECT_TRUE(form->isVisible());
            EXPECT_FALSE(form->isMinimized());
            ASSERT_TRUE(PumpUntil([this] { return form->LogWindow() && form->LogWindow()->isVisible(); }));
        }
        form.reset();
    }
}

// At log-in the tray may come up after the program: the window waits minimised, then goes there.
TEST_F(TrayTest, AStartInTheTrayTakesATrayThatComesAMomentLater) {
    trayAvailable = false;
    Start(false, true);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(Tray().InTray());
    trayAvailable = true;
    ASSERT_TRUE(PumpUntil([this] { return !form->isVisible(); }));
    EXPECT_TRUE(Tray().InTray());
    EXPECT_TRUE(Running());
    Tray().ShowWindowAction()->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
}

class TrayPreferencesTest : public TrayTest {
protected:
    void SetUp() override {
        hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("xdg-config")).toUtf8());
    }
    void TearDown() override {
        TrayTest::TearDown();
        if (hadConfigHome_) qputenv("XDG_CONFIG_HOME", oldConfigHome_);
        else qunsetenv("XDG_CONFIG_HOME");
    }
    TFormSettings* Open() {
        form->Menu()->mMenuPref->trigger();
        EXPECT_TRUE(PumpUntil([this] { return form->Preferences()->isVisible(); }));
        return form->Preferences();
    }
    QString Entry() const {
        return dir.filePath(QStringLiteral("xdg-config/autostart/com.dravo_racing.DravoWheelConfig.desktop"));
    }

private:
    bool hadConfigHome_ = false;
    QByteArray oldConfigHome_;
};

TEST_F(TrayPreferencesTest, CloseToTrayAndStartMinimisedAreStoredAndActedOn) {
    Start(false);
    TFormSettings* prefs = Open();
    EXPECT_FALSE(prefs->chkCloseToTray->isChecked());
    EXPECT_FALSE(prefs->chkStartMinimised->isChecked());
    EXPECT_TRUE(prefs->chkCloseToTray->isEnabled());
    prefs->chkCloseToTray->click();
    prefs->chkStartMinimised->click();
    prefs->btnCancel->click();  // stored at once: Cancel does not undo them
    EXPECT_TRUE(SettingsText().contains(QStringLiteral("CloseToTray=1")));
    EXPECT_TRUE(SettingsText().contains(QStringLiteral("StartMinimised=1")));
    form->close();
    EXPECT_TRUE(Running()) << "the box's setting drives the close box at once";

    // The next start reads them.
    form.reset();
    Start(false);
    EXPECT_FALSE(form->isVisible());
    prefs = Open();
    EXPECT_TRUE(prefs->chkCloseToTray->isChecked());
    EXPECT_TRUE(prefs->chkStartMinimised->isChecked());
}

TEST_F(TrayPreferencesTest, WithoutATrayCloseToTrayIsOffAndSaysWhy) {
    trayAvailable = false;
    Start(false);
    TFormSettings* prefs = Open();
    EXPECT_FALSE(prefs->chkCloseToTray->isEnabled());
    EXPECT_EQ(ui::DisabledReason(prefs->chkCloseToTray), QStringLiteral("No system tray on this desktop"));
    EXPECT_TRUE(ui::DisabledToolTip(prefs->chkCloseToTray).endsWith(QStringLiteral("(No system tray on this desktop)")));
    EXPECT_TRUE(prefs->chkStartMinimised->isEnabled());
    EXPECT_TRUE(prefs->chkStartMinimised->toolTip().startsWith(QStringLiteral("No system tray on this desktop")));
    prefs->close();
    // A tray that came meanwhile is seen at the next showing.
    trayAvailable = true;
    prefs = Open();
    EXPECT_TRUE(prefs->chkCloseToTray->isEnabled());
}

TEST_F(TrayPreferencesTest, StartWithTheSessionWritesAndRemovesTheAutostartEntry) {
    const QString other = dir.filePath(QStringLiteral("xdg-config/autostart/other.desktop"));
    QDir().mkpath(QFileInfo(other).path());
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nExec=other\n");
    }
    Start(false);
    TFormSettings* prefs = Open();
    EXPECT_FALSE(prefs->chkAutostart->isChecked());
    prefs->chkAutostart->click();
    ASSERT_TRUE(QFileInfo::exists(Entry()));
    EXPECT_TRUE(prefs->chkAutostart->isChecked());
    {
        QFile f(Entry());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Not installed here: the entry starts this very program, in the tray.
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + QCoreApplication::applicationFilePath() +
                                  QStringLiteral(" --minimised\n")))
            << text.toStdString();
    }
    prefs->close();
    prefs = Open();
    EXPECT_TRUE(prefs->chkAutostart->isChecked()) << "read from the disk at each showing";
    prefs->chkAutostart->click();
    EXPECT_FALSE(QFileInfo::exists(Entry()));
    EXPECT_FALSE(prefs->chkAutostart->isChecked());
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(TrayPreferencesTest, AnAutostartEntryThatCannotBeWrittenIsReported) {
    // A file where the autostart folder should be.
    QDir().mkpath(dir.filePath(QStringLiteral("xdg-config")));
    {
        QFile f(dir.filePath(QStringLiteral("xdg-config/autostart")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Start(false);
    TFormSettings* prefs = Open();
    prefs->chkAutostart->click();
    EXPECT_FALSE(prefs->chkAutostart->isChecked());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Cannot make the autostart folder"))) << AppLog().toStdString();
}

}  // namespace
}  // namespace dravo::test
