/*
 * Gives every record its one-line JSON text, either through its field list or, for the joystick
 * report, member by member. Reading is provided only for the two profile records, through the same
 * field lists.
 */
#include "wheelbase/record_json.h"

#include "wheelbase/json_line.h"

namespace dravo {

using detail::FieldsFromJson;
using detail::FieldsToJson;

std::string ToJsonLine(const TWheelBaseConfig& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TUserEffectConfig& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TMotorConfig& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TJoystickConfig& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TGeneralConfig& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TEncoderReport& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TPWMReport& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TCalculatedData& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TBiquadReport& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TFFBReport& r) { return FieldsToJson(r); }
std::string ToJsonLine(const TFirmwareVersion& r) { return FieldsToJson(r); }

// No field list covers this record, because its first four bytes hold no field. The six axes are
// therefore written with the writer directly, and a new axis must be added here as well as to
// encode and decode.
std::string ToJsonLine(const TJoystickReport& r) {
    detail::JsonLineWriter w;
    w.add("X", r.X);
    w.add("Y", r.Y);
    w.add("Z", r.Z);
    w.add("RX", r.RX);
    w.add("RY", r.RY);
    w.add("RZ", r.RZ);
    return w.finish();
}

// Returns nullopt unless the text is a single object that holds every TWheelBaseConfig member.
std::optional<TWheelBaseConfig> WheelBaseConfigFromJson(std::string_view text) {
    return FieldsFromJson<TWheelBaseConfig>(text);
}

std::optional<TUserEffectConfig> UserEffectConfigFromJson(std::string_view text) {
    return FieldsFromJson<TUserEffectConfig>(text);
}

}  // namespace dravo
