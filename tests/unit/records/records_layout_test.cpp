// Byte layouts of every wheel base and shifter record: each fixture has a distinct value in
// every field, so a field at a wrong offset, in the wrong order or in the wrong byte order
// shows up as a byte mismatch. Offsets are noted next to each field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shifter/shifter_records.h"
#include "wheelbase/records.h"

namespace dravo {
namespace {

// Declared but never defined, so only the record types given a specialization below can be used. A
// type added to AllRecords without one does not compile.
template <class T>
struct Golden;

template <>
struct Golden<TWheelBaseConfig> {
    // Each 16-bit field has its own high byte, rising by one per field from 0x21 to 0x33. A field
    // at a wrong offset therefore shows which one moved. The two Booleans differ, so a swap
    // between them shows too.
    static TWheelBaseConfig record() {
        return {.qFactor = 0.5f, .peakGain = -2.5f, .steeringAngle = 0x2102, .stopForce = 0x2204,
                .minForce = 0x2306, .overAllFilter = 0x2408, .damperFilter = 0x250a, .inertiaFilter = 0x260c,
                .frictionFilter = 0x270e, .totalForceGain = 0x2810, .constantGain = 0x2912, .rampGain = 0x2a14,
                .squareGain = 0x2b16, .sineGain = 0x2c18, .triangleGain = 0x2d1a, .sawtoothUpGain = 0x2e1c,
                .sawtoothDownGain = 0x2f1e, .springGain = 0x3020, .damperGain = 0x3122, .inertiaGain = 0x3224,
                .frictionGain = 0x3326, .enableTelemetryFfb = false, .maxForce = 0xbeef, .reverseForce = true};
    }
    // The fields follow one another with no padding: maxForce starts at odd offset 47, right after
    // the one-byte Boolean at 46, and the record is 50 bytes. qFactor 0.5 is the single
    // 0x3F000000, stored low byte first as 00 00 00 3F. peakGain -2.5 is 0xC0200000, stored as 00
    // 00 20 C0.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 qFactor*/ 0x00, 0x00, 0x00, 0x3F,
            /*4 peakGain*/ 0x00, 0x00, 0x20, 0xC0,
            /*8 steeringAngle*/ 0x02, 0x21,
            /*10 stopForce*/ 0x04, 0x22,
            /*12 minForce*/ 0x06, 0x23,
            /*14 overAllFilter*/ 0x08, 0x24,
            /*16 damperFilter*/ 0x0A, 0x25,
            /*18 inertiaFilter*/ 0x0C, 0x26,
            /*20 frictionFilter*/ 0x0E, 0x27,
            /*22 totalForceGain*/ 0x10, 0x28,
            /*24 constantGain*/ 0x12, 0x29,
            /*26 rampGain*/ 0x14, 0x2A,
            /*28 squareGain*/ 0x16, 0x2B,
            /*30 sineGain*/ 0x18, 0x2C,
            /*32 triangleGain*/ 0x1A, 0x2D,
            /*34 sawtoothUpGain*/ 0x1C, 0x2E,
            /*36 sawtoothDownGain*/ 0x1E, 0x2F,
            /*38 springGain*/ 0x20, 0x30,
            /*40 damperGain*/ 0x22, 0x31,
            /*42 inertiaGain*/ 0x24, 0x32,
            /*44 frictionGain*/ 0x26, 0x33,
            /*46 enableTelemetryFfb*/ 0x00,
            /*47 maxForce*/ 0xEF, 0xBE,
            /*49 reverseForce*/ 0x01};
    }
};

