// Profile names through the profile commands, with no device: where a name enters (Add, Rename,
// Import) it is cut to the limit and checked, an imported name never repeats one the list shows,
// and names the settings file holds keep every character through a rewrite of the list.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/device_set.h"
#include "device/hid_controller.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_name.h"
#include "profiles/profile_share.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "simulated_bus.h"
#include "unit/sim/sim_test_support.h"

namespace dravo {
namespace {

using profiles::ProfileRecords;

class ProfileNamesTest : public ::testing::Test {
protected:
    void Start(const QByteArray& settings) {
        simtest::EnsureApp();
        QFile f(dir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settings);
        f.close();
        config.SetPath(f.fileName());
        DeviceSetOptions options;
        options.profilesDir = ProfilesDir();
        // No device.
        set = std::make_unique<DeviceSet>(std::make_unique<sim::SimulatedBus>(), config, prompts, options);
        ctl = &set->Profiles();
        ctl->SetEditedSource([](QString*) -> std::optional<ProfileRecords> { return ProfileRecords{}; });
        ctl->LoadNames();
    }
    QString ProfilesDir() const { return dir.filePath(QStringLiteral("profiles")); }
    QString Setting(const QString& section, const QString& key) {
        TOskelConfig fresh;
        fresh.SetPath(config.Path());
        return fresh.ReadString(section, key, QStringLiteral("<none>"));
    }
    // A shared file holding a profile of this name.
    QString SharedFile(const QString& name) {
        const QString path = dir.filePath(QStringLiteral("shared.json"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(profiles::ExportProfile({name, ProfileRecords{}}));
        return path;
    }

    QTemporaryDir dir;
    TOskelConfig config;
    test::ScriptedPrompts prompts;
    std::unique_ptr<DeviceSet> set;
    ProfileController* ctl = nullptr;  // the set's
};

// Names longer than a typed name may be were cut when the settings were read, and the next
// Delete wrote the cut names back over the others' stored ones.
TEST_F(ProfileNamesTest, StoredNamesKeepEveryCharacterThroughARenameAndADelete) {
    const QString device(70, QLatin1Char('d'));
    const QString first(100, QLatin1Char('a'));
    const QString third = QString(90, QLatin1Char('c')) + QStringLiteral("\U0001F3CE");
    Start("[Profiles]\nName0=" + device.toUtf8() + "\n[UserProfiles]\nTotal=3\nName0=" + first.toUtf8() +
          "\nName1=Short\nName2=" + third.toUtf8() + "\n");
    EXPECT_EQ(ctl->Names(), (QStringList{device, "Profile 2", "Profile 3", "Profile 4", first, "Short", third}));

    // A typed name is still cut.
    ctl->Select(5);
    prompts.texts = {QString(80, QLatin1Char('r'))};
    ctl->Rename();
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name1")),
              QString(profiles::kMaxProfileNameLength, QLatin1Char('r')));

    ctl->Select(5);
    prompts.answers = {Prompts::Answer::Yes};
    ctl->Delete();
    EXPECT_EQ(ctl->Names(), (QStringList{device, "Profile 2", "Profile 3", "Profile 4", first, third}));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("2"));
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name0")), first);
    EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name1")), third);
    EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("Name0")), device);
}

// An empty name, blanks, or a name with a control character is refused with a message where it
// is typed; nothing changes: not the list, the settings or the profiles folder.
TEST_F(ProfileNamesTest, AddAndRenameRefuseANameThatIsBlankOrHoldsAControlCharacter) {
    Start("[UserProfiles]\nTotal=1\nName0=GT3\n");
    const QStringList before = ctl->Names();
    const QString refused[] = {QString(QLatin1String("")), QStringLiteral("  "),
                               QStringLiteral("\x1b]0;owned\x07\x1b[2J"), QStringLiteral("two\nlines")};
    for (const QString& typed : refused) {
        SCOPED_TRACE(typed.toStdString());
        prompts.asked.clear();
        prompts.texts = {typed};
        ctl->Add();
        ASSERT_EQ(prompts.asked.size(), 2);
        EXPECT_TRUE(prompts.asked[1].startsWith(QStringLiteral("Add Profile|A profile name cannot ")))
            << prompts.asked[1].toStdString();
        EXPECT_FALSE(QFileInfo::exists(profiles::CustomProfileFolder(ProfilesDir(), 1)));

        for (const int entry : {1, 4}) {
            ctl->Select(entry);
            prompts.asked.clear();
            prompts.texts = {typed};
            ctl->Rename();
            ASSERT_EQ(prompts.asked.size(), 2);
            EXPECT_TRUE(prompts.asked[1].startsWith(QStringLiteral("Rename Profile|A profile name cannot ")));
        }
        EXPECT_EQ(ctl->Names(), before);
        EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Total")), QStringLiteral("1"));
        EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name0")), QStringLiteral("GT3"));
        EXPECT_EQ(Setting(QStringLiteral("Profiles"), QStringLiteral("Name1")), QStringLiteral("<none>"));
    }
}

// A shared "Profile 1" became a second "Profile 1" that no command could tell apart from the
// first: an imported name the list already shows gets a number.
TEST_F(ProfileNamesTest, AnImportedNameTheListShowsGetsANumber) {
    Start("[Profiles]\nName1=Road\n[UserProfiles]\nTotal=1\nName0=GT3\n");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Profile 1"), QStringLiteral("Profile 1 (2)")},
        {QStringLiteral("Profile 1"), QStringLiteral("Profile 1 (3)")},
        {QStringLiteral("road"), QStringLiteral("road (2)")},
        {QStringLiteral("GT3"), QStringLiteral("GT3 (2)")},
        {QStringLiteral("Profile 2"), QStringLiteral("Profile 2")},  // renamed: the name is free
    };
    for (const auto& [shared, listed] : cases) {
        prompts.files = {SharedFile(shared)};
        ctl->Import();
        EXPECT_EQ(ctl->Names().last(), listed);
        const int n = static_cast<int>(ctl->Names().size()) - 5;
        EXPECT_EQ(Setting(QStringLiteral("UserProfiles"), QStringLiteral("Name%1").arg(n)), listed);
    }
}

}  // namespace
}  // namespace dravo
