// The wheel base pages, each shown alone.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

// Showing a record and building it back must give an equal record, so each field shown is also
// read back; a total force gain of 7500 is shown as 75 %.
TEST(BasePage, ShowsARecordAndBuildsItBack) {
    TBasePage page;
    page.show();
    TWheelBaseConfig config;
    config.steeringAngle = 540;
    config.totalForceGain = 7500;
    config.maxForce = 80;
    config.stopForce = 60;
    page.ShowWheelBaseConfig(config);
    EXPECT_EQ(page.lblSteeringAngle->text(), QStringLiteral("540\u00b0"));
    EXPECT_EQ(page.lblOverall->text(), QStringLiteral("75 %"));
    EXPECT_EQ(page.lblMaxForce->text(), QStringLiteral("80"));
    EXPECT_EQ(page.BuildWheelBaseConfig(), config);

    TUserEffectConfig effects;
    effects.enableDamper = true;
    effects.enableInertia = false;
    effects.enableFriction = false;
    effects.enableSpring = true;
    // The label names only the enabled effects, comma separated, here Damper before Spring.
    page.ShowUserEffectConfig(effects);
    EXPECT_EQ(page.lblUserEffects->text(), QStringLiteral("Damper, Spring"));
    EXPECT_EQ(page.BuildUserEffectConfig(), effects);
}

TEST(BasePage, TheWheelAngleFollowsTheWheelWithinTheSteeringRange) {
    TBasePage page;
    page.SetAnimated(true);
    EXPECT_TRUE(page.chkAnimate->isChecked());
    struct Case {
        int range;
        int x;
        int angle;
    };
    // The angle has the opposite sign of the position and stops at half the steering range: 900
    // gives at most 450 either way, and 180 gives -90 for the same 100000; 222 is still 0 while
    // 223 is already -1.
    const Case cases[] = {{900, 100000, -450}, {900, -100000, 450}, {900, 222, 0},
                          {900, 223, -1},      {1080, 50000, -270}, {180, 100000, -90}};
    for (const Case& c : cases) {
        TWheelBaseConfig config;
        config.steeringAngle = static_cast<uint16_t>(c.range);
        page.ShowWheelBaseConfig(config);
        page.ShowWheelPosition(c.x);
        EXPECT_EQ(page.WheelAngle(), c.angle) << c.range << " " << c.x;
    }
    // With the animation off the picture keeps its angle.
    page.SetAnimated(false);
    page.ShowWheelPosition(0);
    // -90 is the angle the last case, range 180, left behind.
    EXPECT_EQ(page.WheelAngle(), -90);
}

TEST(BasePage, ClickingTheAnimationBoxSwitchesItAndTellsTheOwner) {
    TBasePage page;
    page.show();
    QSignalSpy clicked(&page, &TBasePage::AnimateClicked);
    // The click lands near the left edge at half the height, on the check box itself.
    QTest::mouseClick(page.chkAnimate, Qt::LeftButton, {}, QPoint(5, page.chkAnimate->height() / 2));
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the new checked state, true after one click on an unchecked box.
    EXPECT_TRUE(clicked[0][0].toBool());
    EXPECT_TRUE(page.Animated());
    // Set by the program, nothing is reported.
    page.SetAnimated(false);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(page.Animated());
}

}  // namespace
}  // namespace dravo::test
