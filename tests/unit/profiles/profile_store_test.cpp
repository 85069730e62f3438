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

TEST(DeviceSlot, DeviceProfilesHaveTheirOwnSlotAndCustomOnesShareTen) {
    const std::pair<int, int> cases[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {17, 10}};
    for (const auto& [index, slot] : cases) EXPECT_EQ(profiles::DeviceSlot(index), slot) << index;
}

}  // namespace
}  // namespace dravo
