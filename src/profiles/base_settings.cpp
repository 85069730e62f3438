/*
 * Describes each wheel base and user effect setting in a Field table and converts between the
 * values the records hold and the units the page shows. WithMember finds a record member by name
 * through RecordFields; Raw and SetRaw read and write that member as a double and convert to its
 * real type. Value, ValueText and ShownText turn record values into the page's units. SetFromText
 * parses typed text, checks it against the field's limits (with the filter limit standing in for a
 * filter's maximum) and stores it with SetRaw. AsPageShows returns a copy of the records clamped
 * to the page's ranges.
 */
#include "profiles/base_settings.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "wheelbase/record_fields.h"

namespace dravo::basesettings {

namespace {

using profiles::ProfileRecords;

constexpr std::string_view kDegrees = "degrees";
constexpr std::string_view kPercent = "percent";
constexpr std::string_view kHz = "Hz";
// A force or an effect value: 10000 is the full 100 percent.
constexpr std::string_view kHundredths = "hundredths of a percent";

// The limits are in the page's unit; the unit string only selects the text, suffixes and scaling
// used by the functions below.
constexpr Field Whole(Record r, std::string_view name, int min, int max, std::string_view unit) {
    return {r, name, Kind::Whole, min, max, unit};
}
// A force runs from 0 to 10000 in the record and reads as 0.00 to 100.00 percent.
constexpr Field Force(Record r, std::string_view name) { return Whole(r, name, 0, 10000, kHundredths); }
// A gain's limits are whole percents while the record holds hundredths, so Percent fields are
// converted by a factor of 100 on every read and write.
constexpr Field Gain(Record r, std::string_view name) { return {r, name, Kind::Percent, 0, 100, kPercent}; }
// A read-only field is still shown, but SetFromText refuses any text for it before parsing.
constexpr Field Flag(Record r, std::string_view name, bool readOnly = false) {
    return {r, name, Kind::Boolean, 0, 1, {}, false, readOnly};
}
// For a filter, MaxOf replaces the maximum with the filter limit the caller passes in.
constexpr Field Filter(std::string_view name) {
    return {Record::WheelBase, name, Kind::Whole, 0, kDefaultFilterLimit, kHz, true};
}
// A decimal's range comes from kDecimalLimit in SetFromText, not from min and max.
constexpr Field Decimal(std::string_view name) { return {Record::WheelBase, name, Kind::Decimal, 0, 0, {}}; }

constexpr Record W = Record::WheelBase;
constexpr Record U = Record::UserEffect;

// The Base page's controls (wheelbase/ui/base_page.cpp), one per field.
constexpr std::array kFields{
    Decimal("qFactor"),
    Decimal("peakGain"),
    Whole(W, "steeringAngle", kMinSteeringAngle, kMaxSteeringAngle, kDegrees),
    Force(W, "stopForce"),
    Force(W, "minForce"),
    Filter("overAllFilter"),
    Filter("damperFilter"),
    Filter("inertiaFilter"),
    Filter("frictionFilter"),
    Gain(W, "totalForceGain"),
    Gain(W, "constantGain"),
    Gain(W, "rampGain"),
    Gain(W, "squareGain"),
    Gain(W, "sineGain"),
    Gain(W, "triangleGain"),
    Gain(W, "sawtoothUpGain"),
    Gain(W, "sawtoothDownGain"),
    Gain(W, "springGain"),
    Gain(W, "damperGain"),
    Gain(W, "inertiaGain"),
    Gain(W, "frictionGain"),
    Flag(W, "enableTelemetryFfb", true),  // the page's box is disabled
    Force(W, "maxForce"),
    Flag(W, "reverseForce"),
    Force(U, "damperForce"),
    Gain(U, "damperGain"),
    Force(U, "frictionForce"),
    Gain(U, "frictionGain"),
    Force(U, "inertiaForce"),
    Gain(U, "inertiaGain"),
    Force(U, "springForce"),
    Gain(U, "springGain"),
    Force(U, "eOffset"),
    Force(U, "eGain"),
    Force(U, "eSaturation"),
    Force(U, "eCoefficent"),
    Flag(U, "enableDamper"),
    Flag(U, "enableInertia"),
    Flag(U, "enableFriction"),
    Flag(U, "enableSpring"),
};

// Calls f(member) with the record's member of that name (const when the records are).
template <class Records, class F>
void WithMember(Records& records, const Field& field, F&& f) {
    // The visitor walks every member and calls f only for the one whose name matches, so a missing
    // name means f never runs: Raw then returns 0 and SetRaw changes nothing.
    const auto visit = [&](auto& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        detail::RecordFields<R>::visit(record, [&](std::string_view name, auto& member) {
            if (name == field.name) f(member);
        });
    };
    // Every record other than WheelBase resolves to the user effect record.
    if (field.record == Record::WheelBase)
        visit(records.wheelBase);
    else
        visit(records.userEffect);
}

// The member's value as the record holds it.
double Raw(const ProfileRecords& records, const Field& field) {
    double out = 0;
    WithMember(records, field, [&](auto& member) { out = static_cast<double>(member); });
    return out;
}

void SetRaw(ProfileRecords& records, const Field& field, double value) {
    WithMember(records, field, [&](auto& member) {
        using V = std::remove_cvref_t<decltype(member)>;
        // A Boolean becomes true for any nonzero value, a float is narrowed, and an integer is
        // rounded half away from zero, so 2.5 becomes 3.
        if constexpr (std::is_same_v<V, bool>)
            member = value != 0;
        else if constexpr (std::is_floating_point_v<V>)
            member = static_cast<V>(value);
        else
            member = static_cast<V>(std::llround(value));
    });
}

QString FloatText(float value) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(r.ptr - buf.data()));
}

