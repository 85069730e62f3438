#pragma once
// The hidden shifter test of the Shifter page: counts how often gears 1 and 2 were engaged, for
// endurance runs. The page paints each gear label from the shifter's button word and passes
// every label with its bit here; only the labels "1" and "2" are counted, each time its bit
// turns from off to on.
#include <QString>

namespace dravo {

class ShifterTestCounter {
public:
    // One gear label painted with its bit: an engagement of gear 1 or 2 is counted when the bit
    // turns on; other captions are ignored.
    void Paint(const QString& caption, bool bit);
    // "<gear 1 count>/<gear 2 count>", e.g. "12/11".
    QString Text() const;
    // Both counts back to 0. The last seen states stay, so a gear held through the reset is
    // not counted again.
    void Reset();

    int Gear1() const { return gear1_.count; }
    int Gear2() const { return gear2_.count; }

private:
    struct Gear {
        bool last = false;
        int count = 0;
        void Paint(bool bit);
    };
    Gear gear1_;
    Gear gear2_;
};

}  // namespace dravo
