/*
 * Tests the JSON form of the device records. ToJsonLine writes one compact object with one member
 * per field, named as the field. WheelBaseConfigFromJson and UserEffectConfigFromJson read such a
 * line back into an optional record. Singles are written with up to fifteen significant digits,
 * with NaN and the infinities as strings. The readers need every member, skip unknown ones and
 * take numbers, Booleans or numeric strings that fit the field. Anything but one record object
 * gives nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wheelbase/record_json.h"

namespace dravo {
namespace {

using nlohmann::json;

// sawtoothDownGain is 65535, the top of a 16-bit field. peakGain has eight significant digits, so
// a writer or reader that lost precision would fail the equality checks.
TWheelBaseConfig SampleWheelBase() {
    TWheelBaseConfig r;  // qFactor keeps its 0.7071 default
    r.peakGain = 1.2345678f;
    r.steeringAngle = 1080;
    r.totalForceGain = 3050;
    r.sawtoothDownGain = 65535;
    r.enableTelemetryFfb = true;
    r.maxForce = 7777;
    r.reverseForce = true;
    return r;
}

// The sample wheel base line with one member replaced by raw JSON text (or removed when empty).
std::string WheelBaseLineWith(const std::string& member, const std::string& valueText) {
    // The line is parsed, one member is changed as JSON and the result is dumped again, so the
    // rest stays a valid record. valueText is itself parsed as JSON, so a string value must carry
    // its own quotes.
    json obj = json::parse(ToJsonLine(SampleWheelBase()));
    if (valueText.empty()) obj.erase(member);
    else obj[member] = json::parse(valueText);
    return obj.dump();
}

// 0.7071f cannot be held exactly and prints as the nearest single, 0.707099974155426. Whole values
// print without a point, but negative zero keeps its sign as -0.0. 123456.789f prints as
// 123456.7890625, the single's exact value in thirteen digits. NaN and the infinities, which JSON
// numbers cannot express, become strings.
TEST(RecordJson, SinglesUpToFifteenSignificantDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.7071f, "0.707099974155426"},
        {0.0f, "0"},
        {-0.0f, "-0.0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {0.1f, "0.100000001490116"},
        {123456.789f, "123456.7890625"},
        {1e20f, "1.00000002004088e+20"},
        {1e-7f, "1.0000000116861e-07"},
        {std::numeric_limits<float>::quiet_NaN(), "\"NaN\""},
        {std::numeric_limits<float>::infinity(), "\"Infinity\""},
        {-std::numeric_limits<float>::infinity(), "\"-Infinity\""},
    };
    for (const auto& c : cases) {
        // TGeneralConfig is small enough to compare whole. Its members come out in field order,
        // and the unset enableDebug is written as false.
        EXPECT_EQ(ToJsonLine(TGeneralConfig{.forceMultiplier = c.value, .enableEncoderPosFix = true}),
                  std::string("{\"forceMultiplier\":") + c.text + ",\"enableEncoderPosFix\":true,\"enableDebug\":false}");
    }
}

TEST(RecordJson, OneMemberPerFieldNamedAsTheField) {
    // The order of members follows the fields. Unset joystick axes are written as 0, and the
    // TJoystickConfig and TMotorConfig defaults are checked through one member each.
    EXPECT_EQ(ToJsonLine(TPWMReport{.mode = 2, .freq = 8400, .period = -1250}), R"({"mode":2,"freq":8400,"period":-1250})");
    EXPECT_EQ(ToJsonLine(TFirmwareVersion{1, 0, 3, 12}), R"({"b0":1,"b1":0,"b2":3,"b3":12})");
    EXPECT_EQ(ToJsonLine(TJoystickReport{.X = -1, .RZ = 5}), R"({"X":-1,"Y":0,"Z":0,"RX":0,"RY":0,"RZ":5})");
    EXPECT_EQ(ToJsonLine(TJoystickConfig{}).find(R"("xAxisMin":-100000)") != std::string::npos, true);
    EXPECT_EQ(ToJsonLine(TMotorConfig{}).find(R"("PPR":1000)") != std::string::npos, true);

    const std::string line = ToJsonLine(SampleWheelBase());
    // No space, tab or line break anywhere, so each record fits on one line.
    EXPECT_EQ(line.find_first_of("\r\n \t"), std::string::npos);
    const json obj = json::parse(line);
    std::vector<std::string> names;
    for (const auto& item : obj.items()) names.push_back(item.key());
    // Names are sorted before the comparison, so this checks the set of 24 members, not their
    // order.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected{
        "constantGain", "damperFilter",  "damperGain",    "enableTelemetryFfb", "frictionFilter",   "frictionGain",
        "inertiaFilter", "inertiaGain",  "maxForce",      "minForce",           "overAllFilter",    "peakGain",
        "qFactor",      "rampGain",      "reverseForce",  "sawtoothDownGain",   "sawtoothUpGain",   "sineGain",
        "springGain",   "squareGain",    "steeringAngle", "stopForce",          "totalForceGain",   "triangleGain"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(obj["maxForce"], 7777);
    EXPECT_EQ(obj["reverseForce"], true);
    EXPECT_EQ(obj["enableTelemetryFfb"], true);
}

// The default 0.7071 and peakGain's 1.2345678 must return as the very same singles, which fifteen
// digits allow.
TEST(RecordJson, WrittenWheelBaseReadsBackEqual) {
    const TWheelBaseConfig r = SampleWheelBase();
    const auto back = WheelBaseConfigFromJson(ToJsonLine(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->qFactor, 0.7071f);
    EXPECT_EQ(back->peakGain, 1.2345678f);
}

// The largest and smallest finite singles, the smallest denormal and both infinities must read
// back equal.
TEST(RecordJson, ExtremeSinglesReadBackExactly) {
    const float values[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float v : values) {
        TWheelBaseConfig r;
        r.qFactor = v;
        const auto back = WheelBaseConfigFromJson(ToJsonLine(r));
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_EQ(back->qFactor, v);
    }
    // -0.0f compares equal to 0.0f, so its sign is checked with signbit.
    TWheelBaseConfig negativeZero;
    negativeZero.qFactor = -0.0f;
    const auto zero = WheelBaseConfigFromJson(ToJsonLine(negativeZero));
    ASSERT_TRUE(zero.has_value());
    EXPECT_TRUE(std::signbit(zero->qFactor));
    TWheelBaseConfig r;
    // NaN never equals itself, so a NaN read back is checked with isnan.
    r.peakGain = std::numeric_limits<float>::quiet_NaN();
    const auto back = WheelBaseConfigFromJson(ToJsonLine(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::isnan(back->peakGain));
}

// eOffset 65535 tests the top of the range. The member name keeps the field's spelling,
// eCoefficent.
TEST(RecordJson, WrittenUserEffectReadsBackEqual) {
    TUserEffectConfig r;
    r.eCoefficent = 1234;
    r.eOffset = 65535;
    r.enableInertia = false;
    r.enableSpring = false;
    const std::string line = ToJsonLine(r);
    EXPECT_NE(line.find(R"("eCoefficent":1234)"), std::string::npos);
    const auto back = UserEffectConfigFromJson(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
}

// Each wheel base member is removed in turn, and every removal must make the reader fail. For user
// effects only enableSpring is tried.
TEST(RecordJson, EveryMemberIsRequired) {
    const json full = json::parse(ToJsonLine(SampleWheelBase()));
    for (const auto& item : full.items()) {
        json obj = full;
        obj.erase(item.key());
        EXPECT_FALSE(WheelBaseConfigFromJson(obj.dump()).has_value()) << "without " << item.key();
    }
    json effects = json::parse(ToJsonLine(TUserEffectConfig{}));
    effects.erase("enableSpring");
    EXPECT_FALSE(UserEffectConfigFromJson(effects.dump()).has_value());
}

// Unknown members are skipped, including a nested value holding null and "QFACTOR". That name
// differs from a real member only in case, so member names are matched with case.
TEST(RecordJson, UnknownMembersAreIgnored) {
    json obj = json::parse(ToJsonLine(SampleWheelBase()));
    obj["comment"] = "made by hand";
    obj["QFACTOR"] = 5;
    obj["nested"] = json::parse(R"({"a":[1,2,{"b":null}]})");
    const auto back = WheelBaseConfigFromJson(obj.dump());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, SampleWheelBase());
}

// Member values of every kind, with the lenient forms the reader accepts and the ones it refuses.
TEST(RecordJson, MemberKinds) {
    // Integer fields take 0 to 65535, true and false as 1 and 0, and decimal strings with no
    // spaces. They refuse fractions, 65536, -1, null, arrays and objects. Boolean fields take true
    // and false, any integer (nonzero such as -7 is true) and the strings "true", "False" and "0",
    // but refuse "yes", 0.5 and null. Float fields take numbers and numeric strings but not true.
    // 1e39 is refused, being beyond the largest single.
    const struct {
        const char* member;
        const char* value;  // JSON text
        bool ok;
        // A double can hold both the 16-bit values and the single results read back. Booleans are
        // compared as 1 or 0.
        double expected;  // the field's value when ok (Booleans as 0/1)
    } cases[] = {
        {"steeringAngle", "65535", true, 65535},
        {"steeringAngle", "0", true, 0},
        {"steeringAngle", "65536", false, 0},
        {"steeringAngle", "-1", false, 0},
        {"steeringAngle", "true", true, 1},
        {"steeringAngle", "false", true, 0},
        {"steeringAngle", R"("900")", true, 900},
        {"steeringAngle", R"("70000")", false, 0},
        {"steeringAngle", R"("9x")", false, 0},
        {"steeringAngle", R"(" 900")", false, 0},
        {"steeringAngle", "900.5", false, 0},
        {"steeringAngle", "18446744073709551615", false, 0},
        {"steeringAngle", "null", false, 0},
        {"steeringAngle", "[900]", false, 0},
        {"maxForce", R"({"v":1})", false, 0},
        {"enableTelemetryFfb", "false", true, 0},
        {"enableTelemetryFfb", "1", true, 1},
        {"enableTelemetryFfb", "0", true, 0},
        {"enableTelemetryFfb", "-7", true, 1},
        {"enableTelemetryFfb", R"("true")", true, 1},
        {"enableTelemetryFfb", R"("False")", true, 0},
        {"enableTelemetryFfb", R"("0")", true, 0},
        {"enableTelemetryFfb", R"("yes")", false, 0},
        {"enableTelemetryFfb", "0.5", false, 0},
        {"enableTelemetryFfb", "null", false, 0},
        {"qFactor", "2", true, 2},
        {"qFactor", "-0.25", true, -0.25},
        {"qFactor", "1e3", true, 1000},
        {"qFactor", R"("0.5")", true, 0.5},
        {"qFactor", R"("half")", false, 0},
        {"qFactor", "true", false, 0},
        {"qFactor", "1e39", false, 0},
        {"qFactor", "null", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        // A case expected to fail must give nothing, and ASSERT stops that case before the
        // dereference below.
        const auto r = WheelBaseConfigFromJson(WheelBaseLineWith(c.member, c.value));
        ASSERT_EQ(r.has_value(), c.ok);
        if (!r) continue;
        // The accepted record is written again, so the check sees the value stored in the field
        // and not the text read.
        const json back = json::parse(ToJsonLine(*r));
        // A Boolean field is written back as JSON true or false, so it is turned into 1 or 0
        // before comparing.
        if (back[c.member].is_boolean()) EXPECT_EQ(back[c.member].get<bool>() ? 1.0 : 0.0, c.expected);
        else EXPECT_EQ(back[c.member].get<double>(), c.expected);
    }
}

// Refused: empty and blank text, an unclosed brace, JSON that is not an object, a valid line
// missing its closing brace, a valid line followed by text or by a second line, the object inside
// an array, bytes FF FE, which are not UTF-8, and a NUL before {}. The length 3 keeps the NUL in
// the string.
TEST(RecordJson, TextThatIsNotARecordObject) {
    const std::string valid = ToJsonLine(SampleWheelBase());
    const std::string cases[] = {
        "",
        "   ",
        "{",
        "[]",
        "null",
        "42",
        R"("wheelbase")",
        valid.substr(0, valid.size() - 1),
        valid + " trailing",
        valid + valid,
        "[" + valid + "]",
        std::string("{\"qFactor\":\xff\xfe}"),
        std::string("\0{}", 3),
    };
    for (const auto& text : cases) {
        EXPECT_FALSE(WheelBaseConfigFromJson(text).has_value()) << text;
        EXPECT_FALSE(UserEffectConfigFromJson(text).has_value()) << text;
    }
    // A trailing carriage return and newline are allowed after the object.
    EXPECT_TRUE(WheelBaseConfigFromJson(valid + "\r\n").has_value());
    EXPECT_TRUE(WheelBaseConfigFromJson("\xEF\xBB\xBF" + valid).has_value());  // UTF-8 byte-order mark
}

}  // namespace
}  // namespace dravo
