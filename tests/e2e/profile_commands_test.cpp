// The profile commands in the main window against the simulated wheel base: picking a custom
// profile, Save, Add, Rename and Delete, with what reaches the device, the settings file and the
// profile folders.
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "app/app_menu.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_name.h"
#include "profiles/profile_share.h"
#include "settings/oskel_config.h"
#include "simulated_bus.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

// Runs the main window on a simulated bus with one wheel base, so tests can read the exact
// commands sent and the device's slot contents.
class ProfileCommandsTest : public MainFormFixture {
protected:
    void Start() {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        Create(std::move(backend));
        // Waits for the start-up profile to be applied once and its user effect request to be
        // answered, so start-up traffic does not mix with the test's own traffic.
        ASSERT_TRUE(PumpUntil([this] {
            return form->Profiles().ApplyCount() == 1 && !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
        }));
        Pump(50);
        // Clears the bus logs, so Commands and outputReports hold only what the test itself
        // caused.
        bus->clearLogs();
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    TProfileGroup* Group() const { return form->ProfileGroup(); }
    // The user picks entry `index` in the list.
    void Pick(int index) {
        Group()->cProfiles->setCurrentIndex(index);
        // setCurrentIndex does not emit `activated`, which is the signal for a user's choice, so
        // it is emitted by hand and the form handles the pick as a user's.
        emit Group()->cProfiles->activated(index);
        Pump(50);
    }
    QList<QByteArray> Commands(uint8_t code) const { return bus->commands(wheel.command, code); }
    QString Setting(const QString& section, const QString& key) {
        TOskelConfig config;
        config.SetPath(SettingsPath());
        return config.ReadString(section, key, QStringLiteral("<none>"));
    }
    static profiles::ProfileRecords Gt3() {
        profiles::ProfileRecords r;
        r.wheelBase.steeringAngle = 720;
        // 6500 shows as "65 %" beside the overall slider in the balloon test.
        r.wheelBase.totalForceGain = 6500;
        r.wheelBase.qFactor = 1.5f;
        r.userEffect.enableSpring = false;
        r.userEffect.springForce = 2500;
        return r;
    }

    SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(ProfileCommandsTest, PickingACustomProfileShowsItWritesTheCustomSlotRewritesItsFilesAndSaves) {
    // Custom profiles follow the four device entries in the list, so custom n sits at index 4 + n:
    // GT3, custom 2, is index 6.
    WriteSettings("[UserProfiles]\nTotal=3\nName0=Drift\nName1=Rally\nName2=GT3\n");
    // A false result from SaveCustomProfileFiles is taken as success throughout these tests.
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 2, Gt3()));
    Start();
    Pick(6);
    EXPECT_EQ(form->BasePage()->sMaxAngle->value(), 720);
    EXPECT_FALSE(form->BasePage()->userSpringForce->isEnabled());
    // Slot 10 is where the device receives a custom profile; waiting for its save means the whole
    // sequence has run.
    ASSERT_TRUE(PumpUntil([&] { return Model()->savesInto(10) == 1; }));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Applying custom profile GT3")));
    // Both records went to slot 10, then the save of slot 10 with request id 253.
    const QList<QByteArray> writes = Commands(protocol::CmdWrite);
    ASSERT_EQ(writes.size(), 2);
    for (const QByteArray& w : writes) EXPECT_EQ(uint8_t(w[2]), 10);
    EXPECT_EQ(Model()->wheelBaseConfig(10), Gt3().wheelBase);
    EXPECT_EQ(Model()->userEffectConfig(10), Gt3().userEffect);
    const QList<QByteArray> saves = Commands(protocol::CmdSave);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(uint8_t(saves[0][2]), 10);
    EXPECT_EQ(uint8_t(saves[0][5]), protocol::RqProfileSave);
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 2).records, Gt3());
    // The save button stays off for a delay after the switch's own save.
    EXPECT_FALSE(Group()->btnSaveProfile->isEnabled());  // until the save delay has passed
}

