// The profile commands with no window: the controller against the simulated wheel base, with the
// page's values given by the test, the settings file and the profile folders in a temporary
// folder, and the user's answers scripted.
#include "unit/profiles/profile_controller_fixture.h"

namespace dravo {
namespace {

using profiles::ProfileRecords;

TEST_F(ProfileControllerTest, TheStoredProfileIsSelectedAndLoadedAtTheFirstConnection) {
    Start("[Profiles]\nActiveProfile=2\nName2=Rally\n");
    EXPECT_EQ(ctl->Selected(), 2);
    EXPECT_EQ(ctl->SelectedName(), QStringLiteral("Rally"));
    EXPECT_EQ(link->Slot(), 8);
    EXPECT_EQ(shifters->Slot(), 8);
    EXPECT_TRUE(LogHas(QStringLiteral("Applying profile configuration")));
    EXPECT_EQ(ctl->ApplyCount(), 1);  // the load ended in exactly one Apply
}

// Save used to build the page's record three times and save the device even when the profile's
// files could not be written.
TEST_F(ProfileControllerTest, SavingACustomProfileReadsThePageOnceWritesItsFilesThenSavesTheDevice) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n");
    page = Gt3();
    ctl->Select(4);
    ctl->Save();
    EXPECT_EQ(editedReads, 1);
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records, Gt3());
    ASSERT_TRUE(simtest::WaitUntil([&] { return Model()->savesInto(10) == 1; }));
    EXPECT_EQ(Model()->wheelBaseConfig(10), Gt3().wheelBase);
    EXPECT_EQ(Model()->userEffectConfig(10), Gt3().userEffect);
    const QList<QByteArray> saves = Commands(protocol::CmdSave);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(uint8_t(saves[0][5]), protocol::RqProfileSave);
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("4"));
}

TEST_F(ProfileControllerTest, AFailedFileWriteStopsTheSaveAndIsReported) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n");
    QDir().mkpath(ProfilesDir());
    QFile blocker(profiles::CustomProfileFolder(ProfilesDir(), 0));  // a file where the folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    page = Gt3();
    ctl->Select(4);
    ctl->Save();
    simtest::Spin(100);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty()) << "nothing may reach the device";
    EXPECT_TRUE(LogHas(QStringLiteral("3 Cannot make the folder")));
}

TEST_F(ProfileControllerTest, PageValuesThatAreNotARecordAreSentNowhere) {
    Start("[UserProfiles]\nTotal=1\n");
    pageValid = false;
    ctl->Select(4);
    for (const auto& command : {&ProfileController::Save, &ProfileController::Add}) {
        prompts.texts = {QStringLiteral("New")};
        std::invoke(command, ctl);
    }
    EXPECT_FALSE(ctl->Apply());
    simtest::Spin(50);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir()));
    EXPECT_EQ(ctl->Names().size(), 5);
    EXPECT_TRUE(LogHas(QStringLiteral("3 Q Factor: 'abc' is not a valid number")));
}

TEST_F(ProfileControllerTest, PickingACustomProfileShowsItsFilesAndSavesThem) {
    Start("[UserProfiles]\nTotal=2\nName0=Drift\nName1=GT3\n");
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 1, Gt3()));
    ctl->Pick(5);
    EXPECT_EQ(page, Gt3());
    EXPECT_TRUE(LogHas(QStringLiteral("1 Applying custom profile GT3")));
    ASSERT_TRUE(simtest::WaitUntil([&] { return Model()->savesInto(10) == 1; }));
    EXPECT_EQ(Model()->wheelBaseConfig(10), Gt3().wheelBase);

    // A damaged profile changes nothing: not the page, the device or the disk.
    Quiet();
    bus->clearLogs();
    QFile::remove(QDir(profiles::CustomProfileFolder(ProfilesDir(), 1)).filePath(profiles::kUserEffectsFile));
    page = {};
    ctl->Pick(5);
    simtest::Spin(50);
    EXPECT_EQ(page, ProfileRecords{});
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
    EXPECT_TRUE(LogHas(QStringLiteral("3 Profile not found or corrupted")));
}

