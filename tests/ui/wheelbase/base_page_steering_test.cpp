// The Base page's steering group, the value balloon of its sliders and the wheel picture's
// range, each page shown alone.
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>

#include "common/ui/rollout_panel.h"
#include "wheelbase/ui/base_page.h"

namespace dravo::test {
namespace {

// Stands in for the timer's interval running out.
void Tick(QTimer& timer) { ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection)); }

TEST(Steering, TheButtonsStepByNinetyWithinTheRange) {
    struct Case {
        int start;
        bool increase;
        int expected;
    };
    const Case cases[] = {{1080, true, 1080}, {180, false, 180}, {900, true, 990},
                          {900, false, 810},  {1000, true, 1080}, {905, false, 815}};
    for (const Case& c : cases) {
        TBasePage page;
        page.show();
        page.sMaxAngle->setValue(c.start);
        QTest::mouseClick(c.increase ? page.btnIncWheel : page.btnDecWheel, Qt::LeftButton);
        EXPECT_EQ(page.sMaxAngle->value(), c.expected) << c.start << (c.increase ? " +" : " -");
        EXPECT_EQ(page.AngleInput->value(), c.expected) << c.start;
        EXPECT_EQ(page.BuildWheelBaseConfig()->steeringAngle, c.expected) << c.start;
    }
}

TEST(Steering, HoldingAButtonStepsOncePerTickAndOnceMoreOnRelease) {
    struct Case {
        bool increase;
        int ticks;
        int expected;
    };
    const Case cases[] = {{true, 0, 990}, {true, 1, 1080}, {true, 5, 1080}, {false, 0, 810}, {false, 3, 540}};
    for (const Case& c : cases) {
        TBasePage page;
        page.show();
        EXPECT_EQ(page.IncAngle.interval(), 100);
        EXPECT_EQ(page.DecAngle.interval(), 100);
        QPushButton* button = c.increase ? page.btnIncWheel : page.btnDecWheel;
        QTimer& repeat = c.increase ? page.IncAngle : page.DecAngle;
        QTimer& other = c.increase ? page.DecAngle : page.IncAngle;
        EXPECT_FALSE(repeat.isActive());
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(repeat.isActive());
        EXPECT_FALSE(other.isActive());
        for (int i = 0; i < c.ticks; ++i) Tick(repeat);
        EXPECT_EQ(page.sMaxAngle->value(), std::clamp(900 + (c.increase ? 90 : -90) * c.ticks, 180, 1080));
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_FALSE(repeat.isActive());
        EXPECT_EQ(page.sMaxAngle->value(), c.expected) << (c.increase ? "+ " : "- ") << c.ticks;
        EXPECT_EQ(page.AngleInput->value(), c.expected);
    }
    // The wheel base going away while held neither greys the button nor stops the repeat: the
    // range is a profile's value, edited with or without the wheel base.
    TBasePage page;
    page.show();
    QTest::mousePress(page.btnIncWheel, Qt::LeftButton);
    page.SetStale(true);
    page.SetWheelBaseAvailable(false, QStringLiteral("the wheel base is not connected"));
    EXPECT_TRUE(page.btnIncWheel->isEnabled());
    EXPECT_TRUE(page.IncAngle.isActive());
    QTest::mouseRelease(page.btnIncWheel, Qt::LeftButton);
    EXPECT_FALSE(page.IncAngle.isActive());
}

// Closing the window with a half-typed range in the edit: the edit settles it while the page is
// being taken down, and that change must not reach the page's handlers any more.
TEST(Steering, APageClosedWithAHalfTypedRangeGoesQuietly) {
    auto page = std::make_unique<TBasePage>();
    page->show();
    page->AngleInput->setFocus();
    page->AngleInput->selectAll();
    QTest::keyClicks(page->AngleInput, QStringLiteral("10"));  // below the range: not taken yet
    EXPECT_EQ(page->sMaxAngle->value(), 900);
    page.reset();  // the sanitizer build sees any call into the page that is gone
}