template <>
struct Golden<TUserEffectConfig> {
    // The high bytes rise from 0x31 to 0x3c, and the enable flags alternate true and false.
    static TUserEffectConfig record() {
        return {.damperForce = 0x3103, .damperGain = 0x3206, .frictionForce = 0x3309, .frictionGain = 0x340c,
                .inertiaForce = 0x350f, .inertiaGain = 0x3612, .springForce = 0x3715, .springGain = 0x3818,
                .eOffset = 0x391b, .eGain = 0x3a1e, .eSaturation = 0x3b21, .eCoefficent = 0x3c24,
                .enableDamper = true, .enableInertia = false, .enableFriction = true, .enableSpring = false};
    }
    // Twelve 16-bit fields take offsets 0 to 23, and the four one-byte flags follow at 24 to 27,
    // 28 bytes in all.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 damperForce*/ 0x03, 0x31,
            /*2 damperGain*/ 0x06, 0x32,
            /*4 frictionForce*/ 0x09, 0x33,
            /*6 frictionGain*/ 0x0C, 0x34,
            /*8 inertiaForce*/ 0x0F, 0x35,
            /*10 inertiaGain*/ 0x12, 0x36,
            /*12 springForce*/ 0x15, 0x37,
            /*14 springGain*/ 0x18, 0x38,
            /*16 eOffset*/ 0x1B, 0x39,
            /*18 eGain*/ 0x1E, 0x3A,
            /*20 eSaturation*/ 0x21, 0x3B,
            /*22 eCoefficent*/ 0x24, 0x3C,
            /*24 enableDamper*/ 0x01,
            /*25 enableInertia*/ 0x00,
            /*26 enableFriction*/ 0x01,
            /*27 enableSpring*/ 0x00};
    }
};

template <>
struct Golden<TMotorConfig> {
    // PPR and sampleTime use all four bytes with distinct values, so a byte-order fault shows. Ki
    // is negative, so the sign byte is exercised.
    static TMotorConfig record() {
        return {.pwmMode = 0x3, .pwmFreq = 0x41a0, .absEncoder = true, .zIndex = false, .reverseEncoder = true,
                .PPR = 0x12345678u, .pidMode = 0x1, .ctrlDirection = 0xfe, .Kp = 30.0f, .Ki = -0.25f, .Kd = 1.5f,
                .sampleTime = 0xa1b2c3d4u, .ffbFreq = 0xfa0, .controller = 0x5, .pwmPeriod = 0x270f};
    }
    // PPR starts at offset 6 and the singles at 12, 16 and 20, directly after one-byte fields with
    // no alignment padding. Kp 30.0 is 0x41F00000, and Ki -0.25 is 0xBE800000.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 pwmMode*/ 0x03,
            /*1 pwmFreq*/ 0xA0, 0x41,
            /*3 absEncoder*/ 0x01,
            /*4 zIndex*/ 0x00,
            /*5 reverseEncoder*/ 0x01,
            /*6 PPR*/ 0x78, 0x56, 0x34, 0x12,
            /*10 pidMode*/ 0x01,
            /*11 ctrlDirection*/ 0xFE,
            /*12 Kp*/ 0x00, 0x00, 0xF0, 0x41,
            /*16 Ki*/ 0x00, 0x00, 0x80, 0xBE,
            /*20 Kd*/ 0x00, 0x00, 0xC0, 0x3F,
            /*24 sampleTime*/ 0xD4, 0xC3, 0xB2, 0xA1,
            /*28 ffbFreq*/ 0xA0, 0x0F,
            /*30 controller*/ 0x05,
            /*31 pwmPeriod*/ 0x0F, 0x27};
    }
};