// Switching back and forth shows each profile's own values every time, and what the user
// changed on the page is kept in the profile it was made for (the switch saves it).
TEST_F(ProfileCommandsTest, SwitchingBetweenTwoCustomProfilesShowsEachOnesOwnValues) {
    WriteSettings("[UserProfiles]\nTotal=2\nName0=Drift\nName1=GT3\n");
    profiles::ProfileRecords drift;
    drift.wheelBase.steeringAngle = 1080;
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, drift));
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 1, Gt3()));
    Start();
    for (int round = 0; round < 2; ++round) {
        // Index 4 is Drift (custom 0), index 5 is GT3 (custom 1); two rounds show that values do
        // not carry over from the earlier pick.
        Pick(4);
        EXPECT_EQ(form->BasePage()->sMaxAngle->value(), 1080) << round;
        Pick(5);
        EXPECT_EQ(form->BasePage()->sMaxAngle->value(), 720) << round;
    }
    // Only the last profile picked is on the device, in slot 10.
    EXPECT_EQ(Model()->wheelBaseConfig(10).steeringAngle, 720);  // the device holds the one in use
    // The saves made on each switch left Drift's files as written.
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records, drift);
}

// A profile switch sets every slider: their labels show the profile's values, and no value
// balloon comes up over the page (only the user's moves raise one).
TEST_F(ProfileCommandsTest, SwitchingProfilesShowsTheValuesBesideTheSlidersAndNoBalloon) {
    WriteSettings("[UserProfiles]\nTotal=2\nName0=Drift\nName1=GT3\n");
    profiles::ProfileRecords drift;
    drift.wheelBase.steeringAngle = 1080;
    drift.wheelBase.minForce = 1200;
    drift.wheelBase.damperFilter = 350;
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, drift));
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 1, Gt3()));
    Start();
    TBasePage* page = form->BasePage();
    QSignalSpy balloons(page, &TBasePage::BalloonShown);
    // The balloon may never have been made, so a null hint counts as none shown.
    const auto balloonOnScreen = [&] { return page->BalloonHint1.Hint() && page->BalloonHint1.Hint()->isVisible(); };
    Pick(4);
    // The angle text carries a degree sign after the number.
    EXPECT_EQ(page->AngleInput->text(), QStringLiteral("1080\u00b0"));
    EXPECT_EQ(page->ValueLabel(page->sDamperFilter)->text(), QStringLiteral("350 Hz"));
    EXPECT_EQ(page->ValueLabel(page->sMinForce)->text(), page->ShownValue(page->sMinForce, 1200));
    EXPECT_FALSE(balloonOnScreen());
    Pick(5);
    EXPECT_EQ(page->AngleInput->text(), QStringLiteral("720\u00b0"));
    EXPECT_EQ(page->ValueLabel(page->sOverall)->text(), QStringLiteral("65 %"));
    EXPECT_EQ(page->ValueLabel(page->userSpringForce)->text(), page->ShownValue(page->userSpringForce, 2500));
    // Waits past the balloon delay, so a balloon started late would be seen.
    Pump(100);  // past the balloon's delay
    EXPECT_FALSE(balloonOnScreen());
    EXPECT_EQ(balloons.count(), 0);
}

TEST_F(ProfileCommandsTest, SaveWithAQFactorThatIsNotANumberSavesNothingAnywhere) {
    WriteSettings("[UserProfiles]\nTotal=1\n");
    Start();
    // Selects the custom profile without emitting `activated`, so nothing is loaded or sent before
    // Save.
    Group()->SetSelectedIndex(4);
    form->BasePage()->edtQFactor->setFocus();
    form->BasePage()->edtQFactor->selectAll();
    // The selected text is replaced by "-", which does not parse as a number.
    QTest::keyClicks(form->BasePage()->edtQFactor, QStringLiteral("-"));
    Group()->btnSaveProfile->click();
    Pump(50);
    // The parse fails before any write: no report goes to the device and no folder is made for
    // custom 0.
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(profiles::CustomProfileFolder(ProfilesDir(), 0)));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Q Factor: '-' is not a valid number")));
    // The button stays on, so the user can correct the value and save again.
    EXPECT_TRUE(Group()->btnSaveProfile->isEnabled());
}

