/*
 * Checks the maps between list indices and device values (PWM frequency, FFB frequency, PWM
 * period, PWM mode), the display texts behind those lists, and the 32-bit bit helpers. A
 * parameterised table runs each map on chosen inputs, including out-of-range indices and unknown
 * values. A second test checks that each listed entry maps back to its own index. The bit tests
 * fix how bit numbers outside 0..31 wrap and how IsBitSetFromTop counts from the top.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "wheelbase/value_maps.h"

namespace dravo {
namespace {

// One table row. The map name is used only in the failure message, and fn must be a plain,
// non-overloaded int(int) function so it fits the pointer.
struct MapCase {
    const char* map;
    int (*fn)(int);
    int in;
    int out;
};

class ValueMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(ValueMaps, MapsTheValue) {
    const MapCase& c = GetParam();
    EXPECT_EQ(c.fn(c.in), c.out) << c.map << "(" << c.in << ")";
}

// The rows fix the fallbacks. An out-of-range index gives 16800 for PWM frequency, 2500 for FFB
// frequency, and 0 for PWM period and mode. An unknown value gives -1 from the FFB and period
// maps, but index 0 from PWM frequency (1234 -> 0).
INSTANTIATE_TEST_SUITE_P(
    Table, ValueMaps,
    ::testing::Values(
        MapCase{"IndexToPwmFreq", IndexToPwmFreq, 0, 16800}, MapCase{"IndexToPwmFreq", IndexToPwmFreq, 4, 3360},
        MapCase{"IndexToPwmFreq", IndexToPwmFreq, 5, 2800}, MapCase{"IndexToPwmFreq", IndexToPwmFreq, 6, 16800},
        MapCase{"IndexToPwmFreq", IndexToPwmFreq, -1, 16800},
        MapCase{"PwmFreqToIndex", PwmFreqToIndex, 8400, 1}, MapCase{"PwmFreqToIndex", PwmFreqToIndex, 2800, 5},
        MapCase{"PwmFreqToIndex", PwmFreqToIndex, 16800, 0}, MapCase{"PwmFreqToIndex", PwmFreqToIndex, 1234, 0},
        MapCase{"IndexToFfbFreq", IndexToFfbFreq, 0, 1000}, MapCase{"IndexToFfbFreq", IndexToFfbFreq, 6, 4000},
        MapCase{"IndexToFfbFreq", IndexToFfbFreq, 7, 2500}, MapCase{"IndexToFfbFreq", IndexToFfbFreq, -1, 2500},
        MapCase{"FfbFreqToIndex", FfbFreqToIndex, 1000, 0}, MapCase{"FfbFreqToIndex", FfbFreqToIndex, 3500, 5},
        MapCase{"FfbFreqToIndex", FfbFreqToIndex, 2200, -1}, MapCase{"FfbFreqToIndex", FfbFreqToIndex, 0, -1},
        MapCase{"IndexToPwmPeriod", IndexToPwmPeriod, 0, 9999}, MapCase{"IndexToPwmPeriod", IndexToPwmPeriod, 6, 624},
        MapCase{"IndexToPwmPeriod", IndexToPwmPeriod, 10, 199}, MapCase{"IndexToPwmPeriod", IndexToPwmPeriod, 11, 0},
        MapCase{"IndexToPwmPeriod", IndexToPwmPeriod, -1, 0},
        MapCase{"PwmPeriodToIndex", PwmPeriodToIndex, 9999, 0}, MapCase{"PwmPeriodToIndex", PwmPeriodToIndex, 199, 10},
        MapCase{"PwmPeriodToIndex", PwmPeriodToIndex, 500, -1},
        MapCase{"IndexToPwmMode", IndexToPwmMode, 0, 0}, MapCase{"IndexToPwmMode", IndexToPwmMode, 3, 3},
        MapCase{"IndexToPwmMode", IndexToPwmMode, 4, 0}, MapCase{"IndexToPwmMode", IndexToPwmMode, -1, 0}));

TEST(ValueMaps, EveryListEntryMapsBackToItsIndex) {
    // Going from index to value and back must return the same index. If two entries shared a
    // value, one of them would map back to the other's index. The PWM frequency list is checked
    // from index 1.
    for (int i = 1; i < static_cast<int>(kPwmFreqTexts.size()); ++i) EXPECT_EQ(PwmFreqToIndex(IndexToPwmFreq(i)), i);
    for (int i = 0; i < static_cast<int>(kFfbFreqTexts.size()); ++i) EXPECT_EQ(FfbFreqToIndex(IndexToFfbFreq(i)), i);
    for (int i = 0; i < static_cast<int>(kPwmPeriodValues.size()); ++i)
        EXPECT_EQ(PwmPeriodToIndex(IndexToPwmPeriod(i)), i);
}

TEST(ValueMaps, ListTexts) {
    EXPECT_EQ(kPwmFreqTexts[4], "3.36 kHz");
    EXPECT_EQ(kFfbFreqTexts[1], "1.5 kHz");
    EXPECT_EQ(kPwmModeTexts[3], "Signal 0..50..100");
    // The motor controller texts are read at value minus one, so controller 3 shows entry 2.
    EXPECT_EQ(kMotorControllerTexts[3 - 1], "External DAC");
    EXPECT_EQ(kPidModeTexts[1], "Manual");
    EXPECT_EQ(kControllerDirectionTexts[1], "Reverse");
}

// The bit number wraps modulo 32: 32 means bit 0, 34 means bit 2 and -1 means bit 31. SetBit and
// ClearBit return the new value.
TEST(BitHelpers, SetClearAndTest) {
    struct Case {
        uint32_t value;
        int n;
        bool isSet;
        uint32_t set;
        uint32_t cleared;
    };
    const std::vector<Case> cases{
        {0x00000000u, 0, false, 0x00000001u, 0x00000000u},
        {0x00000001u, 0, true, 0x00000001u, 0x00000000u},
        {0x80000000u, 31, true, 0x80000000u, 0x00000000u},
        {0x7FFFFFFFu, 31, false, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {0x00000000u, 32, false, 0x00000001u, 0x00000000u},  // modulo 32: bit 0
        {0x00000004u, 34, true, 0x00000004u, 0x00000000u},   // bit 2
        {0x00000000u, -1, false, 0x80000000u, 0x00000000u},  // bit 31
        {0xFFFFFFFFu, 22, true, 0xFFFFFFFFu, 0xFFBFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.value << " bit " << std::dec << c.n);
        EXPECT_EQ(IsBitSet(c.value, c.n), c.isSet);
        EXPECT_EQ(SetBit(c.value, c.n), c.set);
        EXPECT_EQ(ClearBit(c.value, c.n), c.cleared);
    }
}

// IsBitSetFromTop(v, i) tests bit 31 - i with the same wrap, so i = 9 reads bit 22.
TEST(BitHelpers, FromTopCountsFromTheMostSignificantBit) {
    EXPECT_TRUE(IsBitSetFromTop(0x80000000u, 0));
    EXPECT_FALSE(IsBitSetFromTop(0x80000000u, 31));
    EXPECT_TRUE(IsBitSetFromTop(0x00400000u, 9));  // the tenth LED effect, bit 22
    EXPECT_TRUE(IsBitSetFromTop(0x00000001u, 31));
    EXPECT_TRUE(IsBitSetFromTop(0x00000001u, -1));  // 31 - (-1) = 32 -> bit 0
    EXPECT_TRUE(IsBitSetFromTop(0x80000000u, 32));  // 31 - 32 = -1 -> bit 31

    // Ten effect boxes read from 0xFFFFFFFF and written back set bits 22..31 only.
    uint32_t written = 0;
    // Boxes read top-down by index i are written back with SetBit(31 - i). Ten boxes therefore
    // fill bits 31 down to 22, which gives 0xFFC00000.
    for (int i = 0; i < 10; ++i)
        if (IsBitSetFromTop(0xFFFFFFFFu, i)) written = SetBit(written, 31 - i);
    EXPECT_EQ(written, 0xFFC00000u);
}

}  // namespace
}  // namespace dravo
