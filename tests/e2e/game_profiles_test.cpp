// Game profiles through the whole window: the table from the settings file, a game starting and
// ending in a process folder of the test's own, the profile list, the notice and the log file,
// the Base page's unapplied changes, and the dialog the Window menu opens.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include "app/app_menu.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "log/ui/notification_stack.h"
#include "profiles/game_profiles.h"
#include "profiles/game_watcher.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/game_profiles_dialog.h"
#include "settings/oskel_config.h"
#include "simulated_bus.h"
#include "unit/profiles/fake_proc.h"

namespace dravo::test {
namespace {

class GameProfilesWindowTest : public MainFormFixture {
protected:
    void Start(const QByteArray& settings) {
        procRoot = proc.Root();
        WriteSettings(settings);
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        Create(std::move(backend));
        ASSERT_TRUE(PumpUntil([this] {
            return form->Profiles().ApplyCount() == 1 && !form->WheelBase().ProfileLoadRunning() &&
                   !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
        }));
        Pump(50);
    }
    // One look at the processes, then the wheel base finishes what it was sent.
    void Look() {
        form->Games().Scan();
        PumpUntil([this] { return !form->WheelBase().ProfileLoadRunning(); });
        Pump(50);
    }
    int ShownProfile() const { return form->ProfileGroup()->cProfiles->currentIndex(); }

    FakeProc proc;
    sim::SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(GameProfilesWindowTest, TheListedGamesProfileIsShownNoticedAndLoggedAndTheOldOneComesBack) {
    Start("[Profiles]\nName1=Rally\n[GameProfiles]\nTotal=1\nGame0=mygame\nProfile0=2\n");
    EXPECT_TRUE(form->Games().Watching());
    proc.Start(4321, "mygame", {"/tmp/x/mygame", "60"});
    Look();
    EXPECT_EQ(form->Profiles().Selected(), 1);
    EXPECT_EQ(ShownProfile(), 1);
    EXPECT_EQ(form->Notices()->LastMessage(), QStringLiteral("Game mygame started: profile \"Rally\" loaded."));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Game mygame started: profile \"Rally\" loaded.")));

    proc.End(4321);
    Look();
    EXPECT_EQ(ShownProfile(), 0);
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Game mygame ended: profile \"Profile 1\" loaded again.")));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Closed while the game runs: the next start begins with the profile in use before the game, not
// with the game's.
TEST_F(GameProfilesWindowTest, ClosingWhileAGameRunsStoresTheProfileToComeBackTo) {
    Start("[Profiles]\nActiveProfile=3\n[GameProfiles]\nTotal=1\nGame0=mygame\nProfile0=1\n");
    ASSERT_EQ(form->Profiles().Selected(), 3);
    proc.Start(99, "mygame");
    Look();
    ASSERT_EQ(form->Profiles().Selected(), 0);
    form->close();
    TOskelConfig config;
    config.SetPath(SettingsPath());
    EXPECT_EQ(config.ReadInteger(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile"), -1), 3);
}

// A question over a game that is starting is no use to anyone: the window's Apply, Discard or
// Cancel box is not shown, the page keeps its changes, and the notice says why nothing changed.
TEST_F(GameProfilesWindowTest, ChangesOnTheBasePageAreKeptWithoutAQuestion) {
    Start("[GameProfiles]\nTotal=1\nGame0=mygame\nProfile0=3\n");
    QSlider* angle = form->BasePage()->sMaxAngle;
    angle->setValue(angle->value() == 900 ? 540 : 900);
    ASSERT_TRUE(form->BasePage()->HasUnappliedChanges());
    const int edited = angle->value();
    proc.Start(50, "mygame");
    Look();
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->Profiles().Selected(), 0);
    EXPECT_EQ(angle->value(), edited);
    EXPECT_TRUE(
        form->Notices()->LastMessage().contains(QStringLiteral("was not loaded, because the Base page has "
                                                               "changes that were not applied")));
}

TEST_F(GameProfilesWindowTest, TheWindowMenuOpensTheTableAndOkPutsItToWork) {
    Start("[Profiles]\nName2=Drift\n");
    EXPECT_FALSE(form->Games().Watching()) << "an empty table watches nothing";
    proc.Start(77, "AC2-Win64-Shipp", {"Z:\\games\\acc\\AC2-Win64-Shipping.exe"});
    form->Menu()->mMenuWindowGames->trigger();
    TGameProfilesDialog* dialog = form->GamesDialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    ASSERT_GE(dialog->cbGame->findText(QStringLiteral("AC2-Win64-Shipping.exe")), 0) << "the running programs";
    dialog->cbGame->setCurrentIndex(dialog->cbGame->findText(QStringLiteral("AC2-Win64-Shipping.exe")));
    dialog->cbProfile->setCurrentIndex(2);
    QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->Games().Watching());
    Pump(50);  // the first look follows at once
    PumpUntil([this] { return !form->WheelBase().ProfileLoadRunning(); });
    EXPECT_EQ(form->Profiles().Selected(), 2);

    // Turned off: nothing is watched, and the choice is in the settings file for the next start.
    form->Menu()->mMenuWindowGames->trigger();
    dialog->chkEnabled->setChecked(false);
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_FALSE(form->Games().Watching());
    TOskelConfig config;
    config.SetPath(SettingsPath());
    EXPECT_FALSE(profiles::ReadGameProfiles(config).enabled);
    EXPECT_EQ(profiles::ReadGameProfiles(config).games.size(), 1);
}

}  // namespace
}  // namespace dravo::test
