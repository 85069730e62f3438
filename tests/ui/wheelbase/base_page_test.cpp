// The Base page alone: records into its controls and back, the user effect groups, the filter
// limit, the stale state, the roll-out panel and what the keyboard and assistive technology reach.
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

#include "common/ui/rollout_panel.h"
#include "profiles/ui/profile_group.h"
#include "common/ui/disabled_reason.h"
#include "wheelbase/ui/base_page.h"

namespace dravo::test {
namespace {

using WordField = uint16_t TWheelBaseConfig::*;
using EffectField = uint16_t TUserEffectConfig::*;

// Sets the default locale for one test.
class LocaleScope {
public:
    // The default member initializer of saved_ runs before this body, so it captures the default
    // locale that was in force before it is replaced.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Restores it on every way out of the scope, including an ASSERT that returns early, so a
    // later test does not inherit the locale.
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_ = QLocale();
};

// A page that has shown no record builds records equal to default-constructed ones. It starts with
// a filter limit of 10000, the telemetry box disabled, the game effects panel closed and the page
// not stale.
TEST(BasePage, StartsWithTheRecordDefaults) {
    TBasePage page;
    const std::optional<TWheelBaseConfig> built = page.BuildWheelBaseConfig();
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, TWheelBaseConfig{});
    EXPECT_EQ(page.BuildUserEffectConfig(), TUserEffectConfig{});
    EXPECT_EQ(page.sOverall->value(), 30);
    EXPECT_EQ(page.FilterLimit(), 10000);
    EXPECT_FALSE(page.chkEnableTelemetry->isEnabled());
    EXPECT_FALSE(page.gameEffectPanel->Expanded());
    EXPECT_FALSE(page.Stale());
}

// A gain received between two whole percentages goes back as it came while its slider stays on
// that percentage (the wheel base gets no value nobody chose); a slider moved writes whole
// percents. One beyond the slider's range is written as the range's end.
TEST(BasePage, GainsShowAsWholePercentsAndGoBackAsReceivedUntilMoved) {
    // `field` and `slider` are pointers to members, so one loop covers every gain slider against
    // its own record field.
    struct Case {
        const char* name;
        WordField field;
        uint16_t received;
        QSlider* TBasePage::*slider;
        int shown;
        uint16_t written;
    };
    // The shown percentage is cut, not rounded: 3050 gives 30, 9999 gives 99, and 99 gives 0.
    // 65535 lies past the slider's top, so it shows 100 and writes 10000.
    const Case cases[] = {
        {"overall", &TWheelBaseConfig::totalForceGain, 3050, &TBasePage::sOverall, 30, 3050},
        {"overall just below 100", &TWheelBaseConfig::totalForceGain, 9999, &TBasePage::sOverall, 99, 9999},
        {"sine", &TWheelBaseConfig::sineGain, 5000, &TBasePage::sSineGain, 50, 5000},
        {"triangle", &TWheelBaseConfig::triangleGain, 7000, &TBasePage::sTriangleGain, 70, 7000},
        {"below one percent", &TWheelBaseConfig::rampGain, 99, &TBasePage::sRampGain, 0, 99},
        {"beyond the range", &TWheelBaseConfig::constantGain, 65535, &TBasePage::sConstantGain, 100, 10000},
    };
    for (const Case& c : cases) {
        TBasePage page;
        TWheelBaseConfig config;
        // Writes the received value through the member pointer, leaving every other field at its
        // default.
        config.*c.field = c.received;
        page.ShowWheelBaseConfig(config);
        EXPECT_EQ((page.*c.slider)->value(), c.shown) << c.name;
        const auto built = page.BuildWheelBaseConfig();
        ASSERT_TRUE(built) << c.name;
        EXPECT_EQ((*built).*c.field, c.written) << c.name;
        // Showing a record counts as the applied state, so nothing is pending yet.
        EXPECT_FALSE(page.HasUnappliedChanges()) << c.name;

        // Moved, the slider writes its whole percent; moved back, the received value again.
        (page.*c.slider)->setValue(c.shown == 100 ? 40 : c.shown + 1);
        EXPECT_EQ((*page.BuildWheelBaseConfig()).*c.field, (c.shown == 100 ? 40 : c.shown + 1) * 100) << c.name;
        (page.*c.slider)->setValue(c.shown);
        EXPECT_EQ((*page.BuildWheelBaseConfig()).*c.field, c.written) << c.name;
    }
}

// Each slider writes its own field and no other (a slider wired to the wrong field fails here).
TEST(BasePage, EachWheelBaseSliderWritesOnlyItsField) {
    struct Case {
        QSlider* TBasePage::*slider;
        WordField field;
        int position;
        uint16_t written;
    };
    // Angle, forces and filters write the slider position as it is. The game effect and overall
    // gains write percent times 100, so 45 gives 4500.
    const Case cases[] = {
        {&TBasePage::sMaxAngle, &TWheelBaseConfig::steeringAngle, 451, 451},
        {&TBasePage::sStopForce, &TWheelBaseConfig::stopForce, 1234, 1234},
        {&TBasePage::sMinForce, &TWheelBaseConfig::minForce, 17, 17},
        {&TBasePage::sMaxForce, &TWheelBaseConfig::maxForce, 9001, 9001},
        {&TBasePage::sOverallFilter, &TWheelBaseConfig::overAllFilter, 301, 301},
        {&TBasePage::sDamperFilter, &TWheelBaseConfig::damperFilter, 302, 302},
        {&TBasePage::sInertiaFilter, &TWheelBaseConfig::inertiaFilter, 303, 303},
        {&TBasePage::sFrictionFilter, &TWheelBaseConfig::frictionFilter, 304, 304},
        {&TBasePage::sOverall, &TWheelBaseConfig::totalForceGain, 45, 4500},
        {&TBasePage::sConstantGain, &TWheelBaseConfig::constantGain, 1, 100},
        {&TBasePage::sRampGain, &TWheelBaseConfig::rampGain, 2, 200},
        {&TBasePage::sSpringGain, &TWheelBaseConfig::springGain, 3, 300},
        {&TBasePage::sDamperGain, &TWheelBaseConfig::damperGain, 4, 400},
        {&TBasePage::sInertiaGain, &TWheelBaseConfig::inertiaGain, 5, 500},
        {&TBasePage::sFrictionGain, &TWheelBaseConfig::frictionGain, 6, 600},
        {&TBasePage::sSquareGain, &TWheelBaseConfig::squareGain, 7, 700},
        {&TBasePage::sTriangleGain, &TWheelBaseConfig::triangleGain, 8, 800},
        {&TBasePage::sSineGain, &TWheelBaseConfig::sineGain, 9, 900},
        {&TBasePage::sSawtoothUpGain, &TWheelBaseConfig::sawtoothUpGain, 40, 4000},
        {&TBasePage::sSawtoothDownGain, &TWheelBaseConfig::sawtoothDownGain, 11, 1100},
    };
    // Each case starts from a new page and expects its default record with only one field changed.
    // If any other field moves as well, the whole-record comparison fails.
    for (const Case& c : cases) {
        TBasePage page;
        const TWheelBaseConfig before = *page.BuildWheelBaseConfig();
        QSlider* slider = page.*c.slider;
        slider->setValue(c.position);
        TWheelBaseConfig expected = before;
        expected.*c.field = c.written;
        EXPECT_EQ(*page.BuildWheelBaseConfig(), expected) << slider->objectName().toStdString();
    }
}

// The four group gains are scaled by 100. The forces and the effect offset, gain, saturation and
// coefficient are written unscaled.
TEST(BasePage, EachUserEffectSliderWritesOnlyItsField) {
    struct Case {
        QSlider* TBasePage::*slider;
        EffectField field;
        int position;
        uint16_t written;
    };
    const Case cases[] = {
        {&TBasePage::userDamperForce, &TUserEffectConfig::damperForce, 101, 101},
        {&TBasePage::userDamperGain, &TUserEffectConfig::damperGain, 1, 100},
        {&TBasePage::userFrictionForce, &TUserEffectConfig::frictionForce, 102, 102},
        {&TBasePage::userFrictionGain, &TUserEffectConfig::frictionGain, 2, 200},
        {&TBasePage::userInertiaForce, &TUserEffectConfig::inertiaForce, 103, 103},
        {&TBasePage::userInertiaGain, &TUserEffectConfig::inertiaGain, 3, 300},
        {&TBasePage::userSpringForce, &TUserEffectConfig::springForce, 104, 104},
        {&TBasePage::userSpringGain, &TUserEffectConfig::springGain, 4, 400},
        {&TBasePage::userEffectOffset, &TUserEffectConfig::eOffset, 105, 105},
        {&TBasePage::userEffectGain, &TUserEffectConfig::eGain, 106, 106},  // not scaled
        {&TBasePage::userEffectSaturation, &TUserEffectConfig::eSaturation, 107, 107},
        {&TBasePage::userEffectCoefficient, &TUserEffectConfig::eCoefficent, 108, 108},
    };
    // Compared as a whole record, as in the wheel base table above.
    for (const Case& c : cases) {
        TBasePage page;
        const TUserEffectConfig before = page.BuildUserEffectConfig();
        QSlider* slider = page.*c.slider;
        slider->setValue(c.position);
        TUserEffectConfig expected = before;
        expected.*c.field = c.written;
        EXPECT_EQ(page.BuildUserEffectConfig(), expected) << slider->objectName().toStdString();
    }
}

// Every field gets a distinct value that is not its default, so two fields swapped between
// controls would not compare equal. The US locale fixes '.' as the separator in the texts checked.
TEST(BasePage, RecordsWithEveryFieldDistinctComeBackUnchanged) {
    const LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    TBasePage page;
    TWheelBaseConfig config;
    config.qFactor = 1.2345f;
    config.peakGain = -3.5f;
    config.steeringAngle = 631;
    config.stopForce = 1001;
    config.minForce = 1002;
    config.overAllFilter = 1003;
    config.damperFilter = 1004;
    config.inertiaFilter = 1005;
    config.frictionFilter = 1006;
    config.totalForceGain = 100;
    config.constantGain = 200;
    config.rampGain = 300;
    config.squareGain = 400;
    config.sineGain = 500;
    config.triangleGain = 600;
    config.sawtoothUpGain = 700;
    config.sawtoothDownGain = 800;
    config.springGain = 900;
    config.damperGain = 1000;
    config.inertiaGain = 1100;
    config.frictionGain = 1200;
    config.enableTelemetryFfb = true;
    config.maxForce = 1007;
    config.reverseForce = true;
    page.ShowWheelBaseConfig(config);
    // At least four decimals are shown: 1.2345 as is, and -3.5 as -3.5000.
    EXPECT_EQ(page.edtQFactor->text(), QStringLiteral("1.2345"));
    EXPECT_EQ(page.edtPeakGain->text(), QStringLiteral("-3.5000"));
    const auto built = page.BuildWheelBaseConfig();
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, config);

