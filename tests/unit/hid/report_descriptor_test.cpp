#include "device/hid/report_descriptor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dravo {
namespace {

std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(DRAVO_TEST_DATA) + "/descriptors/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FixtureCase {
    const char* file;
    ReportLengths expected;
};

class DeviceDescriptors : public testing::TestWithParam<FixtureCase> {};

TEST_P(DeviceDescriptors, GiveTheLengthsOfTheLargestReportsIdByteIncluded) {
    const auto bytes = ReadFixture(GetParam().file);
    ASSERT_FALSE(bytes.empty()) << GetParam().file;
    const auto lengths = ParseReportDescriptor(bytes);
    ASSERT_TRUE(lengths.has_value());
    EXPECT_EQ(*lengths, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DeviceDescriptors,
    testing::Values(
        // Joystick report 1 (32 buttons, six 32-bit axes: 29), feature 2 (8 bytes), response 65
        // and command 20 of 63 bytes each: the command interface's 64-byte output report.
        FixtureCase{"wheelbase_command.bin", {64, 64, 9, true}},
        // The second interface only reports: no output report, so it never counts as the command one.
        FixtureCase{"wheelbase_data.bin", {65, 0, 0, true}},
        // Buttons report 1 (16 buttons: 3 bytes), response 65 and command 20 of 63 bytes.
        FixtureCase{"shifter.bin", {64, 64, 0, true}},
        // Without report ids: 8-byte input, 1-byte LED output; the id byte still counts.
        FixtureCase{"boot_keyboard.bin", {9, 2, 0, false}}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

struct BytesCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<ReportLengths> expected;
};

class EdgeDescriptors : public testing::TestWithParam<BytesCase> {};

TEST_P(EdgeDescriptors, ParseOrAreRefused) {
    const auto& c = GetParam();
    EXPECT_EQ(ParseReportDescriptor(c.bytes), c.expected);
}

const ReportLengths kOneByteInput{2, 0, 0, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeDescriptors,
    testing::Values(
        BytesCase{"Empty", {}, std::nullopt},
        BytesCase{"NoReports", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0}, ReportLengths{0, 0, 0, false}},
        // Bits of successive fields add up and round up to whole bytes: 3 + 6 bits = 2 bytes.
        BytesCase{"BitsRoundUp", {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x06, 0x81, 0x02}, ReportLengths{3, 0, 0, false}},
        // A long item is skipped whole, its data included.
        BytesCase{"LongItemSkipped", {0xFE, 0x02, 0x10, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, kOneByteInput},
        // Pop restores report id and count: the last input adds 8 bytes to report 1, not to report 2.
        BytesCase{"PopRestoresReportId",
                  {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0xA4, 0x85, 0x02, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x81, 0x02},
                  ReportLengths{9, 0, 0, true}},
        // 12288 + 4096 data bytes is the largest report accepted.
        BytesCase{"LargestReport", {0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x02, 0x96, 0x00, 0x10, 0x81, 0x02},
                  ReportLengths{16385, 0, 0, false}},
        BytesCase{"TruncatedItemData", {0x75}, std::nullopt},
        BytesCase{"TruncatedFourByteItem", {0x75, 0x08, 0x27, 0xFF, 0xFF}, std::nullopt},
        BytesCase{"TruncatedLongItemHeader", {0xFE, 0x01}, std::nullopt},
        BytesCase{"TruncatedLongItemData", {0xFE, 0x05, 0x10, 0xAA}, std::nullopt},
        BytesCase{"PopWithoutPush", {0xB4}, std::nullopt},
        BytesCase{"PushTooDeep", {0xA4, 0xA4, 0xA4, 0xA4, 0xA4}, std::nullopt},
        BytesCase{"EndWithoutCollection", {0xC0}, std::nullopt},
        BytesCase{"CollectionLeftOpen", {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, std::nullopt},
        BytesCase{"ReportIdZero", {0x85, 0x00}, std::nullopt},
        BytesCase{"ReportIdAbove255", {0x86, 0x00, 0x01}, std::nullopt},
        BytesCase{"HugeReportCount", {0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}, std::nullopt},
        BytesCase{"HugeReportSize", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x95, 0x01, 0x81, 0x02}, std::nullopt},
        // Each field within limits, together longer than any report the system accepts.
        BytesCase{"ReportTooLong", {0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x02, 0x81, 0x02}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravo
