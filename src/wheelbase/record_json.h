#pragma once
// The one-line JSON form of the records: profile files and debug log lines.
//
// Writing: one object on one line, plain ASCII, one member per field named as the field and no
// other member. Integers in decimal, booleans true/false, Singles in general form with up to 15
// significant digits and a point (0.7071f is 0.707099974155426, 0 is 0, a negative zero -0.0).
// A Single that is not a finite number is written as the string "NaN", "Infinity" or
// "-Infinity", which stays valid JSON and reads back as the same value.
//
// Reading: succeeds only for a JSON object holding every field's member with a value of its
// kind within the field's range; members naming no field are ignored. Lenient forms: a Boolean
// accepts an integer (non-zero is true), an integer accepts true/false (1/0), a Single accepts
// any JSON number that fits a Single, and a string whose text is a valid value of the member's
// kind is read as that value. Never throws.
#include <optional>
#include <string>
#include <string_view>

#include "wheelbase/records.h"

namespace dravo {

std::string ToJsonLine(const TWheelBaseConfig& r);
std::string ToJsonLine(const TUserEffectConfig& r);
std::string ToJsonLine(const TMotorConfig& r);
std::string ToJsonLine(const TJoystickConfig& r);
std::string ToJsonLine(const TGeneralConfig& r);
std::string ToJsonLine(const TEncoderReport& r);
std::string ToJsonLine(const TPWMReport& r);
std::string ToJsonLine(const TCalculatedData& r);
std::string ToJsonLine(const TBiquadReport& r);
std::string ToJsonLine(const TFFBReport& r);
std::string ToJsonLine(const TFirmwareVersion& r);
std::string ToJsonLine(const TJoystickReport& r);

std::optional<TWheelBaseConfig> WheelBaseConfigFromJson(std::string_view text);
std::optional<TUserEffectConfig> UserEffectConfigFromJson(std::string_view text);

}  // namespace dravo
