// The Base page's settings as values: the table covers both records, names are found as the
// command line gives them, values are taken in the page's units and limits, and the records come
// back as the page would give them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "profiles/base_settings.h"
#include "wheelbase/record_fields.h"

namespace dravo {
namespace {

using basesettings::Field;
using basesettings::FindField;
using profiles::ProfileRecords;

// Looks a field up as the command line names it; a failed lookup is reported with the lookup's own
// error text and the name asked for.
const Field& F(const char* name) {
    const basesettings::Lookup found = FindField(QString::fromLatin1(name));
    EXPECT_NE(found.field, nullptr) << name << ": " << found.error.toStdString();
    return *found.field;
}

// Collects the field names of a default record in the order RecordFields<R>::visit walks them; the
// value reference is ignored.
template <class R>
std::vector<std::string> RecordNames() {
    R record;
    std::vector<std::string> names;
    detail::RecordFields<R>::visit(record, [&](std::string_view name, auto&) { names.emplace_back(name); });
    return names;
}

TEST(BaseSettings, TheTableHasEveryFieldOfBothRecordsInWireOrder) {
    std::vector<std::string> wheelBase, userEffect;
    // Splits the table by record. Comparing whole vectors checks count, names and order together,
    // so a missing, extra or reordered entry fails.
    for (const Field& f : basesettings::Fields())
        (f.record == basesettings::Record::WheelBase ? wheelBase : userEffect).emplace_back(f.name);
    EXPECT_EQ(wheelBase, RecordNames<TWheelBaseConfig>());
    EXPECT_EQ(userEffect, RecordNames<TUserEffectConfig>());
}

TEST(BaseSettings, NamesAreFoundAloneQualifiedAndWithoutRegardToCase) {
    EXPECT_EQ(F("steeringAngle").name, "steeringAngle");
    EXPECT_EQ(F("wheelbase.steeringAngle").name, "steeringAngle");
    EXPECT_EQ(F("STEERINGANGLE").name, "steeringAngle");
    EXPECT_EQ(F("usereffects.damperGain").record, basesettings::Record::UserEffect);
    // damperGain is in both records, so only the prefix decides which one is found.
    EXPECT_EQ(F("wheelbase.damperGain").record, basesettings::Record::WheelBase);

    // The bare name is ambiguous: no field comes back, and the error offers both qualified forms
    // to type instead.
    const basesettings::Lookup both = FindField(QStringLiteral("damperGain"));
    EXPECT_EQ(both.field, nullptr);
    EXPECT_TRUE(both.error.contains(QStringLiteral("wheelbase.damperGain or usereffects.damperGain")))
        << both.error.toStdString();
    const basesettings::Lookup unknown = FindField(QStringLiteral("turbo"));
    EXPECT_EQ(unknown.field, nullptr);
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("'turbo'")));

    // ShortName gives back a form FindField accepts: here qualified for springGain and bare for
    // springForce.
    EXPECT_EQ(basesettings::ShortName(F("usereffects.springGain")), QStringLiteral("usereffects.springGain"));
    EXPECT_EQ(basesettings::ShortName(F("springForce")), QStringLiteral("springForce"));
}

