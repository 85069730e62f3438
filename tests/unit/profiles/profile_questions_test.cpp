// The profile commands that ask the user: the question about changes not applied before a load,
// Delete's question and what is selected after it, and commands that act on what is there once
// the answer is in, not on what was there when the box opened.
#include "unit/profiles/profile_controller_fixture.h"

namespace dravo {
namespace {

using profiles::ProfileRecords;

class ProfileQuestionsTest : public ProfileControllerTest {
protected:
    // The page has changes not applied until the wheel base's records are shown on it.
    void TrackUnapplied() {
        ctl->SetUnappliedSource([this] { return unapplied; });
        QObject::connect(link, &WheelBaseLink::WheelBaseConfigReceived, [this] { unapplied = false; });
    }
    // An edit the wheel base does not have.
    void Edit() {
        page.wheelBase.steeringAngle = page.wheelBase.steeringAngle == 333 ? 334 : 333;
        unapplied = true;
    }
    int Loads() const { return static_cast<int>(Commands(protocol::CmdLoad).size()); }

    bool unapplied = false;
};

const QString kUnappliedQuestion =
    QStringLiteral("Profiles|The Base page has changes that were not applied. Apply them before switching to Road?");

// Load used to throw the page's changes away without a word, while a pick asked about them.
TEST_F(ProfileQuestionsTest, LoadWithChangesNotAppliedAsksApplyDiscardOrCancelAsAPickDoes) {
    pageFollowsDevice = true;
    Start("[Profiles]\nName0=Road\n");
    TrackUnapplied();
    const TWheelBaseConfig stored = Model()->wheelBaseConfig(6);
    struct Case {
        const char* name;
        Prompts::Answer answer;
        bool loads;
        bool editInSlot;  // the edit reached slot 6
    };
    for (const Case c :
         {Case{"cancel", Prompts::Answer::Cancel, false, false}, Case{"discard", Prompts::Answer::No, true, false},
          Case{"apply", Prompts::Answer::Yes, true, true}}) {
        SCOPED_TRACE(c.name);
        Model()->setWheelBaseConfig(6, stored);
        Edit();
        const uint16_t edited = page.wheelBase.steeringAngle;
        prompts.asked.clear();
        prompts.answers = {c.answer};
        ctl->Load();
        EXPECT_EQ(prompts.asked, QStringList{kUnappliedQuestion});
        Quiet();
        EXPECT_EQ(Loads(), c.loads ? 1 : 0);
        EXPECT_EQ(Model()->wheelBaseConfig(6).steeringAngle, c.editInSlot ? edited : stored.steeringAngle);
        EXPECT_EQ(page.wheelBase.steeringAngle, c.loads ? Model()->wheelBaseConfig(6).steeringAngle : edited);
        bus->clearLogs();
        unapplied = false;
    }

    // Without changes it asks nothing.
    prompts.asked.clear();
    ctl->Load();
    Quiet();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(Loads(), 1);
}

// Delete used to load the first entry through the pick, which asked about the deleted profile's
// changes again; Cancel then left no selection while the list showed "Profile 1", and a Save or
// Apply wrote the deleted profile's values into slot 6.
// With no wheel base the load after a Delete brings no records: the deleted profile's changes are
// dropped all the same, so no later Apply or Save can send them to the entry now selected.
TEST_F(ProfileQuestionsTest, TheDeletedProfilesChangesAreDroppedWithoutAWheelBaseToo) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n");
    TrackUnapplied();
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
    ASSERT_TRUE(ctl->Pick(4));
    Quiet();
    bus->unplug(wheel.command);
    ASSERT_TRUE(simtest::WaitUntil([&] { return !link->Connected(); }));
    Edit();
    int dropped = 0;
    QObject::connect(ctl, &ProfileController::DiscardChanges, [&] {
        ++dropped;
        unapplied = false;
    });
    ASSERT_EQ(ctl->Selected(), 4);
    prompts.asked.clear();
    prompts.answers = {Prompts::Answer::Yes};
    ctl->Delete();
    EXPECT_EQ(prompts.asked.size(), 1) << prompts.asked.join('\n').toStdString() << log.join('\n').toStdString();
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(ctl->HasUnappliedChanges());