// Matching is done after trimming and is case-insensitive; any other word returns nothing, which
// SetFromText turns into a refusal.
std::optional<bool> ParseBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"on" || t == u"yes") return true;
    if (t == u"false" || t == u"0" || t == u"off" || t == u"no") return false;
    return std::nullopt;
}

}  // namespace

std::span<const Field> Fields() { return kFields; }

QString RecordName(Record record) {
    // Every record other than WheelBase is named "usereffects".
    return record == Record::WheelBase ? QStringLiteral("wheelbase") : QStringLiteral("usereffects");
}

QString QualifiedName(const Field& field) {
    return RecordName(field.record) + QLatin1Char('.') + QLatin1String(field.name);
}

QString ShortName(const Field& field) {
    // The name is counted across the whole table: damperGain exists in both records and becomes
    // "wheelbase.damperGain", while stopForce stays bare.
    const auto same =
        std::count_if(kFields.begin(), kFields.end(), [&](const Field& f) { return f.name == field.name; });
    return same > 1 ? QualifiedName(field) : QString::fromLatin1(field.name);
}

Lookup FindField(const QString& name) {
    const QString wanted = name.trimmed();
    std::vector<const Field*> exact, folded;
    for (const Field& f : kFields) {
        // Each field is tried under its bare and qualified names. An exact match outranks a
        // case-insensitive one, so "springgain" is ambiguous between the two records, while
        // "usereffects.springgain" finds a single field.
        for (const QString& candidate : {QString::fromLatin1(f.name), QualifiedName(f)}) {
            if (candidate == wanted)
                exact.push_back(&f);
            else if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
                folded.push_back(&f);
        }
    }
    // Case-insensitive matches count only when nothing matched exactly.
    const std::vector<const Field*>& found = exact.empty() ? folded : exact;
    if (found.size() == 1) return {found.front(), {}};
    if (found.empty()) {
        return {
            nullptr,
            QStringLiteral("'%1' is not a setting of the wheel base; \"dravoctl get\" lists them all.").arg(wanted)};
    }
    // This is reached only when a bare name matches several fields, so the message offers each
    // one's qualified name.
    QStringList names;
    for (const Field* f : found) names << QualifiedName(*f);
    return {nullptr,
            QStringLiteral("'%1' is in both records: say which, %2.").arg(wanted, names.join(QStringLiteral(" or ")))};
}

// A base reporting 400 Hz gives 200; integer division makes 401 Hz give 200 as well, and 0 or a
// negative value gives the default.
int FilterLimitFor(int ffbFrequency) { return ffbFrequency > 0 ? ffbFrequency / 2 : kDefaultFilterLimit; }

int MaxOf(const Field& field, int filterLimit) { return field.filter ? filterLimit : field.max; }

