// The settings table of the command line (profiles/base_settings.h) against the Base page itself:
// each field's control has the table's limits, and any records shown on the page and built back
// are the records AsPageShows gives, so dravoctl sends the bytes the window would send.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "profiles/base_settings.h"
#include "wheelbase/ui/base_page.h"

namespace dravo::test {
namespace {

using basesettings::Field;
using basesettings::Kind;
using profiles::ProfileRecords;

// The slider of a Whole or Percent field; nullptr for the others.
QSlider* SliderOf(const TBasePage& p, const Field& f) {
    // The map to search is chosen by the field's record before the name is looked up. Several
    // names, such as "damperGain", "frictionGain" and "springGain", are keys in both maps, so a
    // user-effect field must not resolve to the wheel-base slider of the same name.
    const bool wheel = f.record == basesettings::Record::WheelBase;
    const std::string name(f.name);
    // Keys must match the table's field names exactly, spelling included. A Whole or Percent field
    // whose name is not a key gets nullptr, and the limits test then fails on it. "steeringAngle"
    // maps to sMaxAngle, whose value is shown in AngleInput rather than in a value label.
    const std::map<std::string, QSlider*> wheelBase{{"steeringAngle", p.sMaxAngle},
                                                    {"stopForce", p.sStopForce},
                                                    {"minForce", p.sMinForce},
                                                    {"overAllFilter", p.sOverallFilter},
                                                    {"damperFilter", p.sDamperFilter},
                                                    {"inertiaFilter", p.sInertiaFilter},
                                                    {"frictionFilter", p.sFrictionFilter},
                                                    {"totalForceGain", p.sOverall},
                                                    {"constantGain", p.sConstantGain},
                                                    {"rampGain", p.sRampGain},
                                                    {"squareGain", p.sSquareGain},
                                                    {"sineGain", p.sSineGain},
                                                    {"triangleGain", p.sTriangleGain},
                                                    {"sawtoothUpGain", p.sSawtoothUpGain},
                                                    {"sawtoothDownGain", p.sSawtoothDownGain},
                                                    {"springGain", p.sSpringGain},
                                                    {"damperGain", p.sDamperGain},
                                                    {"inertiaGain", p.sInertiaGain},
                                                    {"frictionGain", p.sFrictionGain},
                                                    {"maxForce", p.sMaxForce}};
    const std::map<std::string, QSlider*> userEffect{
        {"damperForce", p.userDamperForce},      {"damperGain", p.userDamperGain},
        {"frictionForce", p.userFrictionForce},  {"frictionGain", p.userFrictionGain},
        {"inertiaForce", p.userInertiaForce},    {"inertiaGain", p.userInertiaGain},
        {"springForce", p.userSpringForce},      {"springGain", p.userSpringGain},
        {"eOffset", p.userEffectOffset},         {"eGain", p.userEffectGain},
        {"eSaturation", p.userEffectSaturation}, {"eCoefficent", p.userEffectCoefficient}};
    const auto& map = wheel ? wheelBase : userEffect;
    const auto it = map.find(name);
    // Any name not in the chosen map gives nullptr. For the Bool and other non-slider kinds, that
    // is the expected answer.
    return it == map.end() ? nullptr : it->second;
}

TEST(BaseSettingsPage, EachFieldHasTheLimitsOfItsControl) {
    TBasePage page;
    // Only Whole and Percent fields have a slider. Its maximum comes from MaxOf at the page's
    // default filter limit, because a filter field's top end follows that limit and does not come
    // from the table alone.
    for (const Field& f : basesettings::Fields()) {
        const std::string name = basesettings::QualifiedName(f).toStdString();
        QSlider* slider = SliderOf(page, f);
        if (f.kind == Kind::Whole || f.kind == Kind::Percent) {
            ASSERT_NE(slider, nullptr) << name;
            EXPECT_EQ(slider->minimum(), f.min) << name;
            EXPECT_EQ(slider->maximum(), basesettings::MaxOf(f, TBasePage::kDefaultFilterLimit)) << name;
        } else {
            EXPECT_EQ(slider, nullptr) << name;
        }
    }
    // After SetFilterLimit(1250), the maximum of each filter field's slider must equal MaxOf(f,
    // 1250). The loop dereferences SliderOf directly, so every filter field is expected to be one
    // of the slider kinds checked above.
    page.SetFilterLimit(1250);
    for (const Field& f : basesettings::Fields())
        if (f.filter) {
            EXPECT_EQ(SliderOf(page, f)->maximum(), basesettings::MaxOf(f, 1250));
        }
    EXPECT_EQ(page.AngleInput->minimum(), basesettings::kMinSteeringAngle);
    EXPECT_EQ(page.AngleInput->maximum(), basesettings::kMaxSteeringAngle);
    // The page and the table must start from the same filter limit, or the first loop above would
    // compare against a limit the command line never uses.
    EXPECT_EQ(basesettings::kDefaultFilterLimit, TBasePage::kDefaultFilterLimit);
    // The one field the page shows and does not let change.
    EXPECT_FALSE(page.chkEnableTelemetry->isEnabled());
    // Exactly one field is read-only, "enableTelemetryFfb", and it must be the field whose
    // checkbox the page disables.
    for (const Field& f : basesettings::Fields()) EXPECT_EQ(f.readOnly, f.name == "enableTelemetryFfb") << f.name;
}

// Each slider's value label reads its position as the table's field does (the unit the command
// line names in its messages), at both ends of its range.
TEST(BaseSettingsPage, EachSliderShowsItsValueInTheUnitOfItsField) {
    // The default locale is switched to C only while the page is built, since a widget takes the
    // default locale when it is created. It is restored at once, so later tests keep the locale
    // they had.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    TBasePage page;  // numbers as the C locale writes them, as ShownText gives them by default
    QLocale::setDefault(saved);
    for (const Field& f : basesettings::Fields()) {
        QSlider* slider = SliderOf(page, f);
        if (!slider) continue;
        // Both ends of each range are checked, where rounding or a unit change would most likely
        // show.
        for (const int position : {slider->minimum(), slider->maximum()}) {
            slider->setValue(position);
            const QString expected = basesettings::ShownText(f, position);
            EXPECT_EQ(page.ShownValue(slider, position), expected) << f.name;
            // The steering angle's text lives in AngleInput; every other slider has its own value
            // label.
            const QString shown = slider == page.sMaxAngle ? page.AngleInput->text() : page.ValueLabel(slider)->text();
            EXPECT_EQ(shown, expected) << f.name;
        }
    }
}

TEST(BaseSettingsPage, RecordsShownAndBuiltBackAreWhatAsPageShowsGives) {
    // A fixed seed makes the 50 rounds the same bytes on every run, so a failing round can be
    // reproduced.
    QRandomGenerator random(20260);
    for (const int limit : {TBasePage::kDefaultFilterLimit, 1250, 500}) {
        TBasePage page;
        page.SetFilterLimit(limit);
        for (int round = 0; round < 50; ++round) {
            // Any bytes at all, as a device might send them, with finite floats.
            std::array<uint8_t, TWheelBaseConfig::kSize> w{};
            std::array<uint8_t, TUserEffectConfig::kSize> u{};
            for (auto& b : w) b = static_cast<uint8_t>(random.bounded(256));
            for (auto& b : u) b = static_cast<uint8_t>(random.bounded(256));
            // Each record is decoded from random bytes of its exact size, and the decoded value is
            // used directly, as for any bytes a device could send.
            ProfileRecords records{*TWheelBaseConfig::decode(w), *TUserEffectConfig::decode(u)};
            // These two floats are overwritten with finite values, since random bytes could decode
            // to NaN, which never compares equal. For example, 99999 / 997 is about 100.3 at most,
            // and peakGain is at least about -100.9.
            records.wheelBase.qFactor = static_cast<float>(random.bounded(100000)) / 997.0f;
            records.wheelBase.peakGain = -static_cast<float>(random.bounded(100000)) / 991.0f;
            page.ShowWheelBaseConfig(records.wheelBase);
            page.ShowUserEffectConfig(records.userEffect);
            const std::optional<TWheelBaseConfig> built = page.BuildWheelBaseConfig();
            ASSERT_TRUE(built.has_value());
            // AsPageShows applies, at this filter limit, what the page does to each value, so the
            // built records must equal it byte for byte.
            const ProfileRecords expected = basesettings::AsPageShows(records, limit);
            EXPECT_EQ(*built, expected.wheelBase) << "round " << round << ", limit " << limit;
            EXPECT_EQ(page.BuildUserEffectConfig(), expected.userEffect) << "round " << round << ", limit " << limit;
        }
    }
}

}  // namespace
}  // namespace dravo::test
