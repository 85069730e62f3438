/*
 * Each record type gets one ordered visit over its named fields. Byte encoding, byte decoding and
 * the JSON helpers in json_line.h all walk that same visit. The Put and Get overloads choose the
 * ByteWriter or ByteReader call from each field's C++ type, so a visitor with an auto parameter
 * can handle any record without knowing its fields. Because EncodeFields and DecodeFields move a
 * cursor through the buffer in visit order, swapping two f calls in a specialisation changes the
 * wire format and also the order of JSON members. A record used here needs a specialisation, a
 * kSize and a default constructor.
 */
#pragma once
// One field list per record drives its byte layout and its JSON form. Fields are visited in
// wire order, so the packed offsets follow from the list; PackedSize() checks the total against
// kSize at compile time. Internal to the record code (wheel base and shifter).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/byte_cursor.h"
#include "wheelbase/records.h"

namespace dravo::detail {

// Specialised per record: template <class R, class F> static constexpr void visit(R&, F&&)
// calls f(name, field) for every field in wire order; R is the record, const or not.
template <class T>
struct RecordFields;

// A field whose type is outside this set, such as double or int64_t, makes the Put or Get call
// ambiguous and fails to compile rather than picking some width.
inline void Put(ByteWriter& w, bool v) { w.boolean(v); }
inline void Put(ByteWriter& w, uint8_t v) { w.u8(v); }
inline void Put(ByteWriter& w, uint16_t v) { w.u16(v); }
inline void Put(ByteWriter& w, int16_t v) { w.i16(v); }
inline void Put(ByteWriter& w, uint32_t v) { w.u32(v); }
inline void Put(ByteWriter& w, int32_t v) { w.i32(v); }
inline void Put(ByteWriter& w, float v) { w.f32(v); }

// Get assigns through a reference to the record member, so DecodeFields fills the record in place,
// field by field.
inline void Get(ByteReader& r, bool& v) { v = r.boolean(); }
inline void Get(ByteReader& r, uint8_t& v) { v = r.u8(); }
inline void Get(ByteReader& r, uint16_t& v) { v = r.u16(); }
inline void Get(ByteReader& r, int16_t& v) { v = r.i16(); }
inline void Get(ByteReader& r, uint32_t& v) { v = r.u32(); }
inline void Get(ByteReader& r, int32_t& v) { v = r.i32(); }
inline void Get(ByteReader& r, float& v) { v = r.f32(); }

// Bytes a field takes on the wire (a Boolean is one byte).
template <class V>
constexpr size_t WireSize() {
    // sizeof(bool) is implementation-defined, so a Boolean's width is fixed at the one byte the
    // layout gives it.
    if constexpr (std::is_same_v<V, bool>) return 1;
    else return sizeof(V);
}

// It is evaluated inside static_assert, so it must be a constant expression over a
// value-initialised record; for TPWMReport it sums 1 + 2 + 2 = 5.
template <class T>
constexpr size_t PackedSize() {
    T rec{};
    size_t n = 0;
    RecordFields<T>::visit(rec, [&n](std::string_view, auto& v) { n += WireSize<std::remove_cvref_t<decltype(v)>>(); });
    return n;
}

// The size check means a field list that is too short or too long does not compile, instead of
// leaving zero bytes at the end or writing past kSize.
template <class T>
std::array<uint8_t, T::kSize> EncodeFields(const T& rec) {
    static_assert(PackedSize<T>() == T::kSize, "field list does not match the record size");
    std::array<uint8_t, T::kSize> out{};
    ByteWriter w(out);
    RecordFields<T>::visit(rec, [&w](std::string_view, const auto& v) { Put(w, v); });
    return out;
}

// Input shorter than kSize yields nullopt. Longer input is cut to its first kSize bytes, so the
// reader never sees trailing data.
template <class T>
std::optional<T> DecodeFields(std::span<const uint8_t> bytes) {
    static_assert(PackedSize<T>() == T::kSize, "field list does not match the record size");
    if (bytes.size() < T::kSize) return std::nullopt;
    // This starts from the struct's defaults, but the size check guarantees that the visit
    // overwrites every field.
    T rec;
    ByteReader r(bytes.first(T::kSize));
    RecordFields<T>::visit(rec, [&r](std::string_view, auto& v) { Get(r, v); });
    return rec;
}

// ---- wheel base records ----------------------------------------------------------------

template <>
struct RecordFields<TWheelBaseConfig> {
    // Two floats take bytes 0-7 and nineteen uint16_t fields take bytes 8-45. enableTelemetryFfb
    // is byte 46, so maxForce lands on the odd offset 47 and reverseForce on 49, for a total of
    // 50.
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("qFactor", r.qFactor);
        f("peakGain", r.peakGain);
        f("steeringAngle", r.steeringAngle);
        f("stopForce", r.stopForce);
        f("minForce", r.minForce);
        f("overAllFilter", r.overAllFilter);
        f("damperFilter", r.damperFilter);
        f("inertiaFilter", r.inertiaFilter);
        f("frictionFilter", r.frictionFilter);
        f("totalForceGain", r.totalForceGain);
        f("constantGain", r.constantGain);
        f("rampGain", r.rampGain);
        f("squareGain", r.squareGain);
        f("sineGain", r.sineGain);
        f("triangleGain", r.triangleGain);
        f("sawtoothUpGain", r.sawtoothUpGain);
        f("sawtoothDownGain", r.sawtoothDownGain);
        f("springGain", r.springGain);
        f("damperGain", r.damperGain);
        f("inertiaGain", r.inertiaGain);
        f("frictionGain", r.frictionGain);
        f("enableTelemetryFfb", r.enableTelemetryFfb);
        f("maxForce", r.maxForce);
        f("reverseForce", r.reverseForce);
    }
};

