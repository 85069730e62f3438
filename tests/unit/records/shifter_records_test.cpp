/*
 * Tests the shifter record types: how a firmware version prints, which versions
 * ShifterFirmwareCompatible accepts, the fixed data-type codes, and the JSON lines ToJsonLine
 * writes. Each test builds its values inline, and no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "shifter/shifter_records.h"

namespace dravo {
namespace {

TEST(FirmwareVersion, TextInByteOrder) {
    // text joins the four fields with dots in the order given, each printed as a plain decimal
    // from 0 to 255. A default-built version prints all zeros.
    EXPECT_EQ((TFirmwareVersion{1, 0, 3, 12}).text(), "1.0.3.12");
    EXPECT_EQ((TFirmwareVersion{1, 2, 0, 5}).text(), "1.2.0.5");
    EXPECT_EQ((TFirmwareVersion{255, 255, 255, 255}).text(), "255.255.255.255");
    EXPECT_EQ(TFirmwareVersion{}.text(), "0.0.0.0");
}

TEST(FirmwareVersion, ShifterCompatibility) {
    const struct {
        TFirmwareVersion version;
        bool compatible;
    } cases[] = {
        {{1, 1, 255, 255}, false}, {{1, 0, 0, 0}, false}, {{0, 1, 9, 9}, false}, {{0, 0, 0, 0}, false},
        {{1, 2, 0, 0}, true},      {{2, 0, 0, 0}, true},  {{0, 2, 0, 0}, true},  {{2, 2, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShifterFirmwareCompatible(c.version), c.compatible) << c.version.text();
}

TEST(ShifterRecords, DataTypeCodes) {
    EXPECT_EQ(TShifterConfig::kDataType, 0);
    EXPECT_EQ(TShifterConfig::kObject, 6);
    EXPECT_EQ(TShifterConfig::kResponseDataType, 22);
    EXPECT_EQ(TShifterPositionReport::kResponseDataType, 21);
    EXPECT_EQ(kShifterFirmwareDataType, 25);
}

TEST(ShifterRecords, JsonLines) {
    // 0x0405 is 1029, so buttons is written as a plain decimal number, not hex.
    EXPECT_EQ(ToJsonLine(TShifter{.buttons = 0x0405}), R"({"buttons":1029})");

    TShifterConfig config;
    config.mode = 1;
    config.x1 = 4095;
    config.LEDEffects = 0xFFC00000u;
    config.fadeColor = -1;
    config.modeChanged = true;
    // The line is parsed back so keys can be checked in any order. 17 is the number of keys
    // written for a config, whether or not a field was set.
    const auto obj = nlohmann::json::parse(ToJsonLine(config));
    EXPECT_EQ(obj.size(), 17u);
    EXPECT_EQ(obj["x1"], 4095);
    // 0xFFC00000 must come out as the unsigned 4290772992, not as a negative int, while the signed
    // fadeColor keeps -1.
    EXPECT_EQ(obj["LEDEffects"], 4290772992u);
    EXPECT_EQ(obj["fadeColor"], -1);
    EXPECT_EQ(obj["modeChanged"], true);
    EXPECT_EQ(obj["ASymax"], 0);

    // Here the whole string is compared, so the key order and the zero written for the unset Y
    // both matter.
    EXPECT_EQ(ToJsonLine(TShifterPositionReport{.X = 1, .ASYmax = 4095}),
              R"({"X":1,"Y":0,"ASXmin":0,"ASXmax":0,"ASYmin":0,"ASYmax":4095})");
}

}  // namespace
}  // namespace dravo
