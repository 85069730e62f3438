// Profiles that follow the game, with no window: the watcher over a process folder of the test's
// own, the profile controller against the simulated wheel base, each look at the processes asked
// for by the test instead of waiting two seconds.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/device_set.h"
#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/protocol.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "log/log_level.h"
#include "profiles/custom_profiles.h"
#include "profiles/game_watcher.h"
#include "profiles/profile_controller.h"
#include "settings/oskel_config.h"
#include "simulated_bus.h"
#include "unit/profiles/fake_proc.h"
#include "unit/profiles/profile_controller_fixture.h"
#include "unit/sim/sim_test_support.h"
#include "wheelbase_model.h"

namespace dravo {
namespace {

using profiles::GameProfileTable;
using profiles::ProfileRecords;

// The list: "Profile 1", "Rally", "Drift", "Profile 4", then the custom "GT3".
const QByteArray kGameSettings =
    "[Profiles]\nActiveProfile=0\nName1=Rally\nName2=Drift\n[UserProfiles]\nTotal=1\nName0=GT3\n";

ProfileRecords Gt3Game() {
    ProfileRecords r;
    r.wheelBase.steeringAngle = 720;
    r.wheelBase.qFactor = 1.5f;
    return r;
}

class GameWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::EnsureApp();
        {
            QFile f(dir.filePath(QStringLiteral("settings.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kGameSettings);
        }
        ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3Game()));
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        set = SimulatedDeviceSet(config, prompts, ProfilesDir(), bus, wheel);
        hid = &set->Hid();
        link = &set->WheelBase();
        ctl = &set->Profiles();
        ctl->SetEditedSource([this](QString*) -> std::optional<ProfileRecords> { return page; });
        ctl->SetUnappliedSource([this] { return unapplied; });
        QObject::connect(ctl, &ProfileController::ShowRecords, [this](const ProfileRecords& r) { page = r; });
        QObject::connect(link, &WheelBaseLink::ApplyRequested, ctl, &ProfileController::Apply);
        QObject::connect(link, &WheelBaseLink::FirstConnection, ctl, &ProfileController::ApplyStoredProfile);
        link->SetStartup(true);
        ctl->LoadNames();
        hid->Start();
        ASSERT_TRUE(simtest::WaitUntil([this] { return ctl->ApplyCount() == 1 && !link->ProfileLoadRunning(); }));
        Settle();

        watcher = std::make_unique<GameWatcher>(*ctl, *link, proc.Root());
        QObject::connect(watcher.get(), &GameWatcher::Notice, [this](const QString& text) { notices << text; });
        QObject::connect(watcher.get(), &GameWatcher::Log, [this](int level, const QString& msg, bool) {
            log << QStringLiteral("%1 %2").arg(level).arg(msg);
        });
    }

    QString ProfilesDir() const { return dir.filePath(QStringLiteral("profiles")); }

    void List(const QList<profiles::GameProfile>& games, bool enabled = true) { watcher->SetTable({enabled, games}); }

    // One look at the processes; then the wheel base is left to finish what it was sent.
    void Look() {
        watcher->Scan();
        Settle();
    }
    void Settle() {
        qsizetype seen = -1;
        simtest::WaitUntil(
            [&] {
                const qsizetype now = bus->outputReports(wheel.command).size();
                const bool busy = link->ProfileLoadRunning() || link->RestartPending() || link->Restarting() ||
                                  !link->Connected() || hid->PendingWrites() > 0;
                if (busy || now != seen) {
                    seen = now;
                    simtest::Spin(60);
                    return false;
                }
                return true;
            },
            10000);
        bus->clearLogs();
    }
    QString Setting(const QString& section, const QString& key) {
        TOskelConfig fresh;
        fresh.SetPath(config.Path());
        return fresh.ReadString(section, key, QStringLiteral("<none>"));
    }
    QString LastNotice() const { return notices.isEmpty() ? QString() : notices.last(); }