    // A pick answered Discard drops them too, whether or not records come.
    Edit();
    prompts.answers = {Prompts::Answer::No};
    ctl->Pick(1);
    EXPECT_EQ(dropped, 2);
}

TEST_F(ProfileQuestionsTest, DeleteAsksOnceAndLeavesTheFirstEntrySelectedAndLoaded) {
    pageFollowsDevice = true;
    Start("[Profiles]\nName0=Road\n[UserProfiles]\nTotal=1\nName0=GT3\n");
    TrackUnapplied();
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, Gt3()));
    const TWheelBaseConfig slot6 = Model()->wheelBaseConfig(6);
    ASSERT_NE(slot6, Gt3().wheelBase);
    ASSERT_TRUE(ctl->Pick(4));
    Quiet();
    Edit();
    bus->clearLogs();
    int listed = -1;
    QObject::connect(ctl, &ProfileController::ListChanged, [&](const QStringList&, int i) { listed = i; });

    // Yes to the deletion; a second question would be cancelled.
    prompts.answers = {Prompts::Answer::Yes, Prompts::Answer::Cancel};
    const int applies = ctl->ApplyCount();
    ctl->Delete();
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked.last().startsWith(QStringLiteral("Delete Profile|")));
    EXPECT_EQ(ctl->Selected(), 0);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(link->Slot(), 6);
    ASSERT_TRUE(simtest::WaitUntil([&] { return ctl->ApplyCount() == applies + 1 && !link->ProfileLoadRunning(); }));
    EXPECT_EQ(Loads(), 1);
    EXPECT_EQ(page.wheelBase, slot6);

    // The commands work on the entry the list shows, and nothing of GT3 reaches slot 6.
    EXPECT_TRUE(ctl->Apply());
    ctl->Save();
    ASSERT_TRUE(simtest::WaitUntil([&] { return Model()->savesInto(6) == 1; }));
    Quiet();
    EXPECT_EQ(Model()->wheelBaseConfig(6), slot6);
    prompts.texts = {QStringLiteral("Street")};
    ctl->Rename();
    EXPECT_EQ(ctl->Names()[0], QStringLiteral("Street"));
    const QString file = dir.filePath(QStringLiteral("street.json"));
    prompts.files = {file};
    ctl->Export();
    EXPECT_TRUE(QFileInfo::exists(file));
}

// While a box of a command is open, another command may run (dravoctl through the window's
// socket, a game's start, the wheel base). The command that asked acts on what is there when the
// answer is in.
TEST_F(ProfileQuestionsTest, ACommandActsOnWhatIsThereOnceItsQuestionIsAnswered) {
    Start("[UserProfiles]\nTotal=2\nName0=A\nName1=B\n");
    ProfileRecords a = Gt3(), b = Gt3(), shared = Gt3();
    a.wheelBase.steeringAngle = 180;
    b.wheelBase.steeringAngle = 270;
    shared.wheelBase.steeringAngle = 360;
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, a));
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 1, b));
    const QString share = dir.filePath(QStringLiteral("share.json"));
    {
        QFile f(share);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(profiles::ExportProfile({QStringLiteral("Shared"), shared}));
    }

    // Add: "dravoctl import" while the name is typed takes the next folder first.
    page = Gt3();
    prompts.files = {share};
    prompts.texts = {QStringLiteral("Typed")};
    prompts.meanwhile = [&] { ctl->Import(); };
    ctl->Add();
    EXPECT_EQ(ctl->Names().mid(4), (QStringList{"A", "B", "Shared", "Typed"}));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name2")), QStringLiteral("Shared"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name3")), QStringLiteral("Typed"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("4"));
    EXPECT_EQ(profiles::ReadCustomProfileFiles(ProfilesDir(), 2).records, shared);
    EXPECT_EQ(profiles::ReadCustomProfileFiles(ProfilesDir(), 3).records, Gt3());

    // Delete: another profile picked while the question is open stays picked, and the first
    // entry is not loaded over it.
    ASSERT_TRUE(ctl->Pick(4));
    Quiet();
    bus->clearLogs();
    prompts.answers = {Prompts::Answer::Yes};
    prompts.meanwhile = [&] { ctl->Pick(5); };
    ctl->Delete();
    EXPECT_EQ(ctl->Names().mid(4), (QStringList{"B", "Shared", "Typed"}));
    EXPECT_EQ(ctl->Selected(), 4);
    EXPECT_EQ(ctl->SelectedName(), QStringLiteral("B"));
    EXPECT_EQ(page, b);
    Quiet();
    EXPECT_EQ(Loads(), 0);
    EXPECT_EQ(link->Slot(), 10);

    // Export: a file chosen for one profile never receives another's values.
    const QString file = dir.filePath(QStringLiteral("b.json"));
    prompts.files = {file};
    prompts.meanwhile = [&] { ctl->Pick(5); };
    ctl->Export();
    EXPECT_EQ(ctl->SelectedName(), QStringLiteral("Shared"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(prompts.asked.last(),
              QStringLiteral("Export profile|Profile B was not exported: another profile was chosen while the file "
                             "was being chosen."));
}

}  // namespace
}  // namespace dravo
