// The gear indicators a button word lights, by shifter type and generation.
#include <gtest/gtest.h>

#include <map>

#include "shifter/gear_display.h"

namespace dravo {
namespace {

// The paints are collapsed into a map from label to lit state. std::map orders labels ascending,
// so a lit list built from it is sorted whatever the paint order, and a label painted twice keeps
// its last state.
std::map<int, bool> Lit(const GearFrame& f) {
    std::map<int, bool> m;
    for (const GearPaint& p : f.paints) m[p.label] = p.lit;
    return m;
}

// With word 0 on an H-pattern, generation 2 shifter, labels 3 to 11 are painted first, then 1 and
// 2.
TEST(GearDisplay, EveryIndicatorIsPaintedOnceInOrder) {
    GearDisplay d;
    const GearFrame f = d.Show(0, false, 2);
    std::vector<int> order;
    for (const GearPaint& p : f.paints) order.push_back(p.label);
    EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
}

struct GearCase {
    const char* name;
    uint16_t buttons;
    bool sequential;
    int generation;
    QString caption1;
    std::vector<int> lit;
};

// Each case gives a button word, the shifter type and generation, then the expected first caption
// and the ascending labels that should be lit. For example, 0x0082 sets bits 1 and 7, which light
// labels 2 and 8.
TEST(GearDisplay, BitsLightTheirIndicators) {
    const GearCase cases[] = {
        {"h-pattern first gear", 0x0001, false, 2, "1", {1}},
        {"h-pattern second and eighth", 0x0082, false, 2, "1", {2, 8}},
        {"h-pattern ring bits", 0x0700, false, 2, "1", {9, 10, 11}},
        {"sequential current generation uses bits 8 and 9", 0x0100, true, 2, "9", {1, 9}},
        {"sequential current generation ignores bit 0 for gear 1", 0x0001, true, 2, "9", {}},
        {"sequential first generation uses bits 0 and 1", 0x0002, true, 1, "1", {2}},
        {"bits 11..15 are not shown", 0xF800, false, 2, "1", {}},
    };
    for (const GearCase& c : cases) {
        SCOPED_TRACE(c.name);
        GearDisplay d;
        const GearFrame f = d.Show(c.buttons, c.sequential, c.generation);
        EXPECT_EQ(f.caption1, c.caption1);
        std::vector<int> lit;
        for (const auto& [label, on] : Lit(f))
            if (on) lit.push_back(label);
        EXPECT_EQ(lit, c.lit);
    }
}

// Word 0x0400 sets bit 10. For generation 1, reload is true on each frame where that bit differs
// from the previous word, in either direction, and false on the first frame and when the bit
// repeats. Generation 2 never reloads.
TEST(GearDisplay, AFirstGenerationShifterIsReloadedWhenItsModeBitChanges) {
    for (int generation : {1, 2}) {
        GearDisplay d;
        std::vector<bool> reloads;
        for (uint16_t word : {0x0000, 0x0400, 0x0400, 0x0000}) reloads.push_back(d.Show(word, false, generation).reload);
        if (generation == 1) EXPECT_EQ(reloads, (std::vector<bool>{false, true, false, true}));
        else EXPECT_EQ(reloads, (std::vector<bool>{false, false, false, false}));
    }
}

}  // namespace
}  // namespace dravo