template <>
struct Golden<TJoystickConfig> {
    static TJoystickConfig record() {
        // Limits such as INT32_MIN, INT32_MAX, -1 and 1 sit beside values whose four bytes all
        // differ, so every byte position is tested.
        return {.xAxisMin = -100000, .xAxisMax = 100000, .yAxisMin = -2, .yAxisMax = 2147483647,
                .zAxisMin = -2147483647 - 1, .zAxisMax = 16909060, .rxAxisMin = -16909060, .rxAxisMax = 50000,
                .ryAxisMin = -1, .ryAxisMax = 1, .rzAxisMin = 287454020, .rzAxisMax = -1432778632};
    }
    // -100000 is 0xFFFE7960, stored as 60 79 FE FF. zAxisMin INT32_MIN is 0x80000000, stored as 00
    // 00 00 80. rzAxisMax -1432778632 is 0xAA998878, stored as 78 88 99 AA.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 xAxisMin*/ 0x60, 0x79, 0xFE, 0xFF,
            /*4 xAxisMax*/ 0xA0, 0x86, 0x01, 0x00,
            /*8 yAxisMin*/ 0xFE, 0xFF, 0xFF, 0xFF,
            /*12 yAxisMax*/ 0xFF, 0xFF, 0xFF, 0x7F,
            /*16 zAxisMin*/ 0x00, 0x00, 0x00, 0x80,
            /*20 zAxisMax*/ 0x04, 0x03, 0x02, 0x01,
            /*24 rxAxisMin*/ 0xFC, 0xFC, 0xFD, 0xFE,
            /*28 rxAxisMax*/ 0x50, 0xC3, 0x00, 0x00,
            /*32 ryAxisMin*/ 0xFF, 0xFF, 0xFF, 0xFF,
            /*36 ryAxisMax*/ 0x01, 0x00, 0x00, 0x00,
            /*40 rzAxisMin*/ 0x44, 0x33, 0x22, 0x11,
            /*44 rzAxisMax*/ 0x78, 0x88, 0x99, 0xAA};
    }
};

template <>
struct Golden<TGeneralConfig> {
    static TGeneralConfig record() {
        return {.forceMultiplier = 12.5f, .enableEncoderPosFix = true, .enableDebug = false};
    }
    // 12.5 is the single 0x41480000. The two flags follow at offsets 4 and 5, 6 bytes in all.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 forceMultiplier*/ 0x00, 0x00, 0x48, 0x41,
            /*4 enableEncoderPosFix*/ 0x01,
            /*5 enableDebug*/ 0x00};
    }
};

template <>
struct Golden<TEncoderReport> {
    static TEncoderReport record() {
        return {.CurrentPos = -123456, .MaxPos = 168496141, .Speed = -3.75f, .maxSpeed = 1000.5f,
                .maxAcceleration = 0.125f, .zPositivePos = 4096, .zNegativePos = -4096, .PPR = 2500, .CPR = 10000};
    }
    // CurrentPos -123456 is 0xFFFE1DC0, stored as C0 1D FE FF. MaxPos 168496141 is 0x0A0B0C0D,
    // stored from 0D to 0A. Speed -3.75 is 0xC0700000.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 CurrentPos*/ 0xC0, 0x1D, 0xFE, 0xFF,
            /*4 MaxPos*/ 0x0D, 0x0C, 0x0B, 0x0A,
            /*8 Speed*/ 0x00, 0x00, 0x70, 0xC0,
            /*12 maxSpeed*/ 0x00, 0x20, 0x7A, 0x44,
            /*16 maxAcceleration*/ 0x00, 0x00, 0x00, 0x3E,
            /*20 zPositivePos*/ 0x00, 0x10, 0x00, 0x00,
            /*24 zNegativePos*/ 0x00, 0xF0, 0xFF, 0xFF,
            /*28 PPR*/ 0xC4, 0x09, 0x00, 0x00,
            /*32 CPR*/ 0x10, 0x27, 0x00, 0x00};
    }
};

template <>
struct Golden<TPWMReport> {
    static TPWMReport record() {
        return {.mode = 0x2, .freq = 0x20d0, .period = -1250};
    }
    // period -1250 is 0xFB1E, stored as 1E FB, right after the 16-bit freq at offset 1, 5 bytes in
    // all.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 mode*/ 0x02,
            /*1 freq*/ 0xD0, 0x20,
            /*3 period*/ 0x1E, 0xFB};
    }
};

template <>
struct Golden<TCalculatedData> {
    static TCalculatedData record() {
        return {.totalForce = -1.0f, .stopForce = 2.0f, .totalForceGain = 0.75f, .userForce = -1024.0f};
    }
    // Four singles at offsets 0 to 12. -1024.0 is 0xC4800000, so its last byte is C4.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 totalForce*/ 0x00, 0x00, 0x80, 0xBF,
            /*4 stopForce*/ 0x00, 0x00, 0x00, 0x40,
            /*8 totalForceGain*/ 0x00, 0x00, 0x40, 0x3F,
            /*12 userForce*/ 0x00, 0x00, 0x80, 0xC4};
    }
};

