// The hidden shifter test's count of gear 1 and 2 engagements.
#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

#include "shifter/shifter_test_counter.h"

namespace dravo {
namespace {

constexpr int kReset = -1;

// The page paints its gear labels from each button word: bit 0 is "1", bit 1 "2" and so on,
// the reverse gear last.
const QStringList kLabels{"1", "2", "3", "4", "5", "6", "7", "R"};

void PaintWord(ShifterTestCounter& counter, int word) {
    for (int bit = 0; bit < kLabels.size(); ++bit) counter.Paint(kLabels[bit], (word >> bit) & 1);
}

struct CounterCase {
    std::string name;
    std::vector<int> words;  // button words; kReset resets the counter
    QString text;
};

class ShifterTestCounterCases : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ShifterTestCounterCases, CountsEngagements) {
    ShifterTestCounter counter;
    for (int word : GetParam().words) {
        if (word == kReset) counter.Reset();
        else PaintWord(counter, word);
    }
    EXPECT_EQ(counter.Text(), GetParam().text);
}

// Gears 1 and 2 engaged in turn: `pairs` times each, then gear 1 once more.
std::vector<int> Alternating(int pairs) {
    std::vector<int> words;
    for (int i = 0; i < pairs; ++i) words.insert(words.end(), {0x0001, 0x0002});
    words.push_back(0x0001);
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShifterTestCounterCases,
    ::testing::Values(
        CounterCase{"nothing_painted", {}, "0/0"},
        CounterCase{"gear_released_counts_nothing", {0x0000, 0x0000}, "0/0"},
        CounterCase{"held_gear_counts_once", {0x0001, 0x0001, 0x0001}, "1/0"},
        CounterCase{"engage_release_engage", {0x0001, 0x0000, 0x0001, 0x0002}, "2/1"},
        CounterCase{"both_at_once", {0x0003, 0x0000, 0x0003}, "2/2"},
        CounterCase{"other_gears_ignored", {0x00FC, 0x0000, 0x00FC, 0x0004}, "0/0"},
        CounterCase{"reset_keeps_the_held_gear", {0x0001, 0x0000, 0x0001, 0x0002, kReset, 0x0002}, "0/0"},
        CounterCase{"engagement_after_reset", {0x0002, kReset, 0x0000, 0x0002, 0x0001}, "1/1"},
        CounterCase{"release_during_reset", {0x0001, kReset, 0x0000, 0x0001}, "1/0"},
        CounterCase{"two_digit_counts", Alternating(11), "12/11"}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dravo
