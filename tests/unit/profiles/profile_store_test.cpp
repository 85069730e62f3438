#include "profiles/profile_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/oskel_config.h"

namespace dravo {
namespace {

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override { config.SetPath(dir.filePath(QStringLiteral("settings.ini"))); }
    QTemporaryDir dir;
    TOskelConfig config;
};

TEST_F(ProfileStoreTest, NamesOfTheDeviceAndCustomProfiles) {
    EXPECT_EQ(profiles::LoadProfileNames(config),
              (QStringList{"Profile 1", "Profile 2", "Profile 3", "Profile 4"}));
    config.WriteString("UserProfiles", "Name5", "left over");  // no custom entry without Total
    EXPECT_EQ(profiles::LoadProfileNames(config).size(), 4);
    config.WriteInteger("UserProfiles", "Total", 2);
    config.WriteString("UserProfiles", "Name0", "Drift");
    config.WriteString("Profiles", "Name3", "");
    EXPECT_EQ(profiles::LoadProfileNames(config),
              (QStringList{"Profile 1", "Profile 2", "Profile 3", "", "Drift", "User 2"}));
    config.WriteInteger("UserProfiles", "Total", -4);
    EXPECT_EQ(profiles::LoadProfileNames(config).size(), 4);
}

// The limit is for names typed or imported: a stored name is read whole, so a rewrite of the
// section from the list gives it back unchanged.
TEST_F(ProfileStoreTest, AStoredNameIsReadWholeAndRewrittenUnchanged) {
    const QString custom(300000, QLatin1Char('x'));
    const QString device(65, QLatin1Char('y'));
    config.WriteInteger("UserProfiles", "Total", 2);
    config.WriteString("UserProfiles", "Name0", "Short");
    config.WriteString("UserProfiles", "Name1", custom);
    config.WriteString("Profiles", "Name0", device);
    QStringList names = profiles::LoadProfileNames(config);
    EXPECT_EQ(names[0], device);
    EXPECT_EQ(names[5], custom);

    names.removeAt(4);  // as a deletion does
    profiles::RewriteCustomProfileNames(config, names);
    TOskelConfig reread;
    reread.SetPath(config.Path());
    EXPECT_EQ(reread.ReadString("UserProfiles", "Name0", {}), custom);
    EXPECT_EQ(profiles::LoadProfileNames(reread), names);
}

TEST_F(ProfileStoreTest, AHugeStoredCountDoesNotFreezeTheStart) {
    config.WriteInteger("UserProfiles", "Total", 2000000000);
    EXPECT_EQ(profiles::LoadProfileNames(config).size(), 4 + profiles::kMaxCustomProfiles);
}

TEST_F(ProfileStoreTest, TheActiveProfileIsLimitedToTheList) {
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {9, 5}, {-3, 0}};
    for (const auto& [stored, expected] : cases) {
        config.WriteInteger("Profiles", "ActiveProfile", stored);
        EXPECT_EQ(profiles::ReadActiveProfile(config, 6), expected) << stored;
    }
    profiles::StoreActiveProfile(config, -1);
    EXPECT_EQ(config.ReadInteger("Profiles", "ActiveProfile", 99), 0);
    profiles::StoreActiveProfile(config, 4);
    EXPECT_EQ(config.ReadInteger("Profiles", "ActiveProfile", 99), 4);
}

// Names are the user's own text: whatever they type is stored and read back as typed, and the
// settings file stays whole (the keys beside them keep their values).
TEST_F(ProfileStoreTest, CustomNamesAreRewrittenFromTheListWhateverTheyHold) {
    config.WriteInteger("UserProfiles", "Total", 3);
    for (int n = 0; n < 3; ++n) config.WriteString("UserProfiles", QStringLiteral("Name%1").arg(n), "old");
    config.WriteString("UserProfiles", "Name7", "stray");
    const QStringList odd = {"two\nlines", "a=b", "[Profiles]", "; not a comment", "\\e[", " padded "};
    QStringList list = {"Profile 1", "Profile 2", "Profile 3", "Profile 4"};
    list += odd;
    profiles::RewriteCustomProfileNames(config, list);
    config.WriteString("Profiles", "Name1", "[UserProfiles]\nTotal=99");

    TOskelConfig reread;  // a fresh reader of the same file
    reread.SetPath(config.Path());
    QStringList keys;
    reread.ReadSection("UserProfiles", keys);
    EXPECT_EQ(keys.size(), odd.size() + 1);  // the stray key is gone
    EXPECT_EQ(reread.ReadInteger("UserProfiles", "Total", -1), odd.size());
    QStringList expected = list;
    expected[1] = "[UserProfiles]\nTotal=99";
    EXPECT_EQ(profiles::LoadProfileNames(reread), expected);

    // No custom entries left: an empty section with Total 0.
    profiles::RewriteCustomProfileNames(config, list.mid(0, 4));
    EXPECT_EQ(config.ReadInteger("UserProfiles", "Total", -1), 0);
    EXPECT_EQ(profiles::LoadProfileNames(config).size(), 4);
}

TEST(DeviceSlot, DeviceProfilesHaveTheirOwnSlotAndCustomOnesShareTen) {
    const std::pair<int, int> cases[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {17, 10}};
    for (const auto& [index, slot] : cases) EXPECT_EQ(profiles::DeviceSlot(index), slot) << index;
}

}  // namespace
}  // namespace dravo