TEST_F(ProfileCommandsTest, ADamagedCustomProfileChangesNothing) {
    WriteSettings("[UserProfiles]\nTotal=1\nName0=Broken\n");
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
    const QString effects = QDir(profiles::CustomProfileFolder(ProfilesDir(), 0)).filePath(profiles::kUserEffectsFile);
    QFile f(effects);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    // Removing one key makes the user effects file incomplete; the load must then refuse it.
    text.replace("\"springGain\":10000,", "");
    // Truncates through the same handle before writing the shorter text back.
    f.resize(0);
    f.write(text);
    f.close();
    Start();
    const int before = form->BasePage()->sMaxAngle->value();
    Pick(4);
    Pump(100);
    EXPECT_EQ(form->BasePage()->sMaxAngle->value(), before);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Marshalling error")));
    QFile again(effects);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The damaged file is left as it was: a failed load does not rewrite it.
    EXPECT_EQ(again.readAll(), text);
}

TEST_F(ProfileCommandsTest, AddRenameAndDeleteKeepTheSettingsAndFoldersInStep) {
    WriteSettings("[UserProfiles]\nTotal=3\n");
    Start();
    // Add when Total is 3: "User 4" is proposed; Name3, Total 4 and folder 3 follow.
    prompts.texts = {QStringLiteral("Rain; wet=slow [night]")};
    Group()->btnAddProfile->click();
    // A prompt is recorded as "title|text|default"; the proposal is "User " followed by Total + 1.
    EXPECT_EQ(prompts.asked.last(), QStringLiteral("Add Profile|Enter profile name|User 4"));
    EXPECT_EQ(Setting("UserProfiles", "Name3"), QStringLiteral("Rain; wet=slow [night]"));
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("4"));
    EXPECT_TRUE(profiles::ReadCustomProfileFiles(ProfilesDir(), 3).records);
    // Four device entries plus four custom ones.
    EXPECT_EQ(Group()->Count(), 8);

    // Rename "Profile 2" to an empty text: refused with a message, nothing changes.
    Group()->SetSelectedIndex(1);
    prompts.texts = {QString(QLatin1String(""))};
    Group()->btnRenameProfile->click();
    ASSERT_GE(prompts.asked.size(), 2);
    // The input prompt is second from last; the refusal message comes after it.
    EXPECT_EQ(prompts.asked[prompts.asked.size() - 2],
              QStringLiteral("Rename Profile|Enter new profile name|Profile 2"));
    EXPECT_TRUE(prompts.asked.last().startsWith(QStringLiteral("Rename Profile|A profile name cannot be empty")));
    EXPECT_EQ(Setting("Profiles", "Name1"), QStringLiteral("<none>"));
    EXPECT_EQ(Group()->Name(1), QStringLiteral("Profile 2"));
    // Renamed to a name: stored and logged.
    prompts.texts = {QStringLiteral("Road")};
    Group()->btnRenameProfile->click();
    EXPECT_EQ(Setting("Profiles", "Name1"), QStringLiteral("Road"));
    EXPECT_EQ(Group()->Name(1), QStringLiteral("Road"));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Profile Profile 2 has been renamed to Road")));
    // Cancelled: nothing changes.
    Group()->btnRenameProfile->click();
    EXPECT_EQ(Setting("Profiles", "Name1"), QStringLiteral("Road"));

    // Delete the new profile: the list, the names and the folders shrink together.
    Group()->SetSelectedIndex(7);
    Group()->UpdateButtons(true);
    ASSERT_TRUE(Group()->btnDeleteProfile->isEnabled());
    // Queues a Yes for the confirmation, so the delete goes ahead.
    prompts.answers = {Prompts::Answer::Yes};
    Group()->btnDeleteProfile->click();
    EXPECT_EQ(Group()->Count(), 7);
    // After the delete the selection falls back to index 0, a device profile.
    EXPECT_EQ(Group()->SelectedIndex(), 0);
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("3"));
    EXPECT_EQ(Setting("UserProfiles", "Name3"), QStringLiteral("<none>"));
    EXPECT_FALSE(QFileInfo::exists(profiles::CustomProfileFolder(ProfilesDir(), 3)));
    Group()->UpdateButtons(true);
    // With a device profile selected, delete is off.
    EXPECT_FALSE(Group()->btnDeleteProfile->isEnabled());  // a device profile is selected
}

