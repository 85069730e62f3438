// Every record decoder and both profile JSON readers on arbitrary bytes: none may read past the
// input or crash; a decoder succeeds exactly when it has enough bytes, a decoded record encodes
// back to its bytes (Boolean bytes other than 0/1 aside), and a record read from JSON survives
// its own JSON line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <type_traits>

#include "shifter/shifter_records.h"
#include "wheelbase/record_json.h"
#include "wheelbase/records.h"

namespace {

// Allowed differences between the input and its re-encoding: a Boolean field turns any
// non-zero byte into 1, and the joystick report writes zeros into its four leading bytes.
template <class T>
bool AllowedDifference(std::span<const uint8_t> bytes, size_t i, uint8_t encoded) {
    if constexpr (std::is_same_v<T, dravo::TJoystickReport>) {
        if (i < 4) return encoded == 0;
    }
    return encoded == 1 && bytes[i] > 1;
}

template <class T>
void Decode(std::span<const uint8_t> bytes) {
    const auto r = T::decode(bytes);
    if (bytes.size() < T::kSize) {
        if (r) std::abort();
        return;
    }
    if (!r) std::abort();
    const auto encoded = r->encode();
    for (size_t i = 0; i < T::kSize; ++i)
        if (encoded[i] != bytes[i] && !AllowedDifference<T>(bytes, i, encoded[i])) std::abort();
    (void)dravo::ToJsonLine(*r);
}

template <class Read>
void ReadJson(std::string_view text, Read read) {
    const auto r = read(text);
    if (!r) return;
    const auto again = read(dravo::ToJsonLine(*r));
    if (!again) std::abort();
    // NaN fields make == false, so compare the bytes instead.
    if (again->encode() != r->encode()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dravo;
    const std::span<const uint8_t> bytes(data, size);
    Decode<TWheelBaseConfig>(bytes);
    Decode<TUserEffectConfig>(bytes);
    Decode<TMotorConfig>(bytes);
    Decode<TJoystickConfig>(bytes);
    Decode<TGeneralConfig>(bytes);
    Decode<TEncoderReport>(bytes);
    Decode<TPWMReport>(bytes);
    Decode<TCalculatedData>(bytes);
    Decode<TBiquadReport>(bytes);
    Decode<TFFBReport>(bytes);
    Decode<TFirmwareVersion>(bytes);
    Decode<TJoystickReport>(bytes);
    Decode<TShifter>(bytes);
    Decode<TShifterConfig>(bytes);
    Decode<TShifterPositionReport>(bytes);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadJson(text, WheelBaseConfigFromJson);
    ReadJson(text, UserEffectConfigFromJson);
    return 0;
}