ProfileRecords AsPageShows(const ProfileRecords& records, int filterLimit) {
    ProfileRecords out = records;
    for (const Field& f : kFields) {
        switch (f.kind) {
            case Kind::Whole:
                // The upper bound is raised to at least min so that a small filter limit cannot
                // hand std::clamp an inverted range.
                SetRaw(out, f, std::clamp<double>(Raw(records, f), f.min, std::max(f.min, MaxOf(f, filterLimit))));
                break;
            case Kind::Percent: {
                // A slider of whole percents left where the record put it gives the record's own
                // value back (3050 stays 3050); a value beyond the slider's range becomes its end.
                const int percent = static_cast<int>(Raw(records, f)) / 100;
                if (percent < f.min || percent > f.max) SetRaw(out, f, std::clamp(percent, f.min, f.max) * 100);
                break;
            }
            case Kind::Boolean:
            case Kind::Decimal:
                break;  // a check box and the decimal edits give back what they were given
        }
    }
    return out;
}

bool InHundredths(const Field& field) { return field.unit == kHundredths; }

double Value(const ProfileRecords& records, const Field& field) {
    const double raw = Raw(records, field);
    // A gain reads as whole percents rounded down: 3050 gives 30.
    if (field.kind == Kind::Percent) return std::floor(raw / 100);
    // A force reads with its fraction: 1550 gives 15.5.
    return InHundredths(field) ? raw / 100 : raw;
}

QString ValueText(const ProfileRecords& records, const Field& field) {
    switch (field.kind) {
        case Kind::Boolean:
            return Raw(records, field) != 0 ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::Decimal: {
            float value = 0;
            // The member is read straight as a float so that FloatText prints the float's own
            // shortest digits.
            WithMember(records, field, [&](auto& member) { value = static_cast<float>(member); });
            return FloatText(value);
        }
        case Kind::Whole:
        case Kind::Percent:
            break;
    }
    // 1550 gives "15.50".
    if (InHundredths(field)) return QString::number(Raw(records, field) / 100, 'f', 2);
    // A gain arrives here already floored to whole percents by Value, so 3050 prints "30".
    return QString::number(static_cast<qlonglong>(Value(records, field)));
}

QString UnitText(const Field& field) {
    if (field.unit == kHundredths || field.unit == kPercent) return QStringLiteral(" %");
    if (field.unit == kHz) return QStringLiteral(" Hz");
    if (field.unit == kDegrees) return QStringLiteral("\u00b0");
    return {};
}

QString ShownText(const Field& field, int position, QLocale locale) {
    // The locale is a copy, so turning off group separators does not affect the caller, and 10000
    // prints without a separator.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Here the position is in hundredths: 6550 gives "65.50 %" in the C locale, with the locale's
    // own percent sign.
    if (field.unit == kHundredths) return locale.toString(position / 100.0, 'f', 2) + u' ' + locale.percent();
    const QString number = locale.toString(position);
    if (field.unit == kPercent) return number + u' ' + locale.percent();
    if (field.unit == kHz) return number + QStringLiteral(" Hz");
    if (field.unit == kDegrees) return number + QChar(0x00B0);
    return number;
}

QString AllowedText(const Field& field, int filterLimit) {
    switch (field.kind) {
        case Kind::Boolean:
            return QStringLiteral("true or false");
        case Kind::Decimal:
            // With the constants this gives "a number from -1000000 to 1000000 with up to 9
            // decimal places".
            return QStringLiteral("a number from %1 to %2 with up to %3 decimal places")
                .arg(-kDecimalLimit, 0, 'f', 0)
                .arg(kDecimalLimit, 0, 'f', 0)
                .arg(kTypedDecimals);
        case Kind::Whole:
        case Kind::Percent:
            break;
    }
    // For a force this gives "0.00 to 100.00 ... 0 to 10000 with "raw" after it (10000raw is
    // 100.00 %)".
    if (InHundredths(field))
        return QStringLiteral("%1 to %2 (percent, in steps of 0.01), or the wheel base's own value %3 to %4 "
                              "with \"raw\" after it (%4raw is %2 %)")
            .arg(field.min / 100.0, 0, 'f', 2)
            .arg(field.max / 100.0, 0, 'f', 2)
            .arg(field.min)
            .arg(field.max);
    QString text = QStringLiteral("%1 to %2").arg(field.min).arg(MaxOf(field, filterLimit));
    if (!field.unit.empty()) text += QStringLiteral(" (%1)").arg(QLatin1String(field.unit));

    // With a filter limit of 200 this adds "half the wheel base's force-feedback frequency of 400
    // Hz"; the frequency is rebuilt as twice the limit.
    if (field.filter && filterLimit != kDefaultFilterLimit)
        text += QStringLiteral(", half the wheel base's force-feedback frequency of %1 Hz").arg(filterLimit * 2);
    return text;
}