template <>
struct Golden<TBiquadReport> {
    static TBiquadReport record() {
        // unused1 and unused2 hold nonzero values, so their bytes are still written and read in
        // place. Q 0.70703125 is a single held exactly.
        return {.filter = 0x3, .unused1 = 9.5f, .a0 = 0.0625f, .a1 = 0.125f, .a2 = 0.0625f, .b1 = -1.5f, .b2 = 0.625f,
                .Fc = 200.0f, .Q = 0.70703125f, .unused2 = -9.5f, .z1 = 3.25f, .z2 = -4.75f};
    }
    // The one-byte filter comes first, so all eleven singles sit at odd offsets 1 to 41, 45 bytes
    // in all.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 filter*/ 0x03,
            /*1 unused1*/ 0x00, 0x00, 0x18, 0x41,
            /*5 a0*/ 0x00, 0x00, 0x80, 0x3D,
            /*9 a1*/ 0x00, 0x00, 0x00, 0x3E,
            /*13 a2*/ 0x00, 0x00, 0x80, 0x3D,
            /*17 b1*/ 0x00, 0x00, 0xC0, 0xBF,
            /*21 b2*/ 0x00, 0x00, 0x20, 0x3F,
            /*25 Fc*/ 0x00, 0x00, 0x48, 0x43,
            /*29 Q*/ 0x00, 0x00, 0x35, 0x3F,
            /*33 unused2*/ 0x00, 0x00, 0x18, 0xC1,
            /*37 z1*/ 0x00, 0x00, 0x50, 0x40,
            /*41 z2*/ 0x00, 0x00, 0x98, 0xC0};
    }
};

template <>
struct Golden<TFFBReport> {
    static TFFBReport record() {
        return {.constantForce = 1.0f, .rampForce = -2.0f, .springForce = 3.5f, .damperForce = -4.5f,
                .inertiaForce = 5.25f, .frictionForce = -6.25f, .squareForce = 7.125f, .triangleForce = -8.125f,
                .sineForce = 9.0f, .sawUpForce = -10.0f, .sawDownForce = 11.5f, .totalForce = -12.5f};
    }
    // Twelve singles alternate in sign, so each sign byte differs from its neighbour's.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 constantForce*/ 0x00, 0x00, 0x80, 0x3F,
            /*4 rampForce*/ 0x00, 0x00, 0x00, 0xC0,
            /*8 springForce*/ 0x00, 0x00, 0x60, 0x40,
            /*12 damperForce*/ 0x00, 0x00, 0x90, 0xC0,
            /*16 inertiaForce*/ 0x00, 0x00, 0xA8, 0x40,
            /*20 frictionForce*/ 0x00, 0x00, 0xC8, 0xC0,
            /*24 squareForce*/ 0x00, 0x00, 0xE4, 0x40,
            /*28 triangleForce*/ 0x00, 0x00, 0x02, 0xC1,
            /*32 sineForce*/ 0x00, 0x00, 0x10, 0x41,
            /*36 sawUpForce*/ 0x00, 0x00, 0x20, 0xC1,
            /*40 sawDownForce*/ 0x00, 0x00, 0x38, 0x41,
            /*44 totalForce*/ 0x00, 0x00, 0x48, 0xC1};
    }
};

template <>
struct Golden<TFirmwareVersion> {
    static TFirmwareVersion record() {
        return {.b0 = 0x1, .b1 = 0x0, .b2 = 0x3, .b3 = 0xc};
    }
    static std::vector<uint8_t> bytes() {
        return {
            /*0 b0*/ 0x01,
            /*1 b1*/ 0x00,
            /*2 b2*/ 0x03,
            /*3 b3*/ 0x0C};
    }
};

template <>
struct Golden<TShifter> {
    static TShifter record() {
        return {.buttons = 0x8421};
    }
    // buttons 0x8421 is stored low byte first as 21 84.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 buttons*/ 0x21, 0x84};
    }
};

