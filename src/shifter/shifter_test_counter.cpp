// The gear 1 and 2 engagement counter of the hidden shifter test (see shifter_test_counter.h).
#include "shifter/shifter_test_counter.h"

namespace dravo {

void ShifterTestCounter::Gear::Paint(bool bit) {
    if (bit == last) return;
    last = bit;
    if (bit) ++count;
}

void ShifterTestCounter::Paint(const QString& caption, bool bit) {
    if (caption == QLatin1String("1")) gear1_.Paint(bit);
    else if (caption == QLatin1String("2")) gear2_.Paint(bit);
}

QString ShifterTestCounter::Text() const {
    return QString::number(gear1_.count) + QLatin1Char('/') + QString::number(gear2_.count);
}

void ShifterTestCounter::Reset() {
    gear1_.count = 0;
    gear2_.count = 0;
}

}  // namespace dravo
