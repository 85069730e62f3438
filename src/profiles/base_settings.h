#pragma once
// The Base page's settings without the page: every field of the wheel base and user effect
// records, in the unit the page shows it (a gain is a whole percentage, hundredths of a percent
// in the record), within the page's limits, and the records as the page gives them back after
// showing them. A program with no window (dravoctl) reads and changes the settings through this
// and sends what the window would send. The widget tests check the table against the Base page's
// controls (tests/ui/profiles/base_settings_page_test.cpp).
#include <QLocale>
#include <QString>
#include <optional>
#include <span>
#include <string_view>

#include "profiles/custom_profiles.h"

namespace dravo::basesettings {

enum class Record { WheelBase, UserEffect };

enum class Kind {
    Whole,    // an integer shown as it is in the record
    Percent,  // a gain: the record holds hundredths of a percent, the page whole percents
    Boolean,
    Decimal,  // a 32-bit float, passed on bit for bit until changed
};

struct Field {
    Record record;
    std::string_view name;  // the record's field name (wheelbase/record_fields.h)
    Kind kind;
    int min = 0;  // Whole and Percent: the page's limits in its unit
    int max = 0;
    std::string_view unit;  // "degrees", "percent", "Hz", "hundredths of a percent" or empty
    bool filter = false;    // the maximum is the filter limit the wheel base's frequency gives
    bool readOnly = false;  // the page shows it but does not let it change
};

inline constexpr int kMinSteeringAngle = 180;
inline constexpr int kMaxSteeringAngle = 1080;
// The filter limit until the wheel base reported its force-feedback frequency.
inline constexpr int kDefaultFilterLimit = 10000;
// What the Q factor and peak gain edits take when typed, and their places.
inline constexpr double kDecimalLimit = 1000000.0;
inline constexpr int kTypedDecimals = 9;

// Every field of both records, wheel base first, each in wire order.
std::span<const Field> Fields();

// "wheelbase" or "usereffects": the records' names in the profile and share files.
QString RecordName(Record record);
// "wheelbase.damperGain": always unique.
QString QualifiedName(const Field& field);
// The name alone where only one record has it, else the qualified name.
QString ShortName(const Field& field);

struct Lookup {
    const Field* field = nullptr;
    QString error;  // when field is null: unknown or ambiguous, in plain words
};
// A field by its name, its qualified name, or either without regard to case.
Lookup FindField(const QString& name);

// The filter sliders' maximum for a wheel base that reported `ffbFrequency` (0: not yet).
int FilterLimitFor(int ffbFrequency);
// The field's maximum in the page's unit with this filter limit.
int MaxOf(const Field& field, int filterLimit);

// The records as the page shows them and gives them back: each value limited to its control's
// range (gains to whole percents), floats and Booleans unchanged.
profiles::ProfileRecords AsPageShows(const profiles::ProfileRecords& records, int filterLimit);

// The field's value in the window's unit: a gain as its percentage, a force as its percentage with
// two places, a Boolean 0 or 1.
double Value(const profiles::ProfileRecords& records, const Field& field);
// The value as text in the window's unit: integers in decimal, a force as its percentage with two
// places ("15.00"), Booleans true/false, a float in the fewest digits that read back as the same
// float.
QString ValueText(const profiles::ProfileRecords& records, const Field& field);
// Whether the window shows the field as a percentage with two places of a value kept in hundredths
// of a percent (the forces and effect values, 0 to 10000 in the record).
bool InHundredths(const Field& field);
// The unit after a value: " %", " Hz", "\u00b0" or nothing.
QString UnitText(const Field& field);
// A slider's position (the page's unit) as the page shows it beside the slider, in the unit the
// user thinks in: "900°", "65 %", "200 Hz", and a value kept in hundredths of a percent with both
// places, "65.50 %", so that every position reads differently. Numbers in `locale`, without group
// separators.
QString ShownText(const Field& field, int position, QLocale locale = QLocale::c());
// The allowed values, for messages: "180 to 1080 (degrees)", "true or false", ...
QString AllowedText(const Field& field, int filterLimit);

// Sets the field from text in the window's unit, the unit written after it or not ("15.00 %",
// "200 Hz", "540\u00b0"), as typing it into the page would; or from the record's own value with
// "raw" after it ("1500raw": a force or a gain in hundredths of a percent). Nothing (and the
// record unchanged) when the text is not a value the page takes; the error names the field and
// what it takes.
std::optional<QString> SetFromText(profiles::ProfileRecords& records, const Field& field, const QString& text,
                                   int filterLimit);

}  // namespace dravo::basesettings
