#include "profiles/profile_share.h"

#include <nlohmann/json.hpp>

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
    return {SharedProfile{LimitProfileName(QString::fromStdString(name->get<std::string>())), {wheelBase, userEffect}},
            QString()};
}

}  // namespace dravo::profiles