template <>
struct Golden<TShifterConfig> {
    static TShifterConfig record() {
        return {.mode = 0x1, .x1 = 0x123, .x2 = 0x456, .x3 = 0x789, .y1 = 0xabc, .y2 = 0xdef, .enableLED = true,
                .LEDEffects = 0xffc00000u, .analogMode = true, .ASxmin = 0x11, .ASxmax = 0xfee, .ASymin = 0x22,
                .ASymax = 0xfdd, .inversionMode = 0x2, .filterFactor = 0xc8, .fadeColor = 3368601,
                .modeChanged = true};
    }
    // LEDEffects 0xFFC00000 is stored as 00 00 C0 FF. fadeColor 3368601 is 0x00336699, stored as
    // 99 66 33 00. The record is 32 bytes.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 mode*/ 0x01,
            /*1 x1*/ 0x23, 0x01,
            /*3 x2*/ 0x56, 0x04,
            /*5 x3*/ 0x89, 0x07,
            /*7 y1*/ 0xBC, 0x0A,
            /*9 y2*/ 0xEF, 0x0D,
            /*11 enableLED*/ 0x01,
            /*12 LEDEffects*/ 0x00, 0x00, 0xC0, 0xFF,
            /*16 analogMode*/ 0x01,
            /*17 ASxmin*/ 0x11, 0x00,
            /*19 ASxmax*/ 0xEE, 0x0F,
            /*21 ASymin*/ 0x22, 0x00,
            /*23 ASymax*/ 0xDD, 0x0F,
            /*25 inversionMode*/ 0x02,
            /*26 filterFactor*/ 0xC8,
            /*27 fadeColor*/ 0x99, 0x66, 0x33, 0x00,
            /*31 modeChanged*/ 0x01};
    }
};

template <>
struct Golden<TShifterPositionReport> {
    static TShifterPositionReport record() {
        return {.X = 0x800, .Y = 0xfff, .ASXmin = 0x102, .ASXmax = 0xe0d, .ASYmin = 0x304, .ASYmax = 0xc0b};
    }
    // Six 16-bit fields, stored low byte first, 12 bytes in all.
    static std::vector<uint8_t> bytes() {
        return {
            /*0 X*/ 0x00, 0x08,
            /*2 Y*/ 0xFF, 0x0F,
            /*4 ASXmin*/ 0x02, 0x01,
            /*6 ASXmax*/ 0x0D, 0x0E,
            /*8 ASYmin*/ 0x04, 0x03,
            /*10 ASYmax*/ 0x0B, 0x0C};
    }
};

// The fixture is empty. Each typed test runs once for every type in AllRecords and takes that
// type's Golden specialization.
template <class T>
class RecordLayout : public ::testing::Test {};

using AllRecords = ::testing::Types<TWheelBaseConfig, TUserEffectConfig, TMotorConfig, TJoystickConfig,
                                    TGeneralConfig, TEncoderReport, TPWMReport, TCalculatedData, TBiquadReport,
                                    TFFBReport, TFirmwareVersion, TShifter, TShifterConfig, TShifterPositionReport>;
// Registers the typed suite, so each TYPED_TEST runs for all fourteen record types.
TYPED_TEST_SUITE(RecordLayout, AllRecords);

TYPED_TEST(RecordLayout, EncodeGivesTheGoldenBytes) {
    const auto bytes = Golden<TypeParam>::bytes();
    // The table's length must equal kSize before any byte is compared, so a wrong table or a wrong
    // size is reported as such.
    ASSERT_EQ(bytes.size(), TypeParam::kSize);
    // encode's result is copied into a vector so it can be compared with the table.
    const auto encoded = Golden<TypeParam>::record().encode();
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), bytes);
}

// The golden bytes must decode to the golden record, field for field.
TYPED_TEST(RecordLayout, DecodeGivesTheRecordBack) {
    const auto decoded = TypeParam::decode(Golden<TypeParam>::bytes());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Golden<TypeParam>::record());
}

// decode reads its kSize bytes and ignores what follows, here three extra bytes.
TYPED_TEST(RecordLayout, ExtraBytesAreIgnored) {
    auto bytes = Golden<TypeParam>::bytes();
    bytes.insert(bytes.end(), {0xAA, 0x55, 0xFF});
    const auto decoded = TypeParam::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Golden<TypeParam>::record());
}