    test::FakeProc proc;
    QTemporaryDir dir;
    TOskelConfig config;
    MeanwhilePrompts prompts;  // the user's answers, and what happens while a box is open
    sim::SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
    std::unique_ptr<DeviceSet> set;
    // The set's parts.
    HidController* hid = nullptr;
    WheelBaseLink* link = nullptr;
    ProfileController* ctl = nullptr;
    std::unique_ptr<GameWatcher> watcher;
    ProfileRecords page;
    bool unapplied = false;
    QStringList notices;
    QStringList log;
};

TEST_F(GameWatcherTest, AGameLoadsItsProfileAndTheOldOneComesBackWhenItEnds) {
    List({{QStringLiteral("mygame"), QStringLiteral("2")}});
    proc.Start(1000, "bash", {"/bin/bash"});
    Look();
    EXPECT_TRUE(notices.isEmpty());

    proc.Start(1234, "mygame", {"/tmp/x/mygame", "60"});
    watcher->Scan();
    // Loaded as a pick in the list loads it: the device loads slot 7 and its records are read back.
    const QList<QByteArray> loads = bus->commands(wheel.command, protocol::CmdLoad);
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(uint8_t(loads[0][2]), 7);
    Settle();
    EXPECT_EQ(ctl->Selected(), 1);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame started: profile \"Rally\" loaded."));
    EXPECT_TRUE(log.contains(QStringLiteral("1 Game mygame started: profile \"Rally\" loaded.")));
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("1"));
    EXPECT_EQ(watcher->RunningGames(), QStringList{QStringLiteral("mygame")});

    Look();  // still running: nothing more
    EXPECT_EQ(notices.size(), 1);

    proc.End(1234);
    watcher->Scan();
    ASSERT_EQ(bus->commands(wheel.command, protocol::CmdLoad).size(), 1);
    EXPECT_EQ(uint8_t(bus->commands(wheel.command, protocol::CmdLoad)[0][2]), 6);
    Settle();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame ended: profile \"Profile 1\" loaded again."));
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("0"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(GameWatcherTest, AGameStartedWhileAnotherRunsWaitsItsTurn) {
    List({{QStringLiteral("rally"), QStringLiteral("Rally")}, {QStringLiteral("gt"), QStringLiteral("gt3")}});
    proc.Start(10, "rally");
    Look();
    ASSERT_EQ(ctl->Selected(), 1);

    proc.Start(20, "gt");
    Look();
    EXPECT_EQ(ctl->Selected(), 1) << "the first game's profile stays while it runs";
    EXPECT_EQ(LastNotice(), QStringLiteral("Game gt started while rally runs: its profile waits until rally ends."));
    EXPECT_EQ(watcher->RunningGames(), (QStringList{"rally", "gt"}));

    // The first ends: the waiting game's profile, not the old one.
    proc.End(10);
    Look();
    EXPECT_EQ(ctl->Selected(), 4);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game rally ended and gt runs: profile \"GT3\" loaded."));
    EXPECT_EQ(page, Gt3Game());
    EXPECT_EQ(bus->wheelBase(wheel.command)->wheelBaseConfig(10), Gt3Game().wheelBase);

    // All have ended: the profile in use before the first.
    proc.End(20);
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game gt ended: profile \"Profile 1\" loaded again."));
}

TEST_F(GameWatcherTest, AWaitingGameThatEndsFirstLeavesTheOriginalToComeBack) {
    List({{QStringLiteral("rally"), QStringLiteral("2")}, {QStringLiteral("drift"), QStringLiteral("3")}});
    proc.Start(10, "rally");
    Look();
    proc.Start(20, "drift");
    Look();
    proc.End(20);
    Look();
    EXPECT_EQ(ctl->Selected(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("1 Game drift ended before its turn.")));
    proc.End(10);
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(bus->wheelBase(wheel.command)->savesInto(8), 0);
}

TEST_F(GameWatcherTest, AGameRunThroughProtonIsKnownByItsExeName) {
    List({{QStringLiteral("ac2-win64-shipping.exe"), QStringLiteral("3")}});
    // Before Wine names the process, it is the loader.
    proc.Start(4000, "wine64-preloade", {"/usr/bin/wine64-preloader"});
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    proc.Rename(4000, "AC2-Win64-Shipp");
    proc.SetCommandLine(4000, QByteArray("Z:\\games\\acc\\AC2-Win64-Shipping.exe\0-dx11\0", 42));
    Look();
    EXPECT_EQ(ctl->Selected(), 2);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game ac2-win64-shipping.exe started: profile \"Drift\" loaded."));
}

// A question in the middle of a game's start would pop up over the game; throwing the edits away
// would lose the user's work. Neither happens: the switch is skipped and says why.
TEST_F(GameWatcherTest, ChangesNotAppliedAreKeptAndNothingIsAsked) {
    List({{QStringLiteral("mygame"), QStringLiteral("2")}});
    unapplied = true;
    proc.Start(50, "mygame");
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame started: profile \"Rally\" was not loaded, because the Base "
                                           "page has changes that were not applied."));
    EXPECT_TRUE(log.contains(QStringLiteral("2 ") + LastNotice()));
    proc.End(50);
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("1 Game mygame ended.")));

    // Changes made while the game ran keep its profile when it ends.
    unapplied = false;
    proc.Start(51, "mygame");
    Look();
    ASSERT_EQ(ctl->Selected(), 1);
    unapplied = true;
    proc.End(51);
    Look();
    EXPECT_EQ(ctl->Selected(), 1);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame ended: profile \"Profile 1\" was not loaded back, because "
                                           "the Base page has changes that were not applied."));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(GameWatcherTest, AProfileThatIsNoLongerThereChangesNothing) {
    List({{QStringLiteral("mygame"), QStringLiteral("Wet")}});
    proc.Start(60, "mygame");
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_EQ(LastNotice(),
              QStringLiteral("Game mygame started: its profile \"Wet\" no longer exists; the profile in use stays."));
    proc.End(60);
    Look();
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(GameWatcherTest, AProfilePickedByHandWhileAGameRunsStays) {
    List({{QStringLiteral("mygame"), QStringLiteral("2")}});
    proc.Start(70, "mygame");
    Look();
    ctl->Pick(2);
    Settle();
    proc.End(70);
    Look();
    EXPECT_EQ(ctl->Selected(), 2);
    EXPECT_EQ(LastNotice(),
              QStringLiteral("Game mygame ended: profile \"Drift\", chosen by hand while it ran, stays in use."));
}

// A switch is not sent into a profile load under way: it waits for the next look.
TEST_F(GameWatcherTest, ASwitchWaitsWhileTheWheelBaseIsLoading) {
    List({{QStringLiteral("mygame"), QStringLiteral("4")}});
    ctl->Select(1);
    ctl->Load();
    ASSERT_TRUE(link->ProfileLoadRunning());
    proc.Start(80, "mygame");
    watcher->Scan();
    EXPECT_EQ(ctl->Selected(), 1);
    Settle();
    Look();
    EXPECT_EQ(ctl->Selected(), 3);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame started: profile \"Profile 4\" loaded."));
    proc.End(80);
    Look();
    EXPECT_EQ(ctl->Selected(), 1);
}