std::optional<QString> SetFromText(ProfileRecords& records, const Field& field, const QString& text, int filterLimit) {
    const QString name = ShortName(field);
    const QString shown = text.trimmed();
    const auto refuse = [&](const QString& why) {
        return QStringLiteral("%1: %2; allowed: %3.").arg(name, why, AllowedText(field, filterLimit));
    };
    // This is checked before any parsing, so every text is refused for a read-only field.
    if (field.readOnly)
        return QStringLiteral("%1 cannot be changed: the window shows it, but does not let it be set.").arg(name);
    switch (field.kind) {
        case Kind::Boolean: {
            const std::optional<bool> on = ParseBool(shown);
            if (!on) return refuse(QStringLiteral("'%1' is not true or false").arg(shown));
            SetRaw(records, field, *on ? 1 : 0);
            return std::nullopt;
        }
        case Kind::Decimal: {
            bool ok = false;
            // The C locale always expects a dot as decimal separator, whatever the user's locale;
            // isfinite rejects infinity and NaN.
            const double value = QLocale::c().toDouble(shown, &ok);
            if (!ok || !std::isfinite(value)) return refuse(QStringLiteral("'%1' is not a number").arg(shown));
            if (std::abs(value) > kDecimalLimit) return refuse(QStringLiteral("%1 is out of range").arg(shown));
            // The edit holds a typed value to its places, and the device takes it as a float.
            const double places = std::pow(10.0, kTypedDecimals);
            // The value is rounded to nine places here and narrowed to the member's type in
            // SetRaw.
            SetRaw(records, field, std::round(value * places) / places);
            return std::nullopt;
        }
        case Kind::Whole:
        case Kind::Percent:
            break;
    }
    // The window's unit, written after the number or not; or, with "raw", the record's own value.
    QString number = shown;
    // A "raw" suffix is matched case-insensitively and takes precedence, so no unit is stripped
    // with it; without it, at most one unit suffix is removed.
    const bool raw = number.endsWith(QLatin1String("raw"), Qt::CaseInsensitive);
    if (raw) {
        number.chop(3);
    } else {
        QStringList units;
        if (field.unit == kHundredths || field.unit == kPercent) units << QStringLiteral("%");
        if (field.unit == kHz) units << QStringLiteral("Hz");
        if (field.unit == kDegrees) units << QStringLiteral("\u00b0") << QStringLiteral("degrees") << QStringLiteral("deg");
        for (const QString& unit : units) {
            if (!number.endsWith(unit, Qt::CaseInsensitive)) continue;
            number.chop(unit.size());
            break;
        }
    }
    number = number.trimmed();
    // hundredths is true when the typed number is already in record units: a force always, a gain
    // only with raw.
    const bool hundredths = InHundredths(field) || (raw && field.kind == Kind::Percent);
    // A force typed as "15.5" is multiplied by 100 to give 1550; with raw it is used as typed.
    const double scale = InHundredths(field) && !raw ? 100.0 : 1.0;
    // With raw, a gain's limits become 0 to 10000; a force's limits are already in hundredths and
    // stay as they are.
    const int min = field.kind == Kind::Percent && raw ? field.min * 100 : field.min;
    const int max = field.kind == Kind::Percent && raw ? field.max * 100 : MaxOf(field, filterLimit);
    double value = 0;
    bool ok = false;
    if (InHundredths(field) && !raw) {
        // A percentage with up to two places, as the window shows it.
        static const QRegularExpression kTwoPlaces(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]{0,2})?$"));
        // ok stays false when the pattern does not match, so such text reaches the refusal below.
        if (kTwoPlaces.match(number).hasMatch()) value = std::round(number.toDouble(&ok) * scale);
        if (!ok) return refuse(QStringLiteral("'%1' is not a percentage with up to two decimal places").arg(shown));
    } else {
        // Base-10 parsing rejects a fraction, so "15.5" typed for a gain or a filter is refused.
        value = static_cast<double>(number.toLongLong(&ok, 10));
        if (!ok) return refuse(QStringLiteral("'%1' is not a whole number").arg(shown));
    }
    // The check uses the final units: a gain typed as "150" is above 100, and "15000raw" is above
    // 10000.
    if (value < min || value > max)
        return refuse(QStringLiteral("%1 is out of range").arg(shown));
    // A gain typed as "30" is stored as 3000; forces, raw gains and whole fields are stored as
    // parsed.
    SetRaw(records, field, field.kind == Kind::Percent && !hundredths ? value * 100.0 : value);
    return std::nullopt;
}

}  // namespace dravo::basesettings
