#pragma once
// How long a test waits for what must happen before it fails: an upper bound, never a delay.

namespace dravo {

inline constexpr int kWaitMs = 10000;

}  // namespace dravo