TEST(BaseSettings, ValuesAreTakenInThePageUnitsWithinItsLimits) {
    ProfileRecords r;
    // The last argument is the filter limit; 10000 keeps damperFilter out of the way.
    // totalForceGain "65" is stored as 6500 and "40%" as 4000, a trailing percent sign allowed.
    // Degrees and floats are stored as typed, and "on" and "false" are read as booleans.
    EXPECT_EQ(basesettings::SetFromText(r, F("steeringAngle"), QStringLiteral("540"), 10000), std::nullopt);
    EXPECT_EQ(r.wheelBase.steeringAngle, 540);
    EXPECT_EQ(basesettings::SetFromText(r, F("totalForceGain"), QStringLiteral("65"), 10000), std::nullopt);
    EXPECT_EQ(r.wheelBase.totalForceGain, 6500);
    EXPECT_EQ(basesettings::SetFromText(r, F("usereffects.springGain"), QStringLiteral("40%"), 10000), std::nullopt);
    EXPECT_EQ(r.userEffect.springGain, 4000);
    EXPECT_EQ(basesettings::SetFromText(r, F("reverseForce"), QStringLiteral("on"), 10000), std::nullopt);
    EXPECT_TRUE(r.wheelBase.reverseForce);
    EXPECT_EQ(basesettings::SetFromText(r, F("enableSpring"), QStringLiteral("false"), 10000), std::nullopt);
    EXPECT_FALSE(r.userEffect.enableSpring);
    EXPECT_EQ(basesettings::SetFromText(r, F("qFactor"), QStringLiteral("1.25"), 10000), std::nullopt);
    EXPECT_EQ(r.wheelBase.qFactor, 1.25f);
    EXPECT_EQ(basesettings::SetFromText(r, F("peakGain"), QStringLiteral("-3.5"), 10000), std::nullopt);
    EXPECT_EQ(r.wheelBase.peakGain, -3.5f);

    // The snapshot lets each refusal prove it changed nothing. ASSERT inside the lambda leaves
    // only the lambda, so later cases still run.
    const ProfileRecords before = r;
    const auto refused = [&](const char* field, const char* text, int limit, const char* expected) {
        const auto error = basesettings::SetFromText(r, F(field), QString::fromLatin1(text), limit);
        ASSERT_TRUE(error.has_value()) << field << "=" << text;
        EXPECT_TRUE(error->contains(QString::fromLatin1(expected))) << error->toStdString();
        EXPECT_TRUE(error->startsWith(QString::fromLatin1(field))) << error->toStdString();
        EXPECT_EQ(r, before);
    };
    // 1081 and 179 lie just outside 180 to 1080, so both ends of the range are checked.
    refused("steeringAngle", "1081", 10000, "180 to 1080 (degrees)");
    refused("steeringAngle", "179", 10000, "180 to 1080");
    refused("steeringAngle", "540.5", 10000, "not a whole number");
    refused("totalForceGain", "101", 10000, "0 to 100 (percent)");
    // stopForce's range is in record units, 0 to 10000, not percent.
    refused("stopForce", "-1", 10000, "0 to 10000");
    // The damperFilter limit comes from the argument: 1250 is passed, so 1251 is refused and the
    // message says where the limit comes from.
    refused("damperFilter", "1251", 1250, "0 to 1250 (Hz), half the wheel base's force-feedback frequency of 2500 Hz");
    refused("reverseForce", "maybe", 10000, "true or false");
    refused("qFactor", "abc", 10000, "not a number");
    refused("qFactor", "2000000", 10000, "out of range");
    // This field is refused whatever the text.
    refused("enableTelemetryFfb", "true", 10000, "cannot be changed");
}

TEST(BaseSettings, TheRecordsComeBackAsThePageShowsThem) {
    ProfileRecords r;
    // Each value below is outside the page's range or not on a whole step, to show which ones
    // AsPageShows moves.
    r.wheelBase.totalForceGain = 6543;  // a gain between whole percents
    r.wheelBase.constantGain = 12000;   // beyond the slider
    r.wheelBase.steeringAngle = 2000;
    r.wheelBase.damperFilter = 1600;
    r.wheelBase.stopForce = 12345;
    r.wheelBase.qFactor = 0.7071f;
    r.userEffect.springGain = 99;
    r.userEffect.eOffset = 65535;
    // Out-of-range values are clamped to the page's top: 12000 and 12345 to 10000, 2000 degrees to
    // 1080, 1600 Hz to the filter limit 1250, and 65535 to 10000. Values already in range, such as
    // 6543 or 99, and floats pass unchanged.
    const ProfileRecords shown = basesettings::AsPageShows(r, 1250);
    EXPECT_EQ(shown.wheelBase.totalForceGain, 6543) << "the slider left where the record put it";
    EXPECT_EQ(shown.wheelBase.constantGain, 10000);
    EXPECT_EQ(shown.wheelBase.steeringAngle, 1080);
    EXPECT_EQ(shown.wheelBase.damperFilter, 1250);
    EXPECT_EQ(shown.wheelBase.stopForce, 10000);
    EXPECT_EQ(shown.wheelBase.qFactor, 0.7071f);
    EXPECT_EQ(shown.userEffect.springGain, 99);
    EXPECT_EQ(shown.userEffect.eOffset, 10000);
    // A second pass changes nothing: the result is already what the page shows.
    EXPECT_EQ(basesettings::AsPageShows(shown, 1250), shown);

    // ValueText gives the page's unit: 6543 hundredths read as "65", and floats keep their digits.
    EXPECT_EQ(basesettings::ValueText(shown, F("totalForceGain")), QStringLiteral("65"));
    EXPECT_EQ(basesettings::ValueText(shown, F("qFactor")), QStringLiteral("0.7071"));
    EXPECT_EQ(basesettings::ValueText(shown, F("enableSpring")), QStringLiteral("true"));
    // A frequency of 0 falls back to the default limit; otherwise the limit is half the frequency,
    // 2500 giving 1250.
    EXPECT_EQ(basesettings::FilterLimitFor(0), basesettings::kDefaultFilterLimit);
    EXPECT_EQ(basesettings::FilterLimitFor(2500), 1250);
}