// Every length short of the record size fails; each input is an exact-size heap copy so that
// a read past its end is caught by the address sanitizer.
TYPED_TEST(RecordLayout, ShortInputGivesNothing) {
    const auto bytes = Golden<TypeParam>::bytes();
    // Tries every length from 0 to kSize - 1, so a decode that checked length only partway would
    // fail at some n.
    for (size_t n = 0; n < TypeParam::kSize; ++n) {
        const std::vector<uint8_t> shortInput(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(TypeParam::decode(shortInput).has_value()) << n << " bytes";
    }
}

// The flag bytes for enableInertia and enableFriction are changed to 0x02 and 0xFF. Both must
// decode as true, so any nonzero byte means true.
TEST(RecordLayout, BooleanByteIsTrueWhenNonZero) {
    auto bytes = Golden<TUserEffectConfig>::bytes();
    bytes[24] = 0x00;  // enableDamper
    bytes[25] = 0x02;  // enableInertia
    bytes[26] = 0xFF;  // enableFriction
    bytes[27] = 0x01;  // enableSpring
    const auto r = TUserEffectConfig::decode(bytes);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->enableDamper);
    EXPECT_TRUE(r->enableInertia);
    EXPECT_TRUE(r->enableFriction);
    EXPECT_TRUE(r->enableSpring);
    // Encoding writes a true flag as 1, so the 0x02 read at offset 25 comes back as 01.
    EXPECT_EQ(r->encode()[25], 1);  // written back as 1
}

TEST(RecordLayout, JoystickReportSkipsTheFirstFourBytes) {
    // The record is 28 bytes: four bytes ahead of the six 32-bit axes.
    const std::vector<uint8_t> data{
        0xDE, 0xAD, 0xBE, 0xEF,  // not an axis
        0x01, 0x00, 0x00, 0x00,  // X
        0xFE, 0xFF, 0xFF, 0xFF,  // Y
        0x78, 0x56, 0x34, 0x12,  // Z
        0x00, 0x00, 0x00, 0x80,  // RX
        0xFF, 0xFF, 0xFF, 0x7F,  // RY
        0xA0, 0x86, 0x01, 0x00,  // RZ
    };
    const auto r = TJoystickReport::decode(data);
    ASSERT_TRUE(r.has_value());
    // X is 1 from 01 00 00 00, and Y is -2 from FE FF FF FF. RX 00 00 00 80 is INT32_MIN, and RZ
    // A0 86 01 00 is 0x000186A0, which is 100000.
    EXPECT_EQ(*r, (TJoystickReport{.X = 1, .Y = -2, .Z = 0x12345678, .RX = INT32_MIN, .RY = INT32_MAX, .RZ = 100000}));

    auto expected = data;
    // Encoding writes zeros over the four skipped bytes, so the expected bytes are the input with
    // its first four bytes zeroed.
    std::fill(expected.begin(), expected.begin() + 4, 0);
    const auto encoded = r->encode();
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), expected);

    // No bytes, only the four skipped bytes, and one byte short of 28 must all fail.
    for (size_t n : {size_t{0}, size_t{4}, size_t{27}}) {
        const std::vector<uint8_t> shortInput(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(TJoystickReport::decode(shortInput).has_value()) << n << " bytes";
    }
}

TEST(RecordLayout, NaNSingleSurvivesTheBytes) {
    std::vector<uint8_t> bytes(TEncoderReport::kSize, 0);
    // Bytes 8 to 11 are Speed's offset. 0x7FC00000 is the usual quiet NaN, and every other byte is
    // zero.
    bytes[8] = 0x00, bytes[9] = 0x00, bytes[10] = 0xC0, bytes[11] = 0x7F;  // Speed: quiet NaN
    const auto r = TEncoderReport::decode(bytes);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(std::isnan(r->Speed));
    const auto encoded = r->encode();
    // The encode must give back the same four bytes, so the NaN's bit pattern is kept and not only
    // its being a NaN.
    EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), bytes);
}

}  // namespace
}  // namespace dravo