template <>
struct RecordFields<TUserEffectConfig> {
    // Twelve uint16_t fields fill bytes 0-23 and the four flags take bytes 24-27. These strings
    // are also the JSON member names, eCoefficent included, and reading requires every member, so
    // renaming one makes older JSON text fail to read.
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("damperForce", r.damperForce);
        f("damperGain", r.damperGain);
        f("frictionForce", r.frictionForce);
        f("frictionGain", r.frictionGain);
        f("inertiaForce", r.inertiaForce);
        f("inertiaGain", r.inertiaGain);
        f("springForce", r.springForce);
        f("springGain", r.springGain);
        f("eOffset", r.eOffset);
        f("eGain", r.eGain);
        f("eSaturation", r.eSaturation);
        f("eCoefficent", r.eCoefficent);
        f("enableDamper", r.enableDamper);
        f("enableInertia", r.enableInertia);
        f("enableFriction", r.enableFriction);
        f("enableSpring", r.enableSpring);
    }
};

template <>
struct RecordFields<TMotorConfig> {
    // The mixed widths leave fields unaligned: pwmFreq starts at 1, PPR at 6, Kp at 12, sampleTime
    // at 24, controller at 30 and pwmPeriod at 31, for 33 bytes in all.
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("pwmMode", r.pwmMode);
        f("pwmFreq", r.pwmFreq);
        f("absEncoder", r.absEncoder);
        f("zIndex", r.zIndex);
        f("reverseEncoder", r.reverseEncoder);
        f("PPR", r.PPR);
        f("pidMode", r.pidMode);
        f("ctrlDirection", r.ctrlDirection);
        f("Kp", r.Kp);
        f("Ki", r.Ki);
        f("Kd", r.Kd);
        f("sampleTime", r.sampleTime);
        f("ffbFreq", r.ffbFreq);
        f("controller", r.controller);
        f("pwmPeriod", r.pwmPeriod);
    }
};

