// The Base page's value labels: every slider's value beside it in its unit, following the slider
// whoever moves it, and at one width whatever the value; the value balloon only for the user's
// moves.
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

#include "common/ui/rollout_panel.h"
#include "wheelbase/ui/base_page.h"

namespace dravo::test {
namespace {

using Slider = QSlider* TBasePage::*;

// Sets the default locale for one test.
class ValueLocaleScope {
public:
    explicit ValueLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ValueLocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_ = QLocale();
};

// What shows a slider's value: its label, or the angle edit for the steering range.
QString Shown(const TBasePage& page, const QSlider* slider) {
    if (slider == page.sMaxAngle) return page.AngleInput->text();
    const QLabel* label = page.ValueLabel(slider);
    return label ? label->text() : QStringLiteral("<no label>");
}

TEST(BasePageValueLabels, EachSliderShowsItsValueInItsUnit) {
    const ValueLocaleScope scope(QLocale::c());
    struct Case {
        Slider slider;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {&TBasePage::sMaxAngle, 180, "180\u00b0"},
        {&TBasePage::sMaxAngle, 905, "905\u00b0"},
        {&TBasePage::sMaxAngle, 1080, "1080\u00b0"},
        {&TBasePage::sOverall, 0, "0 %"},
        {&TBasePage::sOverall, 65, "65 %"},
        {&TBasePage::sSawtoothDownGain, 100, "100 %"},
        {&TBasePage::userSpringGain, 7, "7 %"},
        {&TBasePage::sOverallFilter, 0, "0 Hz"},
        {&TBasePage::sDamperFilter, 200, "200 Hz"},
        {&TBasePage::sFrictionFilter, 10000, "10000 Hz"},
        {&TBasePage::sStopForce, 0, "0.00 %"},
        {&TBasePage::sMinForce, 1, "0.01 %"},
        {&TBasePage::sMinForce, 6550, "65.50 %"},
        {&TBasePage::sMaxForce, 10000, "100.00 %"},
        {&TBasePage::userDamperForce, 9999, "99.99 %"},
        {&TBasePage::userEffectOffset, 6555, "65.55 %"},
        {&TBasePage::userEffectCoefficient, 10, "0.10 %"},
    };
    TBasePage page;
    for (const Case& c : cases) {
        QSlider* slider = page.*c.slider;
        slider->setValue(c.position);
        EXPECT_EQ(Shown(page, slider), QString::fromUtf8(c.shown)) << slider->objectName().toStdString();
    }

    // Every slider but the steering range has its own label, named for assistive technology.
    for (QSlider* s : page.findChildren<QSlider*>()) {
        const QLabel* label = page.ValueLabel(s);
        if (s == page.sMaxAngle) {
            EXPECT_EQ(label, nullptr);
            continue;
        }
        ASSERT_NE(label, nullptr) << s->objectName().toStdString();
        EXPECT_EQ(label->accessibleName(), s->accessibleName() + QStringLiteral(" value"));
        EXPECT_EQ(label->text(), page.ShownValue(s, s->value()));
    }
    EXPECT_EQ(page.ValueLabel(page.sStopForce)->accessibleName(), QStringLiteral("Stop Force value"));
}

TEST(BasePageValueLabels, NumbersFollowTheUsersLocale) {
    const ValueLocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    TBasePage page;
    page.sMinForce->setValue(6550);
    page.sOverallFilter->setValue(10000);
    EXPECT_EQ(page.ValueLabel(page.sMinForce)->text(), QStringLiteral("65,50 %"));
    EXPECT_EQ(page.ValueLabel(page.sOverallFilter)->text(), QStringLiteral("10000 Hz"));  // no group separator
}

TEST(BasePageValueLabels, FollowTheRecordsShownAndTheFilterLimit) {
    const ValueLocaleScope scope(QLocale::c());
    TBasePage page;
    TWheelBaseConfig wheel;
    wheel.steeringAngle = 540;
    wheel.stopForce = 1234;
    wheel.totalForceGain = 6543;  // between whole percents: the slider holds 65
    wheel.sineGain = 5000;
    wheel.damperFilter = 800;
    wheel.maxForce = 7;
    page.ShowWheelBaseConfig(wheel);
    TUserEffectConfig effects;
    effects.springForce = 2500;
    effects.frictionGain = 4200;
    effects.eSaturation = 10000;
    effects.enableSpring = false;  // a disabled slider shows its value as well
    page.ShowUserEffectConfig(effects);

    const std::pair<QSlider*, const char*> expected[] = {
        {page.sMaxAngle, "540\u00b0"},       {page.sStopForce, "12.34 %"},        {page.sOverall, "65 %"},
        {page.sSineGain, "50 %"},            {page.sDamperFilter, "800 Hz"},      {page.sMaxForce, "0.07 %"},
        {page.userSpringForce, "25.00 %"},   {page.userFrictionGain, "42 %"},     {page.userEffectSaturation, "100.00 %"},
    };
    for (const auto& [slider, shown] : expected)
        EXPECT_EQ(Shown(page, slider), QString::fromUtf8(shown)) << slider->objectName().toStdString();

    // The wheel base's frequency lowers the filters' limit, and the position with it.
    page.SetFilterLimit(500);
    EXPECT_EQ(page.ValueLabel(page.sDamperFilter)->text(), QStringLiteral("500 Hz"));
}

// The label keeps one width whatever it shows, so nothing in its row moves as the slider does,
// and every text fits in it.
TEST(BasePageValueLabels, KeepOneWidthThatFitsEveryValue) {
    TBasePage page;
    page.gameEffectPanel->SetExpanded(true);  // its rows are laid out while open
    page.show();
    QCoreApplication::processEvents();
    for (QSlider* s : page.findChildren<QSlider*>()) {
        const QLabel* label = page.ValueLabel(s);
        if (!label) continue;
        const std::string name = s->objectName().toStdString();
        const QRect sliderAt = s->geometry();
        const QRect labelAt = label->geometry();
        // Beside its slider, on its row.
        EXPECT_GE(labelAt.left(), sliderAt.right()) << name;
        EXPECT_TRUE(labelAt.top() <= sliderAt.center().y() && sliderAt.center().y() <= labelAt.bottom()) << name;
        const int range = s->maximum() - s->minimum();
        for (const int position : {s->minimum(), s->minimum() + 1, s->minimum() + range / 10, s->minimum() + range / 3,
                                   s->maximum() - 1, s->maximum()}) {
            s->setValue(position);
            QCoreApplication::processEvents();
            EXPECT_EQ(label->geometry(), labelAt) << name << " at " << position;
            EXPECT_EQ(s->geometry(), sliderAt) << name << " at " << position;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << name << " at " << position;
        }
    }
    // The wheel base's frequency lowers the filters' limit: their rows stay as they are.
    const QRect filterLabel = page.ValueLabel(page.sDamperFilter)->geometry();
    const QRect filterSlider = page.sDamperFilter->geometry();
    page.SetFilterLimit(1250);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.ValueLabel(page.sDamperFilter)->geometry(), filterLabel);
    EXPECT_EQ(page.sDamperFilter->geometry(), filterSlider);
}

// A value the program sets (a record shown, the filter limit, the steering buttons and edit)
// shows in the labels and raises no balloon; the user's move of a slider, by mouse or keyboard,
// shows its value in the balloon as the label does.
TEST(BasePageBalloon, OnlyTheUsersMoveOfASliderShowsOne) {
    const ValueLocaleScope scope(QLocale::c());
    TBasePage page;
    page.show();
    QSignalSpy shown(&page, &TBasePage::BalloonShown);

    const std::pair<const char*, std::function<void()>> byProgram[] = {
        {"a wheel base record", [&] {
             TWheelBaseConfig c;
             c.steeringAngle = 540;
             c.stopForce = 4321;
             c.minForce = 2500;
             c.damperFilter = 700;
             c.totalForceGain = 8000;
             page.ShowWheelBaseConfig(c);
         }},
        {"a user effect record", [&] {
             TUserEffectConfig c;
             c.damperForce = 123;
             c.eOffset = 5000;
             c.springGain = 3300;
             page.ShowUserEffectConfig(c);
         }},
        {"the filter limit", [&] { page.SetFilterLimit(500); }},
        {"a value set", [&] { page.sMinForce->setValue(4000); }},
        {"the steering buttons", [&] { QTest::mouseClick(page.btnIncWheel, Qt::LeftButton); }},
        {"the angle edit", [&] {
             page.AngleInput->setFocus();
             page.AngleInput->selectAll();
             QTest::keyClicks(page.AngleInput, QStringLiteral("455"));
         }},
    };
    for (const auto& [what, act] : byProgram) {
        act();
        EXPECT_EQ(shown.count(), 0) << what;
    }
    EXPECT_EQ(page.ValueLabel(page.sMinForce)->text(), QStringLiteral("40.00 %"));
    EXPECT_EQ(page.AngleInput->text(), QStringLiteral("455\u00b0"));

    // The user: the keyboard, a click on the groove, the wheel, a drag.
    page.sMinForce->setFocus();
    QTest::keyClick(page.sMinForce, Qt::Key_Right);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.last()[0].toString(), QStringLiteral("40.01 %"));
    EXPECT_EQ(page.BalloonHint1.Title(), page.ValueLabel(page.sMinForce)->text());

    page.sDamperFilter->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.last()[0].toString(), QStringLiteral("450 Hz"));

    QSlider* gain = page.sOverall;
    const QPoint middle(gain->width() / 2, gain->height() / 2);
    QWheelEvent wheel(middle, gain->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(gain, &wheel);
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.last()[0].toString(), page.ValueLabel(gain)->text());
    EXPECT_NE(gain->value(), 80);

    QSlider* angle = page.sMaxAngle;
    angle->setSliderDown(true);  // the thumb held by the mouse
    angle->setSliderPosition(720);
    angle->setSliderDown(false);
    ASSERT_EQ(shown.count(), 4);
    EXPECT_EQ(shown.last()[0].toString(), QStringLiteral("720\u00b0"));
    EXPECT_EQ(page.AngleInput->text(), QStringLiteral("720\u00b0"));

    // And a record shown after the user's moves raises none either.
    page.ShowWheelBaseConfig(TWheelBaseConfig{});
    page.ShowUserEffectConfig(TUserEffectConfig{});
    EXPECT_EQ(shown.count(), 4);
}

}  // namespace
}  // namespace dravo::test