TEST(Steering, TheEditAndTheSliderAlwaysShowTheSameRange) {
    struct Case {
        const char* typed;
        int expected;
    };
    // Any whole number in the range, not only steps of 90; no sign, no letters, nothing beyond.
    const Case cases[] = {{"905", 905}, {"180", 180}, {"1080", 1080}, {"-5", 900}, {"abc", 900}};
    for (const Case& c : cases) {
        TBasePage page;
        page.show();
        page.AngleInput->setFocus();
        page.AngleInput->selectAll();
        QTest::keyClicks(page.AngleInput, QString::fromLatin1(c.typed));
        EXPECT_EQ(page.sMaxAngle->value(), c.expected) << c.typed;
        EXPECT_EQ(page.BuildWheelBaseConfig()->steeringAngle, c.expected) << c.typed;
    }
    // A number below the range, confirmed, is limited by the edit, and the slider follows.
    for (const char* typed : {"100", "9"}) {
        TBasePage page;
        page.show();
        page.AngleInput->setFocus();
        page.AngleInput->selectAll();
        QTest::keyClicks(page.AngleInput, QString::fromLatin1(typed));
        QTest::keyClick(page.AngleInput, Qt::Key_Return);
        EXPECT_EQ(page.AngleInput->value(), 180) << typed;
        EXPECT_EQ(page.sMaxAngle->value(), 180) << typed;
    }

    // A number above the range is the top of the range as soon as it is typed, not the first
    // digits that fit.
    for (const char* typed : {"1800", "2000", "1081", "99999"}) {
        TBasePage page;
        page.show();
        page.AngleInput->setFocus();
        page.AngleInput->selectAll();
        QTest::keyClicks(page.AngleInput, QString::fromLatin1(typed));
        EXPECT_EQ(page.sMaxAngle->value(), 1080) << typed;
        EXPECT_EQ(page.BuildWheelBaseConfig()->steeringAngle, 1080) << typed;
        QTest::keyClick(page.AngleInput, Qt::Key_Return);
        EXPECT_EQ(page.AngleInput->text(), QStringLiteral("1080\u00b0")) << typed;
        EXPECT_EQ(page.sMaxAngle->value(), 1080) << typed;
    }

    TBasePage page;
    page.show();
    TWheelBaseConfig config;
    config.steeringAngle = 540;
    page.ShowWheelBaseConfig(config);
    EXPECT_EQ(page.sMaxAngle->value(), 540);
    EXPECT_EQ(page.AngleInput->value(), 540);
    // The slider from the keyboard, one step of 90.
    page.sMaxAngle->setFocus();
    QTest::keyClick(page.sMaxAngle, Qt::Key_Right);
    EXPECT_EQ(page.AngleInput->value(), 630);
    QTest::keyClick(page.sMaxAngle, Qt::Key_PageDown);
    EXPECT_EQ(page.AngleInput->value(), 540);
    EXPECT_EQ(page.sMaxAngle->tickInterval(), 90);
}

// The user's moves (setSliderPosition is what a drag does); a value the program sets raises no
// balloon (base_page_value_labels_test.cpp).
TEST(BasePageBalloon, ShowsANewPositionOnceWhicheverSliderTheUserMoved) {
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    TBasePage page;
    QLocale::setDefault(saved);
    page.show();
    EXPECT_EQ(page.BalloonHint1.Delay(), 20u);
    EXPECT_EQ(page.BalloonHint1.HideAfter(), 2000);
    QSignalSpy shown(&page, &TBasePage::BalloonShown);
    const auto titles = [&] {
        QStringList t;
        for (const QList<QVariant>& call : shown) t << call[0].toString();
        return t;
    };

    page.sStopForce->setSliderPosition(0);  // 0 counts as shown at start
    EXPECT_TRUE(titles().isEmpty());
    page.sStopForce->setSliderPosition(700);
    page.sMinForce->setSliderPosition(700);  // another slider, the same value
    EXPECT_EQ(titles(), QStringList{QStringLiteral("7.00 %")});
    EXPECT_EQ(page.BalloonHint1.Title(), QStringLiteral("7.00 %"));

    page.sStopForce->setFocus();
    QTest::keyClick(page.sStopForce, Qt::Key_Right);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("7.00 %"), QStringLiteral("7.01 %")}));

    // The steering range in degrees, and put into the edit.
    page.sMaxAngle->setSliderPosition(905);
    EXPECT_EQ(titles().last(), QStringLiteral("905\u00b0"));
    EXPECT_EQ(page.AngleInput->value(), 905);

    // A slider of the closed game effects panel is not on the screen: no balloon, but its
    // position is the last one as for any other slider.
    const qsizetype before = shown.count();
    page.sConstantGain->setSliderPosition(12);
    EXPECT_EQ(shown.count(), before);
    page.sStopForce->setSliderPosition(12);
    EXPECT_EQ(shown.count(), before);
    page.gameEffectPanel->SetExpanded(true);
    page.sConstantGain->setSliderPosition(13);
    EXPECT_EQ(titles().last(), QStringLiteral("13 %"));
}

