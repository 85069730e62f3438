/*
 * Attaches the shifter record types to the shared field helpers. Each RecordFields specialization
 * lists a record's fields with their names, for the helpers that the macro below calls to build
 * the encode, decode and ToJsonLine functions declared in the header. The firmware version check
 * sits here too.
 */
#include "shifter/shifter_records.h"

#include "wheelbase/json_line.h"
#include "wheelbase/record_fields.h"

namespace dravo {

namespace detail {

template <>
struct RecordFields<TShifter> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("buttons", r.buttons);
    }
};

template <>
struct RecordFields<TShifterConfig> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // The list follows the member order of TShifterConfig and the byte offsets noted beside it
        // in shifter_records.h (x1 at 1, LEDEffects at 12, ASxmin at 17, fadeColor at 27).
        f("mode", r.mode);
        f("x1", r.x1);
        f("x2", r.x2);
        f("x3", r.x3);
        f("y1", r.y1);
        f("y2", r.y2);
        f("enableLED", r.enableLED);
        f("LEDEffects", r.LEDEffects);
        f("analogMode", r.analogMode);
        f("ASxmin", r.ASxmin);
        f("ASxmax", r.ASxmax);
        f("ASymin", r.ASymin);
        f("ASymax", r.ASymax);
        f("inversionMode", r.inversionMode);
        f("filterFactor", r.filterFactor);
        f("fadeColor", r.fadeColor);
        f("modeChanged", r.modeChanged);
    }
};

template <>
struct RecordFields<TShifterPositionReport> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("X", r.X);
        f("Y", r.Y);
        f("ASXmin", r.ASXmin);
        f("ASXmax", r.ASXmax);
        f("ASYmin", r.ASYmin);
        f("ASYmax", r.ASYmax);
    }
};

}  // namespace detail

using detail::DecodeFields;
using detail::EncodeFields;
using detail::FieldsToJson;

#define DRAVO_RECORD_CODEC(T)                                                                  \
    std::array<uint8_t, T::kSize> T::encode() const { return EncodeFields(*this); }           \
    std::optional<T> T::decode(std::span<const uint8_t> bytes) { return DecodeFields<T>(bytes); } \
    std::string ToJsonLine(const T& r) { return FieldsToJson(r); }

DRAVO_RECORD_CODEC(TShifter)
DRAVO_RECORD_CODEC(TShifterConfig)
DRAVO_RECORD_CODEC(TShifterPositionReport)

#undef DRAVO_RECORD_CODEC

bool ShifterFirmwareCompatible(const TFirmwareVersion& version) {
    // Only a version with both b0 and b1 below 2 is refused: 1.1 gives false, while 2.0 and 1.2
    // give true.
    return !(version.b0 < 2 && version.b1 < 2);
}

}  // namespace dravo
