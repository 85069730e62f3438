/*
 * Defines encode() and decode() for each record by sending it through its field list. The joystick
 * report is the exception: its four leading bytes are written and skipped by hand.
 */
#include "wheelbase/records.h"

#include "wheelbase/record_fields.h"

namespace dravo {

using detail::DecodeFields;
using detail::EncodeFields;

// Expands to both member definitions. A record declared in records.h needs a line here and a
// RecordFields specialisation, or its encode and decode stay undefined.
#define DRAVO_RECORD_CODEC(T)                                                                  \
    std::array<uint8_t, T::kSize> T::encode() const { return EncodeFields(*this); }           \
    std::optional<T> T::decode(std::span<const uint8_t> bytes) { return DecodeFields<T>(bytes); }

DRAVO_RECORD_CODEC(TWheelBaseConfig)
DRAVO_RECORD_CODEC(TUserEffectConfig)
DRAVO_RECORD_CODEC(TMotorConfig)
DRAVO_RECORD_CODEC(TJoystickConfig)
DRAVO_RECORD_CODEC(TGeneralConfig)
DRAVO_RECORD_CODEC(TEncoderReport)
DRAVO_RECORD_CODEC(TPWMReport)
DRAVO_RECORD_CODEC(TCalculatedData)
DRAVO_RECORD_CODEC(TBiquadReport)
DRAVO_RECORD_CODEC(TFFBReport)
DRAVO_RECORD_CODEC(TFirmwareVersion)

#undef DRAVO_RECORD_CODEC

std::string TFirmwareVersion::text() const {
    return std::to_string(b0) + '.' + std::to_string(b1) + '.' + std::to_string(b2) + '.' + std::to_string(b3);
}

// The joystick report starts with four bytes that carry no axis.
std::array<uint8_t, TJoystickReport::kSize> TJoystickReport::encode() const {
    std::array<uint8_t, kSize> out{};
    ByteWriter w(out);
    // zeros(4) moves the cursor to offset 4 before X is written; the array was already zero-filled
    // by out{}.
    w.zeros(4).i32(X).i32(Y).i32(Z).i32(RX).i32(RY).i32(RZ);
    return out;
}

std::optional<TJoystickReport> TJoystickReport::decode(std::span<const uint8_t> bytes) {
    // This follows the same length rule as DecodeFields. skip(4) then passes over the unread bytes
    // so that X comes from offset 4.
    if (bytes.size() < kSize) return std::nullopt;
    ByteReader r(bytes.first(kSize));
    r.skip(4);
    TJoystickReport rep;
    rep.X = r.i32();
    rep.Y = r.i32();
    rep.Z = r.i32();
    rep.RX = r.i32();
    rep.RY = r.i32();
    rep.RZ = r.i32();
    return rep;
}

}  // namespace dravo
