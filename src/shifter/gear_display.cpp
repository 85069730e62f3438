/*
 * Turns a button word into a frame of gear indicators. Labels 3..11 read bits 2..10, then labels 1
 * and 2 read bits 8 and 9 or bits 0 and 1, and a change of the remembered mode bit asks for a
 * reload.
 */
#include "shifter/gear_display.h"

namespace dravo {

GearFrame GearDisplay::Show(uint16_t buttons, bool sequential, int generation) {
    const auto bit = [buttons](int n) { return ((buttons >> n) & 1u) != 0; };
    GearFrame f;
    f.paints.reserve(11);
    for (int label = 3; label <= 11; ++label) f.paints.push_back({label, bit(label - 1)});
    // bit10_ starts false, so on the first call a first-generation word with bit 10 already set
    // also asks for a reload.
    if (generation == 1 && bit(10) != bit10_) {
        bit10_ = bit(10);
        f.reload = true;
    }
    if (sequential && generation != 1) {
        f.caption1 = QStringLiteral("9");
        f.caption2 = QStringLiteral("10");
        f.paints.push_back({1, bit(8)});
        f.paints.push_back({2, bit(9)});
    } else {
        f.caption1 = QStringLiteral("1");
        f.caption2 = QStringLiteral("2");
        f.paints.push_back({1, bit(0)});
        f.paints.push_back({2, bit(1)});
    }
    return f;
}

}  // namespace dravo
