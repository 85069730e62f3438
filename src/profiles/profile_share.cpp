#include "profiles/profile_share.h"

#include <nlohmann/json.hpp>
#include <type_traits>

#include "profiles/base_settings.h"
#include "profiles/profile_name.h"
#include "wheelbase/json_line.h"
#include "wheelbase/record_fields.h"
#include "wheelbase/record_json.h"

namespace dravo::profiles {

namespace {
constexpr const char* kFormat = "DravoWheelConfig profile";

// Why a record's member cannot be read: the field, its value and what it may be.
template <class T>
QString RecordProblem(const nlohmann::json& obj, const char* what) {
    const auto problem = detail::FirstFieldProblem<T>(obj);
    if (!problem) return QStringLiteral("The profile's %1 are not readable.").arg(QLatin1String(what));
    const QString field = QString::fromStdString(problem->field);
    if (problem->value.empty()) return QStringLiteral("The profile's %1 lack \"%2\".").arg(QLatin1String(what), field);
    return QStringLiteral("In the profile's %1, \"%2\" is %3, but it must be %4.")
        .arg(QLatin1String(what), field, QString::fromStdString(problem->value),
             QString::fromStdString(problem->allowed));
}
// An integer member as the file holds it.
QString StoredText(const ProfileRecords& records, const basesettings::Field& field) {
    QString out;
    const auto visit = [&](const auto& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        detail::RecordFields<R>::visit(record, [&](std::string_view name, const auto& member) {
            if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(member)>>)
                if (name == field.name) out = QString::number(static_cast<qlonglong>(member));
        });
    };
    if (field.record == basesettings::Record::WheelBase)
        visit(records.wheelBase);
    else
        visit(records.userEffect);
    return out;
}

// The first value the Base page could not show, in the words dravoctl refuses it with: the
// field, the value and the range. Gains are read in the file's hundredths of a percent and
// named in the page's percent too; the filters against the widest limit (the wheel base limits
// them further when they are sent); the floats and Booleans pass as the page passes them.
std::optional<QString> OutOfRange(const ProfileRecords& records) {
    using basesettings::Kind;
    for (const basesettings::Field& field : basesettings::Fields()) {
        if (field.kind != Kind::Whole && field.kind != Kind::Percent) continue;
        // The forces are shown in percent with two places, but their range is the record's.
        const bool hundredths = basesettings::InHundredths(field);
        const double value = basesettings::Value(records, field) * (hundredths ? 100 : 1);
        if (value >= field.min && value <= basesettings::MaxOf(field, basesettings::kDefaultFilterLimit)) continue;
        const QString raw = basesettings::ValueText(records, field);
        QString shown = raw;
        if (field.kind == Kind::Percent || hundredths)
            shown = QStringLiteral("%1 (%2 percent)").arg(StoredText(records, field), raw);
        return QStringLiteral("%1: %2 is out of range; allowed: %3.")
            .arg(basesettings::ShortName(field), shown,
                 basesettings::AllowedText(field, basesettings::kDefaultFilterLimit));
    }
    return std::nullopt;
}

}  // namespace

QByteArray ExportProfile(const SharedProfile& profile) {
    // The name as a JSON string, non-ASCII characters escaped, so the file is plain ASCII.
    const std::string name = nlohmann::json(profile.name.toStdString()).dump(-1, ' ', true);
    const std::string text = std::string("{\"format\":\"") + kFormat + "\",\"version\":" + std::to_string(kShareVersion) +
                             ",\"name\":" + name + ",\"wheelbase\":" + ToJsonLine(profile.records.wheelBase) +
                             ",\"usereffects\":" + ToJsonLine(profile.records.userEffect) + "}";
    return QByteArray::fromStdString(text);
}

ImportResult ImportProfile(const QByteArray& bytes) {
    const auto fail = [](const char* why) { return ImportResult{std::nullopt, QString::fromUtf8(why)}; };
    if (bytes.size() > kShareMaxBytes) return fail("The file is too large to be a profile.");
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    if (!detail::JsonDepthWithin(std::string_view(text.constData(), static_cast<size_t>(text.size())), kShareMaxDepth))
        return fail("The file is not a profile: it is nested too deeply.");
    const nlohmann::json doc = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("The file is not a profile: it is not a JSON object.");
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return fail("The file is not a DravoWheelConfig profile.");
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return fail("The profile file has no version.");
    if (version->get<long long>() > kShareVersion)
        return fail("The profile was made by a newer version of the program.");
    const auto name = doc.find("name");
    if (name == doc.end() || !name->is_string()) return fail("The profile has no name.");
    const auto wheel = doc.find("wheelbase");
    const auto effects = doc.find("usereffects");
    if (wheel == doc.end() || !wheel->is_object() || effects == doc.end() || !effects->is_object())
        return fail("The profile lacks its wheel base or user effect settings.");
    // The records straight from the parsed members: nothing is written out and parsed again.
    TWheelBaseConfig wheelBase;
    TUserEffectConfig userEffect;
    try {
        if (!detail::FieldsFromObject(*wheel, wheelBase))
            return {std::nullopt, RecordProblem<TWheelBaseConfig>(*wheel, "wheel base settings")};
        if (!detail::FieldsFromObject(*effects, userEffect))
            return {std::nullopt, RecordProblem<TUserEffectConfig>(*effects, "user effect settings")};
    } catch (...) {  // a member of an unexpected kind
        return fail("The profile's settings are not readable.");
    }
    const ProfileRecords records{wheelBase, userEffect};
    if (const auto problem = OutOfRange(records)) return {std::nullopt, *problem};
    const TypedName named = NameFromInput(QString::fromStdString(name->get<std::string>()));
    if (!named.error.isEmpty())
        return {std::nullopt, QStringLiteral("The profile's name cannot be taken: %1").arg(named.error)};
    return {SharedProfile{named.name, records}, QString()};
}

}  // namespace dravo::profiles
