#include "common/functions.h"

#include <QTemporaryDir>
#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>

namespace dravo {
namespace {

TEST(InArray, MatchesAnyEntryAndNothingInAnEmptyTable) {
    EXPECT_TRUE(InArray(0x7001, {0x7000, 0x7001, 0x7002}));
    EXPECT_FALSE(InArray(0x7003, {0x7000, 0x7001, 0x7002}));
    EXPECT_FALSE(InArray(0, std::span<const int>()));
}

struct MapCase {
    int value, inMin, inMax, outMin, outMax, expected;
};

TEST(MapRange, ScalesWithA32BitProductAndTruncatesTowardZero) {
    const MapCase cases[] = {
        {4095, 0, 4095, 0, 255, 255},   // raw end of the sensor is the last pixel
        {52, 0, 255, 0, 4095, 835},     // 52 * 4095 / 255 = 835.06
        {255, 0, 255, 0, 4095, 4095},
        {1, 0, 255, 0, 4095, 16},       // 16.06
        {16, 0, 4095, 0, 255, 0},       // 0.996 truncates to 0
        {-1, 0, 255, 0, 4095, -16},     // toward zero, not down
        {5, 10, 0, 0, 100, 50},         // a falling input range
        {100, 0, 100, 100, 0, 0},       // a falling output range
        // The product wraps as a signed 32-bit multiplication: 65536 * 65536 is 0.
        {65536, 0, 1, 0, 65536, 0},
        // 50000 * 50000 = 2.5e9 wraps to -1794967296.
        {50000, 0, 1, 0, 50000, -1794967296},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapRange(c.value, c.inMin, c.inMax, c.outMin, c.outMax), c.expected)
            << c.value << " in " << c.inMin << ".." << c.inMax << " to " << c.outMin << ".." << c.outMax;
}

TEST(Clamp, TheLowerBoundWinsWhenBothHold) {
    const int cases[][4] = {
        {5, 0, 10, 5}, {0, 0, 10, 0}, {-3, 0, 10, 0}, {10, 0, 10, 10}, {11, 0, 10, 10},
        {5, 10, 0, 10},  // min above max: value <= min holds first
        {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(Clamp(c[0], c[1], c[2]), c[3]) << c[0] << " in " << c[1] << ".." << c[2];
}

TEST(WriteTextFile, WritesTheTextUnchangedAndReplacesTheFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("out.txt")).toStdString();
    WriteTextFile(path, "first version, longer");
    WriteTextFile(path, "ab\r\nc");
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "ab\r\nc");  // no mark, no line break added, nothing of the old file left
}

TEST(WriteTextFile, AFailureRaisesAnError) {
    QTemporaryDir dir;
    EXPECT_THROW(WriteTextFile(dir.filePath(QStringLiteral("missing/out.txt")).toStdString(), "x"), std::runtime_error);
}

TEST(TickCount, IsFoundAndNeverRunsBackwards) {
    EXPECT_TRUE(LoadTickCount64());
    const uint64_t a = TickCount64();
    const uint64_t b = TickCount64();
    EXPECT_LE(a, b);
}

}  // namespace
}  // namespace dravo