    // The four trailing bools are the enable flags, in the record's own order of damper, inertia,
    // friction and spring.
    TUserEffectConfig effects{1, 200, 3, 400, 5, 600, 7, 800, 9, 10, 11, 12, false, true, false, true};
    page.ShowUserEffectConfig(effects);
    EXPECT_EQ(page.BuildUserEffectConfig(), effects);
}

// Typed into the Q factor and peak gain edits: the value as typed, or, for text that is not a
// number, the reason nothing can be sent.
TEST(BasePage, TheDecimalEditsFollowTheLocaleAndRefuseTextThatIsNotANumber) {
    struct Case {
        const char* name;
        QLocale locale;
        QString qFactor;
        QString peakGain;
        std::optional<std::pair<float, float>> built;
        QString error;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A German edit takes both ',' and '.'. Letters are refused while typing, so "abc" leaves an
    // empty edit and the message shows ''. A lone sign or separator stays in the edit but is not a
    // number.
    const Case cases[] = {
        {"locale comma", german, QStringLiteral("0,5"), QStringLiteral("2,25"), {{0.5f, 2.25f}}, {}},
        {"a point is read as a decimal point everywhere",
         german,
         QStringLiteral("0.5"),
         QStringLiteral("1"),
         {{0.5f, 1.0f}},
         {}},
        {"locale point", english, QStringLiteral("0.7071"), QStringLiteral("-1.5"), {{0.7071f, -1.5f}}, {}},
        {"more digits than shown",
         english,
         QStringLiteral("0.70710678"),
         QStringLiteral("0.00001"),
         {{0.70710678f, 0.00001f}},
         {}},
        {"a sign alone", english, QStringLiteral("-"), QStringLiteral("0"), std::nullopt,
         QStringLiteral("Q Factor: '-' is not a valid number")},
        {"letters are not taken", english, QStringLiteral("abc"), QStringLiteral("0"), std::nullopt,
         QStringLiteral("Q Factor: '' is not a valid number")},
        {"empty peak gain", german, QStringLiteral("0,7071"), QString(), std::nullopt,
         QStringLiteral("Peak Gain: '' is not a valid number")},
        {"a decimal point alone", german, QStringLiteral("1"), QStringLiteral(","), std::nullopt,
         QStringLiteral("Peak Gain: ',' is not a valid number")},
    };
    for (const Case& c : cases) {
        // Set before the page is built, so the edits are created with this locale.
        const LocaleScope scope(c.locale);
        TBasePage page;
        page.show();
        // Select all and Delete clear the edit, then the text is typed key by key, so it passes
        // through the edit's own input checking rather than being set directly.
        for (auto [edit, text] : {std::pair{page.edtQFactor, c.qFactor}, std::pair{page.edtPeakGain, c.peakGain}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
        QString error;
        // With a pointer for the error, a failure returns no record and names the field and its
        // text.
        const auto built = page.BuildWheelBaseConfig(&error);
        ASSERT_EQ(built.has_value(), c.built.has_value()) << c.name;
        if (built) {
            EXPECT_EQ(built->qFactor, c.built->first) << c.name;
            EXPECT_EQ(built->peakGain, c.built->second) << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
    // Shown with the locale's separator and no group separators.
    const LocaleScope scope(german);
    TBasePage page;
    page.show();
    TWheelBaseConfig config;
    config.qFactor = 0.7071f;
    // 12345.5 must come out without a German group separator, as "12345,5000".
    config.peakGain = 12345.5f;
    page.ShowWheelBaseConfig(config);
    EXPECT_EQ(page.edtQFactor->text(), QStringLiteral("0,7071"));
    EXPECT_EQ(page.edtPeakGain->text(), QStringLiteral("12345,5000"));
    EXPECT_EQ(page.BuildWheelBaseConfig()->peakGain, 12345.5f);

    // Up and Down step by 1.
    QTest::keyClick(page.edtQFactor, Qt::Key_Up);
    // Up adds the single step of 1 to 0.7071 and keeps the locale's separator.
    EXPECT_EQ(page.edtQFactor->text(), QStringLiteral("1,7071"));
    QTest::keyClick(page.edtPeakGain, Qt::Key_Down);
    EXPECT_EQ(page.edtPeakGain->text(), QStringLiteral("12344,5000"));
    // The edited text is read back as the float 1.7071.
    EXPECT_EQ(page.BuildWheelBaseConfig()->qFactor, 1.7071f);
}

// The Q factor and the peak gain are decimal spin edits stepping by 1; a value the device sent
// is shown with every digit it carries and goes back bit for bit while nobody touched it.
TEST(BasePage, QFactorAndPeakGainAreSpinEditsThatKeepTheDevicesDigits) {
    const LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    TBasePage page;
    for (const char* name : {"edtQFactor", "edtPeakGain"}) {
        // Looked up by object name, so this also checks that each named child is a decimal spin
        // edit.
        auto* edit = page.findChild<QDoubleSpinBox*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_EQ(edit->singleStep(), 1.0) << name;
    }
    // The defaults are shown with four decimals.
    EXPECT_EQ(page.edtQFactor->text(), QStringLiteral("0.7071"));
    EXPECT_EQ(page.edtPeakGain->text(), QStringLiteral("0.0000"));

    // The Q factor shows all the digits a float needs when four decimals are not enough
    // (0.70710677); otherwise it shows four decimals. A large value is written out in full with no
    // exponent.
    const struct {
        float qFactor;
        float peakGain;
        const char* qShown;
    } cases[] = {{0.70710677f, 0.0f, "0.70710677"},
                 {0.5f, -3.14159274f, "0.5000"},
                 {1.0f / 3.0f, 1e-6f, "0.33333334"},
                 {123456.789f, -0.0f, "123456.7900"},
                 {2e9f, 6.02e-12f, "2000000000.0000"}};
    for (const auto& c : cases) {
        TWheelBaseConfig config;
        config.qFactor = c.qFactor;
        config.peakGain = c.peakGain;
        page.ShowWheelBaseConfig(config);
        EXPECT_EQ(page.edtQFactor->text(), QString::fromLatin1(c.qShown)) << c.qFactor;
        // Focus moving in and out without typing stands for tabbing past the edits, and must not
        // rewrite the value received.
        for (QWidget* edit : {static_cast<QWidget*>(page.edtQFactor), static_cast<QWidget*>(page.edtPeakGain)}) {
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &in);
            QApplication::sendEvent(edit, &out);
        }
        const auto built = page.BuildWheelBaseConfig();
        ASSERT_TRUE(built) << c.qFactor;
        // The encoded bytes are compared because float equality would pass -0.0 against 0.0. Only
        // a bit-for-bit comparison proves the sign and 6.02e-12 come back as sent.
        EXPECT_EQ(built->encode(), config.encode()) << c.qFactor << " " << c.peakGain;
    }
    // A value the device sent that is no number cannot be sent back.
    TWheelBaseConfig config;
    // A NaN from the device is shown, but building then fails with its text 'nan'.
    config.qFactor = std::numeric_limits<float>::quiet_NaN();
    page.ShowWheelBaseConfig(config);
    QString error;
    EXPECT_FALSE(page.BuildWheelBaseConfig(&error));
    EXPECT_EQ(error, QStringLiteral("Q Factor: 'nan' is not a valid number"));
}

TEST(BasePage, AUserEffectGroupEnablesItsSlidersExactlyWhileChecked) {
    TBasePage page;
    page.show();
    struct Group {
        QGroupBox* box;
        QSlider* force;
        QSlider* gain;
    };
    const Group groups[] = {{page.GroupUserDamper, page.userDamperForce, page.userDamperGain},
                            {page.GroupUserFriction, page.userFrictionForce, page.userFrictionGain},
                            {page.GroupUserInertia, page.userInertiaForce, page.userInertiaGain},
                            {page.GroupUserSpring, page.userSpringForce, page.userSpringGain}};
    // Checks all four groups at each step, so a change to one group that touched another would be
    // caught.
    const auto expectEnabledAsChecked = [&](const char* when) {
        for (const Group& g : groups) {
            EXPECT_EQ(g.force->isEnabled(), g.box->isChecked()) << when << " " << g.box->objectName().toStdString();
            EXPECT_EQ(g.gain->isEnabled(), g.box->isChecked()) << when << " " << g.box->objectName().toStdString();
        }
    };
    // Every group starts checked.
    for (const Group& g : groups) EXPECT_TRUE(g.box->isChecked());
    expectEnabledAsChecked("at start");

    // A record with the spring off.
    TUserEffectConfig springOff;
    springOff.enableSpring = false;
    page.ShowUserEffectConfig(springOff);
    EXPECT_FALSE(page.GroupUserSpring->isChecked());
    EXPECT_FALSE(page.userSpringForce->isEnabled());
    expectEnabledAsChecked("spring off by a record");

    // The user unchecks Friction from the keyboard; Apply then writes the flag off with the
    // sliders' values.
    page.userFrictionForce->setValue(4321);
    page.userFrictionGain->setValue(12);
    page.GroupUserFriction->setFocus();
    // Space on the focused checkable group box toggles its check, just as a click does.
    QTest::keyClick(page.GroupUserFriction, Qt::Key_Space);
    EXPECT_FALSE(page.GroupUserFriction->isChecked());
    expectEnabledAsChecked("friction off by the user");
    const TUserEffectConfig built = page.BuildUserEffectConfig();
    EXPECT_FALSE(built.enableFriction);
    EXPECT_EQ(built.frictionForce, 4321);
    EXPECT_EQ(built.frictionGain, 1200);

    // Flags in the record's own order (damper, inertia, friction, spring) and its mirror.
    const std::array<bool, 4> flagSets[] = {{true, false, true, false}, {false, true, false, true}};
    for (const auto& flags : flagSets) {
        TUserEffectConfig config;
        config.enableDamper = flags[0];
        config.enableInertia = flags[1];
        config.enableFriction = flags[2];
        config.enableSpring = flags[3];
        page.ShowUserEffectConfig(config);
        EXPECT_EQ(page.GroupUserDamper->isChecked(), flags[0]);
        EXPECT_EQ(page.GroupUserInertia->isChecked(), flags[1]);
        EXPECT_EQ(page.GroupUserFriction->isChecked(), flags[2]);
        EXPECT_EQ(page.GroupUserSpring->isChecked(), flags[3]);
        // Flags and the values beside them come back unchanged after showing.
        EXPECT_EQ(page.BuildUserEffectConfig(), config);
        expectEnabledAsChecked("flags round trip");
    }
}

// The limit lowers the maximum of all four filter sliders. A value above it drops to the limit
// (800 to 500), a value below it stays (499), and the untouched inertia default of 200 is kept.
TEST(BasePage, TheFilterLimitLowersPositionsAboveIt) {
    TBasePage page;
    page.sDamperFilter->setValue(800);
    page.sOverallFilter->setValue(499);
    page.SetFilterLimit(1000 / 2);
    EXPECT_EQ(page.FilterLimit(), 500);
    for (QSlider* s : {page.sOverallFilter, page.sDamperFilter, page.sInertiaFilter, page.sFrictionFilter})
        EXPECT_EQ(s->maximum(), 500) << s->objectName().toStdString();
    const TWheelBaseConfig built = *page.BuildWheelBaseConfig();
    EXPECT_EQ(built.damperFilter, 500);
    EXPECT_EQ(built.overAllFilter, 499);
    EXPECT_EQ(built.inertiaFilter, 200);
    // A record beyond the limit is limited too; a limit that rises gives the record's value back
    // (it is what the wheel base has: no change), as far as the new limit goes.
    TWheelBaseConfig config;
    config.frictionFilter = 900;
    // A record's 900 is shown as 500 under the limit. Showing the record also replaces the user's
    // damper 800 with the record's default of 200.
    page.ShowWheelBaseConfig(config);
    EXPECT_EQ(page.sFrictionFilter->value(), 500);
    // A rising limit gives the record's value back as far as the limit allows: 700, and then the
    // whole 900 at 2000.
    page.SetFilterLimit(700);
    EXPECT_EQ(page.sFrictionFilter->value(), 700);
    page.SetFilterLimit(2000);
    EXPECT_EQ(page.sDamperFilter->value(), 200);  // from the record
    EXPECT_EQ(page.sFrictionFilter->value(), 900);
    // Every slider is back on the record's values, so nothing is pending.
    EXPECT_FALSE(page.HasUnappliedChanges());

    // Cut by a lower limit (the wheel base gone) and given back by the next (it is back); a slider
    // the user moved meanwhile keeps the user's value.
    page.sDamperFilter->setValue(1500);
    page.MarkApplied();
    page.SetFilterLimit(500);
    EXPECT_EQ(page.sDamperFilter->value(), 500);
    EXPECT_EQ(page.sFrictionFilter->value(), 500);
    page.sFrictionFilter->setValue(300);
    page.SetFilterLimit(1250);
    EXPECT_EQ(page.sDamperFilter->value(), 1250);
    EXPECT_EQ(page.sFrictionFilter->value(), 300);
    page.SetFilterLimit(2000);
    EXPECT_EQ(page.sDamperFilter->value(), 1500);
    // Other sliders keep their ranges.
    EXPECT_EQ(page.sStopForce->maximum(), 10000);
}

// While stale the values stay editable (a custom profile is edited without the wheel base); what
// needs the wheel base is greyed while it cannot take commands, and says why.
TEST(BasePage, WithoutAWheelBaseItsCommandsAreGreyedAndTheValuesStayEditable) {
    TBasePage page;
    page.show();
    // Unchecked before the snapshot, so Friction's disabled sliders must still be disabled after
    // the round trip.
    page.GroupUserFriction->setChecked(false);
    // Records the enabled state of every child widget, to compare after the wheel base returns.
    const QList<QWidget*> all = page.findChildren<QWidget*>();
    QHash<QWidget*, bool> before;
    for (QWidget* w : all) before.insert(w, w->isEnabled());
    EXPECT_FALSE(page.lblStale->isVisible());

    const QString why = QStringLiteral("the wheel base is not connected");
    page.SetStale(true);
    page.SetWheelBaseAvailable(false, why);
    EXPECT_TRUE(page.Stale());
    ASSERT_TRUE(page.lblStale->isVisible());
    EXPECT_EQ(page.lblStale->text(), QStringLiteral("Wheel base not connected: the values shown are not live."));
    EXPECT_EQ(page.lblStale->accessibleName(), page.lblStale->text());
    // Only the commands that need the wheel base are disabled, and each one reports the reason
    // that was passed in.
    for (QWidget* w : QList<QWidget*>{page.btnApply, page.btnCenterize, page.btnCalibrate, page.chkEnableTelemetry}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(ui::DisabledReason(w), why) << w->objectName().toStdString();
    }
    // Values and navigation stay editable while stale, including the profile list.
    for (QWidget* w :
         QList<QWidget*>{page.sMaxAngle, page.btnIncWheel, page.AngleInput, page.gameEffectPanel->Header(),
                         page.sOverall, page.chkReverseForce, page.sStopForce, page.sFrictionFilter, page.edtQFactor,
                         page.GroupUserDamper, page.userDamperForce, page.chkAnimate, page.Profiles()->cProfiles})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    page.SetStale(false);
    page.SetWheelBaseAvailable(true, QString());
    EXPECT_FALSE(page.lblStale->isVisible());
    // Every widget returns to its earlier state, except inside the profile group, whose buttons
    // follow its own selection.
    for (QWidget* w : all)
        if (!page.Profiles()->isAncestorOf(w))  // the group's buttons follow its selection (its own test)
            EXPECT_EQ(w->isEnabled(), before.value(w)) << w->objectName().toStdString();
    EXPECT_FALSE(page.userFrictionGain->isEnabled());
    // Telemetry stays disabled even with the wheel base present, and gives its own reason rather
    // than the connection reason.
    EXPECT_FALSE(page.chkEnableTelemetry->isEnabled());
    EXPECT_EQ(ui::DisabledReason(page.chkEnableTelemetry),
              QStringLiteral("the wheel base reports it; it is not set here"));
    EXPECT_TRUE(page.userDamperGain->isEnabled());
}

TEST(BasePage, TheButtonsTellTheOwner) {
    TBasePage page;
    page.show();
    // Each button is paired with its signal member pointer; comparing the pointers tells which of
    // the three spies must count one.
    const std::pair<QPushButton*, void (TBasePage::*)()> cases[] = {
        {page.btnApply, &TBasePage::ApplyClicked},
        {page.btnCenterize, &TBasePage::CenterizeClicked},
        {page.btnCalibrate, &TBasePage::CalibrateClicked},
    };
    for (const auto& [button, signal] : cases) {
        // New spies for each click, so every count covers that one click only.
        QSignalSpy apply(&page, &TBasePage::ApplyClicked);
        QSignalSpy centerize(&page, &TBasePage::CenterizeClicked);
        QSignalSpy calibrate(&page, &TBasePage::CalibrateClicked);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(apply.count(), signal == &TBasePage::ApplyClicked ? 1 : 0) << button->text().toStdString();
        EXPECT_EQ(centerize.count(), signal == &TBasePage::CenterizeClicked ? 1 : 0) << button->text().toStdString();
        EXPECT_EQ(calibrate.count(), signal == &TBasePage::CalibrateClicked ? 1 : 0) << button->text().toStdString();
    }
}

TEST(BasePage, EveryControlHasANameAndSlidersAreToldApart) {
    TBasePage page;
    QSet<QString> sliderNames;
    int sliders = 0;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        // A control here is a button, line edit, slider, spin box or checkable group box.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             (qobject_cast<QGroupBox*>(w) && qobject_cast<QGroupBox*>(w)->isCheckable());
        // Children whose names start with "qt_" are Qt's own inner widgets and are skipped.
        if (!control || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        // The line edit inside a spin box is skipped; the spin box itself carries the name.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().trimmed().isEmpty()) << w->objectName().toStdString();
        if (auto* s = qobject_cast<QSlider*>(w)) {
            ++sliders;
            // Names are lowered, so two names that differ only in case still count as shared.
            sliderNames.insert(s->accessibleName().toLower());
            EXPECT_TRUE(s->toolTip().isEmpty()) << w->objectName().toStdString();
        }
    }
    // The set is as large as the count only if no two sliders share an accessible name.
    EXPECT_EQ(sliderNames.size(), sliders) << "two sliders share an accessible name";
    // Every slider of a settings row has its caption as buddy.
    QSet<QWidget*> buddies;
    // Collects every widget that some label names as its buddy.
    for (QLabel* l : page.findChildren<QLabel*>())
        if (l->buddy()) buddies.insert(l->buddy());
    for (QSlider* s : page.findChildren<QSlider*>()) {
        // sMaxAngle is the one slider exempt from needing a caption buddy.
        if (s != page.sMaxAngle) {
            EXPECT_TRUE(buddies.contains(s)) << s->objectName().toStdString();
        }
    }
    EXPECT_TRUE(buddies.contains(page.edtQFactor));
    EXPECT_TRUE(buddies.contains(page.edtPeakGain));
    // The user effect gain and the wheel base gain of the same effect must be told apart by name.
    EXPECT_EQ(page.userDamperGain->accessibleName(), QStringLiteral("User damper gain"));
    EXPECT_EQ(page.sDamperGain->accessibleName(), QStringLiteral("Damper Gain"));
}

TEST(BasePage, TheKeyboardMovesASlider) {
    TBasePage page;
    page.show();
    page.sOverall->setFocus();
    // A single step of 1 moves sOverall from 30 to 31, and a page step of 10 moves it to 41, which
    // is written as 4100.
    QTest::keyClick(page.sOverall, Qt::Key_Right);
    EXPECT_EQ(page.sOverall->value(), 31);
    QTest::keyClick(page.sOverall, Qt::Key_PageUp);
    EXPECT_EQ(page.sOverall->value(), 41);
    EXPECT_EQ(page.BuildWheelBaseConfig()->totalForceGain, 4100);
    page.sStopForce->setFocus();
    QTest::keyClick(page.sStopForce, Qt::Key_Left);
    QTest::keyClick(page.sStopForce, Qt::Key_PageDown);
    // A single step down, then a page step of 1000 down.
    EXPECT_EQ(page.sStopForce->value(), 1500 - 1 - 1000);
    QTest::keyClick(page.sStopForce, Qt::Key_Home);
    // Home goes to the minimum, 0.
    EXPECT_EQ(page.sStopForce->value(), 0);
}

TEST(BasePage, TheGameEffectsPanelOpensOverTheGroupsBelowAndClosesByItself) {
    TBasePage page;
    page.resize(1000, 900);
    page.show();
    // Waits until the window is active, so focus changes and key events reach the widgets.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ui::TRollOutPanel* panel = page.gameEffectPanel;
    QToolButton* header = panel->Header();
    QFrame* rows = panel->Content();
    EXPECT_FALSE(rows->isVisible());
    const QRect forceGroup = page.GroupForce->geometry();
    // Counts how many times the panel closes.
    QSignalSpy collapsed(panel, &ui::TRollOutPanel::AfterCollapse);

    // Keyboard: Space opens, Escape closes, Enter opens.
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Space);
    ASSERT_TRUE(panel->Expanded());
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(page.sSawtoothUpGain->isVisible());
    // Lies over what is below its header, as wide as its group; the layout stays put.
    EXPECT_EQ(rows->mapTo(&page, QPoint(0, 0)),
              QPoint(page.GroupGameEffects->x(), header->mapTo(&page, QPoint(0, header->height())).y()));
    // At least as wide as the group that holds the header.
    EXPECT_GE(rows->width(), page.GroupGameEffects->width());
    // The rows overlap the overall slider's row (mapped from group to page coordinates), so they
    // lie over the layout instead of pushing it down.
    EXPECT_TRUE(rows->geometry().intersects(page.sOverall->parentWidget()->geometry().translated(
        page.GroupGameEffects->pos())));
    // The unchanged Force group geometry shows the layout did not grow when the panel opened.
    EXPECT_EQ(page.GroupForce->geometry(), forceGroup);
    QTest::keyClick(header, Qt::Key_Escape);
    EXPECT_FALSE(panel->Expanded());
    // Escape on the header closes the panel and reports exactly one collapse.
    EXPECT_EQ(collapsed.count(), 1);
    QTest::keyClick(header, Qt::Key_Return);
    ASSERT_TRUE(panel->Expanded());
    // The rows are reached from the keyboard; Escape there closes and gives the focus back.
    page.sRampGain->setFocus();
    // Ramp gain starts at 99 here: Right gives 100 and Left gives 99 again.
    QTest::keyClick(page.sRampGain, Qt::Key_Right);
    EXPECT_EQ(page.sRampGain->value(), 100);
    QTest::keyClick(page.sRampGain, Qt::Key_Left);
    EXPECT_EQ(page.sRampGain->value(), 99);
    // Escape inside the rows closes the panel and returns the focus to the header.
    QTest::keyClick(page.sRampGain, Qt::Key_Escape);
    EXPECT_FALSE(panel->Expanded());
    EXPECT_TRUE(header->hasFocus());

    // By itself: a click elsewhere, the focus moving elsewhere, the mouse leaving it.
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"click elsewhere", [&] { QTest::mousePress(page.sStopForce, Qt::LeftButton); }},
        {"focus elsewhere", [&] { page.sMinForce->setFocus(); }},
        {"mouse leaves", [&] {
             // A synthetic Leave event stands for the mouse leaving the rows.
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(rows, &leave);
         }},
    };
    // Each closer starts from an open panel with the focus on a row slider, so the close is caused
    // only by that closer.
    for (const auto& [name, close] : closers) {
        header->setFocus();
        panel->SetExpanded(true);
        page.sSineGain->setFocus();
        ASSERT_TRUE(panel->Expanded()) << name;
        close();
        EXPECT_FALSE(panel->Expanded()) << name;
        EXPECT_FALSE(rows->isVisible()) << name;
        // Releases the press from the click case, so no held button is carried into the next one.
        QTest::mouseRelease(page.sStopForce, Qt::LeftButton);
    }
    // A click inside the rows keeps it open.
    panel->SetExpanded(true);
    // A press and release on a row slider do not close the panel.
    QTest::mousePress(page.sSineGain, Qt::LeftButton);
    QTest::mouseRelease(page.sSineGain, Qt::LeftButton);
    EXPECT_TRUE(panel->Expanded());
}

}  // namespace
}  // namespace dravo::test