// Without a wheel base, Save of a custom profile used to send its records and the save command
// to no device ("Failed to send data to device" three times) after writing its files; a device
// profile's Save and Load did the same. Now only the files are written, and the log says what
// was and was not done.
TEST_F(ProfileControllerTest, WithoutAWheelBaseACustomProfileIsSavedToItsFilesOnly) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n[Profiles]\nName2=Rally\n");
    QStringList status;
    QObject::connect(link, &DeviceLink::Status,
                     [&](int level, const QString& msg) { status << QStringLiteral("%1 %2").arg(level).arg(msg); });
    bus->unplugDevice(wheel.command);
    ASSERT_TRUE(simtest::WaitUntil([&] { return !link->Connected(); }));
    const int applied = ctl->ApplyCount();
    log.clear();

    page = Gt3();
    ctl->Select(4);
    ctl->Save();
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records, Gt3());
    EXPECT_TRUE(LogHas(QStringLiteral("1 Profile 0 saved.")));
    EXPECT_TRUE(
        LogHas(QStringLiteral("1 The wheel base is not connected: profile \"GT3\" was saved to its files only.")));
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("4"));

    ctl->Select(2);
    ctl->Save();
    EXPECT_TRUE(LogHas(QStringLiteral("2 The wheel base is not connected: profile \"Rally\" was not saved.")));
    ctl->Load();
    EXPECT_TRUE(LogHas(QStringLiteral("2 The wheel base is not connected: profile \"Rally\" was not loaded.")));
    EXPECT_FALSE(link->ProfileLoadRunning());
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile")), QStringLiteral("2"));

    simtest::Spin(50);
    EXPECT_EQ(status, QStringList()) << "nothing was sent that could only fail";
    EXPECT_EQ(ctl->ApplyCount(), applied);
}

TEST_F(ProfileControllerTest, AddRenameAndDeleteKeepTheListTheSettingsAndTheFoldersInStep) {
    Start();
    QStringList shown;
    QObject::connect(ctl, &ProfileController::ListChanged, [&](const QStringList& names, int) { shown = names; });
    page = Gt3();
    prompts.texts = {QStringLiteral("GT3"), QString(100, QLatin1Char('x')), QStringLiteral("Wet")};
    ctl->Add();
    ctl->Add();
    ASSERT_EQ(ctl->Names().size(), 6);
    EXPECT_EQ(ctl->Names()[5], QString(profiles::kMaxProfileNameLength, QLatin1Char('x')));
    EXPECT_EQ(shown, ctl->Names());
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("2"));
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 1).records, Gt3());

    ctl->Select(4);
    ctl->Rename();
    EXPECT_EQ(ctl->Names()[4], QStringLiteral("Wet"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name0")), QStringLiteral("Wet"));

    prompts.answers = {Prompts::Answer::Yes};
    ctl->Delete();  // the first custom one: the second moves down
    EXPECT_EQ(ctl->Names().size(), 5);
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("1"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name0")),
              QString(profiles::kMaxProfileNameLength, QLatin1Char('x')));
    EXPECT_TRUE(profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records);
    EXPECT_FALSE(QFileInfo::exists(profiles::CustomProfileFolder(ProfilesDir(), 1)));
    EXPECT_EQ(link->Slot(), 6);
}

TEST_F(ProfileControllerTest, AnExportImportsAsANewCustomProfile) {
    Start();
    page = Gt3();
    ctl->Select(1);
    const QString file = dir.filePath(QStringLiteral("shared.json"));
    prompts.files = {file, file};
    ctl->Export();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(prompts.asked.last().endsWith(QStringLiteral("Profile 2.json")));
    ctl->Import();
    ASSERT_EQ(ctl->Names().size(), 5);
    EXPECT_EQ(ctl->Names()[4], QStringLiteral("Profile 2 (2)"));  // the list shows "Profile 2" already
    EXPECT_EQ(*profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records, Gt3());
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());  // nothing is sent until it is picked
}

// Delete asks first. Afterwards the page shows the profile now selected, read from the device,
// so a Save that follows writes nothing of the deleted profile into that slot.
TEST_F(ProfileControllerTest, DeleteAsksFirstThenLoadsWhatIsNowSelected) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n");
    // The page shows what the device sends, as the Base page does.
    QObject::connect(link, &WheelBaseLink::WheelBaseConfigReceived,
                     [this](const TWheelBaseConfig& c) { page.wheelBase = c; });
    QObject::connect(link, &WheelBaseLink::UserEffectConfigReceived,
                     [this](const TUserEffectConfig& c) { page.userEffect = c; });
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
    const TWheelBaseConfig slot6 = Model()->wheelBaseConfig(6);
    ASSERT_NE(slot6, Gt3().wheelBase);
    ctl->Pick(4);  // GT3 shows and is saved into slot 10
    ASSERT_EQ(page, Gt3());
    Quiet();
    bus->clearLogs();

    prompts.answers = {Prompts::Answer::No};
    ctl->Delete();
    EXPECT_EQ(prompts.asked.last(),
              QStringLiteral("Delete Profile|Do you want to delete the profile GT3? Its settings are removed from this "
                             "computer."));
    EXPECT_EQ(ctl->Names().size(), 5);
    EXPECT_EQ(ctl->Selected(), 4);
    EXPECT_TRUE(profiles::ReadCustomProfileFiles(ProfilesDir(), 0).records);
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("1"));

    const int applies = ctl->ApplyCount();
    prompts.answers = {Prompts::Answer::Yes};
    ctl->Delete();
    EXPECT_EQ(ctl->Names().size(), 4);
    EXPECT_EQ(ctl->Selected(), 0);
    ASSERT_TRUE(simtest::WaitUntil([&] { return ctl->ApplyCount() == applies + 1 && !link->ProfileLoadRunning(); }));
    const QList<QByteArray> loads = Commands(protocol::CmdLoad);
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(uint8_t(loads[0][2]), 6);
    EXPECT_EQ(page.wheelBase, slot6);
    ctl->Save();
    ASSERT_TRUE(simtest::WaitUntil([&] { return Model()->savesInto(6) == 1; }));
    EXPECT_EQ(Model()->wheelBaseConfig(6), slot6);
}