template <>
struct RecordFields<TJoystickConfig> {
    // A min and max pair per axis, in X, Y, Z, RX, RY, RZ order, four bytes each, for 48 bytes.
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("xAxisMin", r.xAxisMin);
        f("xAxisMax", r.xAxisMax);
        f("yAxisMin", r.yAxisMin);
        f("yAxisMax", r.yAxisMax);
        f("zAxisMin", r.zAxisMin);
        f("zAxisMax", r.zAxisMax);
        f("rxAxisMin", r.rxAxisMin);
        f("rxAxisMax", r.rxAxisMax);
        f("ryAxisMin", r.ryAxisMin);
        f("ryAxisMax", r.ryAxisMax);
        f("rzAxisMin", r.rzAxisMin);
        f("rzAxisMax", r.rzAxisMax);
    }
};

template <>
struct RecordFields<TGeneralConfig> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // A float at bytes 0-3, then one byte for each flag.
        f("forceMultiplier", r.forceMultiplier);
        f("enableEncoderPosFix", r.enableEncoderPosFix);
        f("enableDebug", r.enableDebug);
    }
};

template <>
struct RecordFields<TEncoderReport> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // Nine four-byte fields, for 36 bytes; Speed, maxSpeed and maxAcceleration are floats and
        // the rest are int32_t.
        f("CurrentPos", r.CurrentPos);
        f("MaxPos", r.MaxPos);
        f("Speed", r.Speed);
        f("maxSpeed", r.maxSpeed);
        f("maxAcceleration", r.maxAcceleration);
        f("zPositivePos", r.zPositivePos);
        f("zNegativePos", r.zNegativePos);
        f("PPR", r.PPR);
        f("CPR", r.CPR);
    }
};

template <>
struct RecordFields<TPWMReport> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // A one-byte mode puts freq at offset 1 and period at offset 3.
        f("mode", r.mode);
        f("freq", r.freq);
        f("period", r.period);
    }
};

template <>
struct RecordFields<TCalculatedData> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // Four floats at offsets 0, 4, 8 and 12.
        f("totalForce", r.totalForce);
        f("stopForce", r.stopForce);
        f("totalForceGain", r.totalForceGain);
        f("userForce", r.userForce);
    }
};

template <>
struct RecordFields<TBiquadReport> {
    // unused1 and unused2 stay in the list so that their bytes keep a0 at offset 5 and z2 at
    // offset 41, and round-trip unchanged. Dropping either would shift the later floats and fail
    // the size check.
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        f("filter", r.filter);
        f("unused1", r.unused1);
        f("a0", r.a0);
        f("a1", r.a1);
        f("a2", r.a2);
        f("b1", r.b1);
        f("b2", r.b2);
        f("Fc", r.Fc);
        f("Q", r.Q);
        f("unused2", r.unused2);
        f("z1", r.z1);
        f("z2", r.z2);
    }
};

template <>
struct RecordFields<TFFBReport> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // Twelve floats in this order, for 48 bytes; totalForce comes last, at offset 44.
        f("constantForce", r.constantForce);
        f("rampForce", r.rampForce);
        f("springForce", r.springForce);
        f("damperForce", r.damperForce);
        f("inertiaForce", r.inertiaForce);
        f("frictionForce", r.frictionForce);
        f("squareForce", r.squareForce);
        f("triangleForce", r.triangleForce);
        f("sineForce", r.sineForce);
        f("sawUpForce", r.sawUpForce);
        f("sawDownForce", r.sawDownForce);
        f("totalForce", r.totalForce);
    }
};

template <>
struct RecordFields<TFirmwareVersion> {
    template <class R, class F>
    static constexpr void visit(R& r, F&& f) {
        // The order b0 to b3 is both the byte order and the order in which text() prints the
        // parts.
        f("b0", r.b0);
        f("b1", r.b1);
        f("b2", r.b2);
        f("b3", r.b3);
    }
};

}  // namespace dravo::detail
