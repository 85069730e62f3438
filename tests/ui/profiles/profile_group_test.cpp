// The profile group shown alone.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ui/disabled_reason.h"
#include "profiles/ui/profile_group.h"

namespace dravo::test {
namespace {

// The list shown is the profiles' own: showing it reports nothing back; a choice is reported.
TEST(ProfileGroup, AListShownIsNotReportedAndAChoiceIs) {
    TProfileGroup group;
    QSignalSpy selection(&group, &TProfileGroup::SelectionChanged);
    // ShowList and ShowSelection only display state, so neither emits SelectionChanged. Only
    // SetSelectedIndex, the user's choice, emits it, once, with the new index.
    group.ShowList({QStringLiteral("Profile 1"), QStringLiteral("Profile 2")}, 1);
    group.ShowSelection(0);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(group.SelectedIndex(), 0);
    EXPECT_EQ(group.Name(1), QStringLiteral("Profile 2"));
    group.SetSelectedIndex(1);
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection[0][0].toInt(), 1);
}

TEST(ProfileGroup, TheButtonsFollowTheSelection) {
    TProfileGroup group;
    group.ShowList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                    QStringLiteral("Custom")},
                   0);
    struct Case {
        int index;
        bool load, del;
    };
    // With no selection (-1), both buttons are disabled. Entries 0 and 3 can be loaded but not
    // deleted, and only the last entry (4) can also be deleted.
    for (const Case c : {Case{-1, false, false}, Case{0, true, false}, Case{3, true, false}, Case{4, true, true}}) {
        group.SetSelectedIndex(c.index);
        group.UpdateButtons(true);
        EXPECT_EQ(group.btnLoadProfile->isEnabled(), c.load) << c.index;
        EXPECT_EQ(group.btnDeleteProfile->isEnabled(), c.del) << c.index;
    }
}

TEST(ProfileGroup, IconButtonsSayWhatTheyDoAndClicksAreReported) {
    TProfileGroup group;
    group.show();
    EXPECT_EQ(group.btnRenameProfile->accessibleName(), QStringLiteral("Rename profile"));
    EXPECT_EQ(group.btnAddProfile->accessibleName(), QStringLiteral("Add profile"));
    EXPECT_EQ(group.btnDeleteProfile->accessibleName(), QStringLiteral("Delete profile"));
    EXPECT_FALSE(group.cProfiles->accessibleName().isEmpty());
    QSignalSpy load(&group, &TProfileGroup::LoadClicked);
    QTest::mouseClick(group.btnLoadProfile, Qt::LeftButton);
    EXPECT_EQ(load.count(), 1);
}

TEST(ProfileGroup, ADisabledButtonSaysWhyInItsTooltip) {
    TProfileGroup group;
    group.ShowList({"Profile 1", "Profile 2", "Profile 3", "Profile 4", "Drift"}, 0);
    group.UpdateButtons(true);
    EXPECT_FALSE(group.btnDeleteProfile->isEnabled());
    // A disabled Delete's tooltip gives the reason, and once the button is enabled the tooltip is
    // just "Delete".
    EXPECT_TRUE(ui::DisabledToolTip(group.btnDeleteProfile).contains(QStringLiteral("only custom profiles")));
    group.SetSelectedIndex(4);
    group.UpdateButtons(true);
    EXPECT_TRUE(group.btnDeleteProfile->isEnabled());
    EXPECT_EQ(group.btnDeleteProfile->toolTip(), QStringLiteral("Delete"));

    group.SetSaveEnabled(false);  // a save ran
    EXPECT_TRUE(ui::DisabledToolTip(group.btnSaveProfile).contains(QStringLiteral("after the last save")));
    // With false, UpdateButtons leaves Save disabled after a save; only a call with true enables
    // it again.
    group.UpdateButtons(false);  // the tick never disables, and does not enable before the delay
    EXPECT_FALSE(group.btnSaveProfile->isEnabled());
    group.UpdateButtons(true);
    EXPECT_TRUE(group.btnSaveProfile->isEnabled());
    // Once Save is enabled, its tooltip has no bracketed part, so the reason shown while it was
    // disabled is gone.
    EXPECT_FALSE(group.btnSaveProfile->toolTip().contains(QLatin1Char('(')));

    // With an empty list and no selection, Rename, Load and Save all say a profile must be chosen
    // first.
    group.ShowList({}, -1);
    group.UpdateButtons(true);
    for (QPushButton* b : {group.btnRenameProfile, group.btnLoadProfile, group.btnSaveProfile}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(ui::DisabledToolTip(b).contains(QStringLiteral("choose a profile first"))) << b->objectName().toStdString();
    }
}

// Without a wheel base, Load and a device profile's Save are greyed and say why; a custom
// profile's Save stays, for its files. Back with the wheel base, a save's rest still holds.
TEST(ProfileGroup, WithoutAWheelBaseOnlyACustomProfileCanBeSaved) {
    TProfileGroup group;
    group.ShowList({"Profile 1", "Profile 2", "Profile 3", "Profile 4", "Drift"}, 0);
    group.UpdateButtons(true);
    const QString why = QStringLiteral("the wheel base is not connected");
    // The reason passed here must reach Load word for word, and must be where a disabled Save's
    // reason begins.
    group.SetWheelBaseAvailable(false, why);
    struct Case {
        int index;
        bool save;
    };
    // Entries 0 and 3 lose Save without the wheel base, while the custom entry at 4 keeps it.
    // Rename stays enabled for all three.
    for (const Case c : {Case{0, false}, Case{3, false}, Case{4, true}}) {
        group.SetSelectedIndex(c.index);  // at once, not at the next tick
        EXPECT_FALSE(group.btnLoadProfile->isEnabled()) << c.index;
        EXPECT_EQ(ui::DisabledReason(group.btnLoadProfile), why) << c.index;
        EXPECT_EQ(group.btnSaveProfile->isEnabled(), c.save) << c.index;
        if (!c.save) {
            EXPECT_TRUE(ui::DisabledReason(group.btnSaveProfile).startsWith(why)) << c.index;
        }
        EXPECT_TRUE(group.btnRenameProfile->isEnabled()) << c.index;
        group.UpdateButtons(true);  // the tick keeps it so
        EXPECT_FALSE(group.btnLoadProfile->isEnabled()) << c.index;
        EXPECT_EQ(group.btnSaveProfile->isEnabled(), c.save) << c.index;
    }

    group.SetWheelBaseAvailable(true, QString());
    group.SetSelectedIndex(0);
    EXPECT_TRUE(group.btnLoadProfile->isEnabled());
    EXPECT_TRUE(group.btnSaveProfile->isEnabled());
    // The disabled Save from a save must outlast the wheel base leaving and returning. Only the
    // next UpdateButtons(true) enables it again.
    group.SetSaveEnabled(false);  // a save ran, then the wheel base went and came back
    group.SetWheelBaseAvailable(false, why);
    group.SetWheelBaseAvailable(true, QString());
    EXPECT_FALSE(group.btnSaveProfile->isEnabled());
    group.UpdateButtons(true);
    EXPECT_TRUE(group.btnSaveProfile->isEnabled());
}

}  // namespace
}  // namespace dravo::test