TEST(BasePageBalloon, PointsAtTheThumbMovedAwayFromTheMiddleOfTheScreen) {
    TBasePage page;
    page.show();
    QSlider* slider = page.sStopForce;
    const QRect area = page.screen()->availableGeometry();
    // Puts the slider's top at `y` on the screen.
    const auto placeSliderAt = [&](int y) {
        page.move(page.x(), page.y() + y - slider->mapToGlobal(QPoint(0, 0)).y());
        QCoreApplication::processEvents();
        ASSERT_NEAR(slider->mapToGlobal(QPoint(0, 0)).y(), y, 5);  // within a window frame's difference
    };
    QList<QPoint> anchors;
    QObject::connect(&page, &TBasePage::BalloonShown, &page,
            [&](const QString&, const QPoint& anchor) { anchors << anchor - slider->mapToGlobal(QPoint(0, 0)); });

    // Moved as a drag moves them.
    placeSliderAt(area.top() + 40);
    slider->setSliderPosition(1000);  // upper half: 20 pixels above the thumb
    slider->setSliderPosition(9000);  // further right
    placeSliderAt(area.top() + area.height() / 2 + 40);
    slider->setSliderPosition(9001);  // lower half: at the thumb's top
    ASSERT_EQ(anchors.size(), 3);
    EXPECT_LT(anchors[0].x(), anchors[1].x());
    EXPECT_EQ(anchors[0].y(), anchors[1].y());
    EXPECT_EQ(anchors[2].y() - anchors[1].y(), 20);
    EXPECT_LT(anchors[1].y(), 0);  // the thumb's top is inside the slider, the anchor 20 above it
    EXPECT_GE(anchors[2].y(), 0);
    EXPECT_LT(anchors[2].y(), slider->height());
}

TEST(BasePageWheel, TheAngleUsesTheSteeringSliderAsItsRange) {
    TBasePage page;
    page.show();
    page.SetAnimated(true);
    struct Case {
        int range;
        int x;
        int angle;
    };
    const Case cases[] = {{900, 100000, -450}, {900, -100000, 450}, {900, 222, 0},
                          {900, 223, -1},      {1080, 50000, -270}, {180, 100000, -90}, {905, 100000, -452}};
    for (const Case& c : cases) {
        page.sMaxAngle->setValue(c.range);
        page.ShowWheelPosition(c.x);
        EXPECT_EQ(page.WheelAngle(), c.angle) << c.range << " " << c.x;
    }
    // A record's range reaches the picture through the slider, and the user's later move counts.
    TWheelBaseConfig config;
    config.steeringAngle = 540;
    page.ShowWheelBaseConfig(config);
    page.ShowWheelPosition(100000);
    EXPECT_EQ(page.WheelAngle(), -270);
    QTest::mouseClick(page.btnIncWheel, Qt::LeftButton);
    page.ShowWheelPosition(100000);
    EXPECT_EQ(page.WheelAngle(), -315);
    // With the animation off the picture keeps its angle.
    page.SetAnimated(false);
    page.ShowWheelPosition(0);
    EXPECT_EQ(page.WheelAngle(), -315);
}

TEST(BasePageWheel, ClickingTheAnimationBoxSwitchesItAndTellsTheOwner) {
    TBasePage page;
    page.show();
    QSignalSpy clicked(&page, &TBasePage::AnimateClicked);
    QTest::mouseClick(page.chkAnimate, Qt::LeftButton, {}, QPoint(5, page.chkAnimate->height() / 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(clicked[0][0].toBool());
    EXPECT_TRUE(page.Animated());
    // Set by the program, nothing is reported.
    page.SetAnimated(false);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(page.Animated());
}

}  // namespace
}  // namespace dravo::test