// The pick used to select the entry before reading its files, and the watcher took the selection
// for a load: a damaged profile was told as loaded while the wheel base kept the previous one.
TEST_F(GameWatcherTest, AGamesProfileThatCannotBeReadIsToldAsNotLoaded) {
    QFile damaged(QDir(profiles::CustomProfileFolder(ProfilesDir(), 0)).filePath(profiles::kWheelBaseFile));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{}");
    damaged.close();
    List({{QStringLiteral("mygame"), QStringLiteral("GT3")}});
    proc.Start(75, "mygame");
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(link->Slot(), 6);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Game mygame started: profile \"GT3\" was not loaded.")});
    EXPECT_TRUE(log.contains(QStringLiteral("2 ") + LastNotice()));

    // Its end has nothing to undo, and a profile picked meanwhile is not taken for a hand's pick
    // over the game's.
    proc.End(75);
    Look();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("1 Game mygame ended.")));
    EXPECT_EQ(notices.size(), 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// A switch does not come in the middle of a question a profile command asks: it waits for the
// next look.
TEST_F(GameWatcherTest, ASwitchWaitsWhileAProfileCommandAsks) {
    List({{QStringLiteral("mygame"), QStringLiteral("2")}});
    proc.Start(85, "mygame");
    // Add's name box is open when the look comes.
    int selectedMeanwhile = -1;
    prompts.meanwhile = [&] {
        EXPECT_TRUE(ctl->Asking());
        Look();
        selectedMeanwhile = ctl->Selected();
    };
    ctl->Add();
    EXPECT_EQ(selectedMeanwhile, 0);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(ctl->Asking());
    Look();
    EXPECT_EQ(ctl->Selected(), 1);
    EXPECT_EQ(LastNotice(), QStringLiteral("Game mygame started: profile \"Rally\" loaded."));
}

TEST_F(GameWatcherTest, ItWatchesOnlyWhileOnAndListingAGame) {
    EXPECT_FALSE(watcher->Watching());
    List({}, true);
    EXPECT_FALSE(watcher->Watching());
    List({{QStringLiteral("mygame"), QStringLiteral("2")}}, false);
    EXPECT_FALSE(watcher->Watching());
    proc.Start(90, "mygame");
    watcher->Scan();
    EXPECT_EQ(watcher->Scanner().Count(), 0) << "off: the processes are not read";

    List({{QStringLiteral("mygame"), QStringLiteral("2")}}, true);
    EXPECT_TRUE(watcher->Watching());
    bool paused = true;
    watcher->SetPaused([&] { return paused; });
    Look();
    EXPECT_EQ(ctl->Selected(), 0) << "paused (asleep, closing): nothing read, nothing switched";
    paused = false;
    Look();
    ASSERT_EQ(ctl->Selected(), 1);

    // Turned off while the game runs: its profile stays, and the game is forgotten.
    List({{QStringLiteral("mygame"), QStringLiteral("2")}}, false);
    EXPECT_FALSE(watcher->Watching());
    EXPECT_EQ(LastNotice(), QStringLiteral("Game profiles are off: profile \"Rally\" stays in use."));
    proc.End(90);
    Look();
    EXPECT_EQ(ctl->Selected(), 1);
}

TEST_F(GameWatcherTest, ClosingWhileAGameRunsStoresTheProfileToComeBackTo) {
    List({{QStringLiteral("mygame"), QStringLiteral("GT3")}});
    ctl->Pick(2);
    Settle();
    proc.Start(95, "mygame");
    Look();
    ASSERT_EQ(ctl->Selected(), 4);
    ctl->StoreActive();  // as the window does when it closes
    watcher->StoreProfileToComeBackTo();
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("2"));
}

}  // namespace
}  // namespace dravo