// A folder that cannot be moved leaves the profile undeleted, says so, and keeps every name on
// its own folder.
TEST_F(ProfileControllerTest, ADeletionThatCannotMoveAFolderChangesNothing) {
    Start("[UserProfiles]\nTotal=3\nName0=A\nName1=B\nName2=C\n");
    for (const int k : {0, 2}) {
        ProfileRecords r = Gt3();
        r.wheelBase.steeringAngle = static_cast<uint16_t>(180 + k);
        ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), k, r));
    }
    QFile squatter(profiles::CustomProfileFolder(ProfilesDir(), 1));  // a file where B's folder goes
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    ctl->Select(4);
    prompts.answers = {Prompts::Answer::Yes};
    ctl->Delete();
    EXPECT_EQ(ctl->Names().mid(4), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ctl->Selected(), 4);
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("3"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name2")), QStringLiteral("C"));
    for (const int k : {0, 2})
        EXPECT_EQ(profiles::ReadCustomProfileFiles(ProfilesDir(), k).records->wheelBase.steeringAngle, 180 + k);
    EXPECT_TRUE(LogHas(QStringLiteral("3 Profile A was not deleted. Cannot move ")));
    EXPECT_FALSE(LogHas(QStringLiteral("Adjusting other profiles...")));
    simtest::Spin(50);
    EXPECT_TRUE(bus->outputReports(wheel.command).isEmpty());
}

// At the start, a custom profile whose slot in the wheel base holds other values than its files
// asks which to keep, and nothing is written over the other without that answer.
TEST_F(ProfileControllerTest, AtTheStartACustomProfileThatDiffersFromItsFilesAsksWhichToKeep) {
    struct Case {
        const char* name;
        bool differs;
        Prompts::Answer answer;
        bool filesApplied;
    };
    for (const Case c : {Case{"same values", false, Prompts::Answer::Cancel, false},
                         Case{"differs, the files", true, Prompts::Answer::Yes, true},
                         Case{"differs, the wheel base's", true, Prompts::Answer::No, false}}) {
        SCOPED_TRACE(c.name);
        ProfileRecords device = Gt3();
        if (c.differs) device.wheelBase.steeringAngle = 900;
        ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
        const QString folder = profiles::CustomProfileFolder(ProfilesDir(), 0);
        QFile file(QDir(folder).filePath(profiles::kWheelBaseFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray fileBefore = file.readAll();
        file.close();
        pageFollowsDevice = true;
        beforeStart = [&] {
            Model()->setWheelBaseConfig(10, device.wheelBase);
            Model()->setUserEffectConfig(10, device.userEffect);
        };
        prompts.answers = {c.answer};
        Start("[Profiles]\nActiveProfile=4\n[UserProfiles]\nTotal=1\nName0=GT3\n");
        Quiet();

        EXPECT_EQ(prompts.asked.size(), c.differs ? 1 : 0);
        if (c.differs) {
            EXPECT_TRUE(prompts.asked[0].startsWith(
                QStringLiteral("Profiles|The wheel base holds other values for \"GT3\" than its file.")));
        }
        EXPECT_EQ(page, c.filesApplied ? Gt3() : device);
        EXPECT_EQ(Model()->wheelBaseConfig(10), c.filesApplied ? Gt3().wheelBase : device.wheelBase);
        EXPECT_EQ(Model()->activeWheelBaseConfig(), c.filesApplied ? Gt3().wheelBase : device.wheelBase);
        EXPECT_EQ(Model()->savesInto(10), c.filesApplied ? 1 : 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), fileBefore) << "the files are never written over with the wheel base's values";
        file.close();
        if (c.differs && !c.filesApplied) {
            EXPECT_TRUE(LogHas(QStringLiteral("the wheel base's values are kept; its file differs and is unchanged")));
        }

        // The next load is not the start's: it asks nothing.
        prompts.asked.clear();
        ctl->Load();
        Quiet();
        EXPECT_TRUE(prompts.asked.isEmpty());

        set.reset();
        log.clear();
        QDir(ProfilesDir()).removeRecursively();
    }
}

}  // namespace
}  // namespace dravo