TEST_F(ProfileCommandsTest, DeletingTheOnlyCustomProfileLeavesTheDeviceProfiles) {
    // A stored name for device profile 0 replaces its default, so the check below expects "Road".
    WriteSettings("[Profiles]\nName0=Road\n[UserProfiles]\nTotal=1\nName0=Only\n");
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
    Start();
    Group()->SetSelectedIndex(4);
    Group()->UpdateButtons(true);
    prompts.answers = {Prompts::Answer::Yes};
    Group()->btnDeleteProfile->click();
    EXPECT_EQ(Group()->Count(), 4);
    EXPECT_EQ(Group()->SelectedIndex(), 0);
    EXPECT_EQ(Group()->Name(0), QStringLiteral("Road"));
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("0"));
    EXPECT_FALSE(QFileInfo::exists(profiles::CustomProfileFolder(ProfilesDir(), 0)));
    // The entry now selected is loaded, so the page shows it and not the deleted profile.
    ASSERT_TRUE(PumpUntil([this] { return bus->commands(wheel.command, protocol::CmdLoad).size() == 1; }));
    EXPECT_EQ(uint8_t(bus->commands(wheel.command, protocol::CmdLoad)[0][2]), protocol::SlotProfile1);
}

TEST_F(ProfileCommandsTest, AnExportedProfileImportsAsANewCustomProfileWithTheSameSettings) {
    Start();
    // The page shows GT3's values, and the export below takes them as profile 3's settings.
    form->BasePage()->ShowWheelBaseConfig(Gt3().wheelBase);
    form->BasePage()->ShowUserEffectConfig(Gt3().userEffect);
    Group()->SetSelectedIndex(2);
    const QString file = dir.filePath(QStringLiteral("shared.json"));
    prompts.files = {file};
    form->Menu()->mMenuExportProfile->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(prompts.asked.last().startsWith(QStringLiteral("Export profile|")));
    // The save dialog offers the selected profile's name as the file name.
    EXPECT_TRUE(prompts.asked.last().endsWith(QStringLiteral("Profile 3.json")));

    prompts.files = {file};
    form->Menu()->mMenuImportProfile->trigger();
    EXPECT_EQ(Group()->Count(), 5);
    // The name is already taken, so " (2)" is added.
    EXPECT_EQ(Group()->Name(4), QStringLiteral("Profile 3 (2)"));  // not a second "Profile 3"
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("1"));
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records, Gt3());
    // Importing only stores the profile; it reaches the device when picked.
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());  // nothing is sent until it is picked
}

TEST_F(ProfileCommandsTest, ABadSharedFileIsRefusedWithAMessageAndChangesNothing) {
    Start();
    const QString file = dir.filePath(QStringLiteral("bad.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file with the right format and version but no settings sections.
    f.write("{\"format\":\"DravoWheelConfig profile\",\"version\":1,\"name\":\"x\"}");
    f.close();
    const qsizetype asked = prompts.asked.size();
    prompts.files = {file};
    form->Menu()->mMenuImportProfile->trigger();
    // Exactly two prompts: the file dialog, then the refusal.
    ASSERT_EQ(prompts.asked.size(), asked + 2);  // the file dialog, then the message
    EXPECT_TRUE(prompts.asked.last().contains(QStringLiteral("could not be imported")));
    EXPECT_TRUE(prompts.asked.last().contains(QStringLiteral("lacks its wheel base or user effect settings")));
    EXPECT_EQ(Group()->Count(), 4);
    EXPECT_EQ(Setting("UserProfiles", "Total"), QStringLiteral("<none>"));
    // The refusal leaves no profiles folder behind.
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir()));
}

