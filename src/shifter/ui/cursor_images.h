#pragma once
// Pictures drawn by code for the shifter grid: the lever knob that follows the lever while a
// shifter is selected, the crossed-out knob shown while none is, and the red ring badge behind
// the extra gear numbers.
#include <QPixmap>

namespace dravo {

inline constexpr int kCursorImageSize = 16;
inline constexpr int kRingBadgeSize = 36;

// A green lever knob with a white rim and a small highlight, 16 x 16, transparent around it.
QPixmap MakeOnlineCursor();
// A grey knob with a red slash across it, 16 x 16.
QPixmap MakeOfflineCursor();
// A red disc with a darker rim, `size` x `size`.
QPixmap MakeRingBadge(int size = kRingBadgeSize);

}  // namespace dravo