// What the page shows beside a slider: each field in its unit, every position of a force its own
// text, numbers in the user's locale without group separators.
TEST(BaseSettings, EachSlidersPositionIsShownInItsUnit) {
    struct Case {
        const char* field;
        int position;
        // The call without a locale must give this text.
        const char* c;       // in the C locale
        const char* german;  // in German
    };
    const Case cases[] = {
        {"steeringAngle", 180, "180\u00b0", "180\u00b0"},
        {"steeringAngle", 1080, "1080\u00b0", "1080\u00b0"},
        {"totalForceGain", 0, "0 %", "0 %"},
        {"totalForceGain", 65, "65 %", "65 %"},
        {"usereffects.springGain", 100, "100 %", "100 %"},
        {"damperFilter", 0, "0 Hz", "0 Hz"},
        {"damperFilter", 200, "200 Hz", "200 Hz"},
        {"overAllFilter", 10000, "10000 Hz", "10000 Hz"},
        {"stopForce", 0, "0.00 %", "0,00 %"},
        {"stopForce", 1, "0.01 %", "0,01 %"},
        {"minForce", 6550, "65.50 %", "65,50 %"},
        {"maxForce", 9999, "99.99 %", "99,99 %"},
        {"maxForce", 10000, "100.00 %", "100,00 %"},
        {"eOffset", 6555, "65.55 %", "65,55 %"},
        {"usereffects.damperForce", 10, "0.10 %", "0,10 %"},
    };
    // German uses a decimal comma, so "65.50 %" becomes "65,50 %".
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case& c : cases) {
        EXPECT_EQ(basesettings::ShownText(F(c.field), c.position), QString::fromUtf8(c.c)) << c.field << " " << c.position;
        EXPECT_EQ(basesettings::ShownText(F(c.field), c.position, german), QString::fromUtf8(c.german))
            << c.field << " " << c.position;
    }

    // Every position a slider can take reads differently from every other.
    for (const Field& f : basesettings::Fields()) {
        // Only Whole and Percent fields are sliders; the rest are skipped.
        if (f.kind != basesettings::Kind::Whole && f.kind != basesettings::Kind::Percent) continue;
        std::set<QString> texts;
        const int max = basesettings::MaxOf(f, basesettings::kDefaultFilterLimit);
        // Any two positions with the same text shrink the set. stopForce, for example, has 10001
        // positions from 0 to 10000, which is why forces show two decimals.
        for (int position = f.min; position <= max; ++position) texts.insert(basesettings::ShownText(f, position));
        EXPECT_EQ(texts.size(), static_cast<size_t>(max - f.min + 1)) << f.name;
    }
    // Every field a slider shows has a unit.
    for (const Field& f : basesettings::Fields())
        if (f.kind == basesettings::Kind::Whole || f.kind == basesettings::Kind::Percent) {
            EXPECT_FALSE(f.unit.empty()) << f.name;
        }
}

}  // namespace
}  // namespace dravo