// A shared file with one setting the wheel base cannot take: the message says which, what it is
// and what it may be.
TEST_F(ProfileCommandsTest, ARefusedImportNamesTheSettingItsValueAndRange) {
    Start();
    QByteArray bytes = profiles::ExportProfile({QStringLiteral("GT3"), Gt3()});
    // The inserted key comes first with 99999, and the original value is kept under the key "was".
    bytes.replace("\"maxForce\":", "\"maxForce\":99999,\"was\":");
    const QString file = dir.filePath(QStringLiteral("strong.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    prompts.files = {file};
    form->Menu()->mMenuImportProfile->trigger();
    EXPECT_TRUE(prompts.asked.last().contains(QStringLiteral(
        R"(could not be imported. In the profile's wheel base settings, "maxForce" is 99999, but it must be a whole number from 0 to 65535.)")))
        << prompts.asked.last().toStdString();
    EXPECT_EQ(Group()->Count(), 4);
}

// Through File > Import, a 600 KB file of nested arrays killed the program, and a pipe would
// hang it; a name of a million characters froze the log window.
TEST_F(ProfileCommandsTest, HostileSharedFilesAreRefusedAndALongNameIsCut) {
    Start();
    const QString pipe = dir.filePath(QStringLiteral("pipe.json"));
    // A named pipe has no end of file to read to, so the import must refuse it by its file type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString deep = dir.filePath(QStringLiteral("deep.json"));
    {
        QFile f(deep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 300000 opening and 300000 closing brackets, over 600000 bytes in all, is refused for its
        // size.
        f.write("{\"format\":\"DravoWheelConfig profile\",\"version\":1,\"name\":\"x\",\"wheelbase\":{\"zz\":" +
                QByteArray(300000, '[') + QByteArray(300000, ']') + "}}");
    }
    const std::pair<QString, const char*> refused[] = {{pipe, "not a regular file"}, {deep, "too large"}};
    for (const auto& [file, why] : refused) {
        prompts.files = {file};
        form->Menu()->mMenuImportProfile->trigger();
        EXPECT_TRUE(prompts.asked.last().contains(QStringLiteral("could not be imported"))) << why;
        EXPECT_TRUE(prompts.asked.last().contains(QLatin1String(why))) << prompts.asked.last().toStdString();
        EXPECT_EQ(Group()->Count(), 4);
    }

    // A million-character name makes the file too large to import.
    profiles::SharedProfile named{QString(1000000, QLatin1Char('n')), Gt3()};
    const QString big = dir.filePath(QStringLiteral("named.json"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(profiles::ExportProfile(named));
    }
    prompts.files = {big};
    form->Menu()->mMenuImportProfile->trigger();
    EXPECT_TRUE(prompts.asked.last().contains(QStringLiteral("too large")));
    named.name = QString(50000, QLatin1Char('n'));  // within the file limit
    {
        QFile f(big);
        // Truncate, so the shorter export fully replaces the earlier file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(profiles::ExportProfile(named));
    }
    prompts.files = {big};
    form->Menu()->mMenuImportProfile->trigger();
    ASSERT_EQ(Group()->Count(), 5);
    // The name is cut to kMaxProfileNameLength both in the list and in the settings file.
    EXPECT_EQ(Group()->Name(4), QString(profiles::kMaxProfileNameLength, QLatin1Char('n')));
    EXPECT_EQ(Setting("UserProfiles", "Name0"), QString(profiles::kMaxProfileNameLength, QLatin1Char('n')));
}

}  // namespace
}  // namespace dravo::test
