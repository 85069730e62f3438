// The Shifter page shown alone.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

#include "shifter/ui/shifter_page.h"

namespace dravo::test {
namespace {

TEST(ShifterPage, OnlyTheUsersChoiceIsReported) {
    TShifterPage page;
    page.show();
    QStringListModel model({QStringLiteral("Select Shifter"), QStringLiteral("A [7000]"), QStringLiteral("B [7001]")});
    page.SetSelectorModel(&model);
    QSignalSpy chosen(&page, &TShifterPage::ShifterChosen);
    page.ShifterSelector->setFocus();
    QTest::keyClick(page.ShifterSelector, Qt::Key_Down);  // the keyboard reaches it
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 1);
    page.ResetSelection();
    EXPECT_EQ(page.ShifterSelector->currentIndex(), 0);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(ShifterPage, DeviceControlsFollowThePresenceOfAChosenShifter) {
    TShifterPage page;
    struct Case {
        bool present, calibrating;
        bool calibrate, reset;
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{true, true, true, false}}) {
        page.SetShifterPresent(c.present, c.calibrating);
        EXPECT_EQ(page.btnShifterCalibrate->isEnabled(), c.calibrate);
        EXPECT_EQ(page.btnShifterSave->isEnabled(), c.present);
        EXPECT_EQ(page.btnFactoryReset->isEnabled(), c.reset);
        EXPECT_EQ(page.btnDiagnose->isEnabled(), c.reset);
        EXPECT_FALSE(page.ShifterType->isEnabled());
    }
}

}  // namespace
}  // namespace dravo::test
