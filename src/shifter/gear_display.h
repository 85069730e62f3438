#pragma once
// Which gear indicators a button word lights. The shifter decides the gear; the page only shows
// the bits it reports: gears 3..8 are bits 2..7, the three ring indicators bits 8..10, and the
// first two indicators depend on the shifter type and generation (a current-generation
// sequential shifter reports its two positions as bits 8 and 9 and numbers them 9 and 10).
#include <QString>
#include <cstdint>
#include <vector>

namespace dravo {

struct GearPaint {
    int label = 0;  // 1..11
    bool lit = false;
};

struct GearFrame {
    std::vector<GearPaint> paints;  // in painting order: 3..8, 9, 10, 11, then 1 and 2
    QString caption1;               // captions of indicators 1 and 2
    QString caption2;
    bool reload = false;            // a first-generation shifter switched modes: read it again
};

class GearDisplay {
public:
    // generation 1 is the first shifter generation; any other value the current one.
    GearFrame Show(uint16_t buttons, bool sequential, int generation);

private:
    bool bit10_ = false;  // last state of the mode bit of first-generation shifters
};

}  // namespace dravo
