#pragma once
// Small pure helpers shared by every subsystem.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace dravo {

// True when value equals one of the entries; false for an empty table.
bool InArray(int value, std::span<const int> table);
bool InArray(int value, std::initializer_list<int> table);

// Creates or replaces the file and writes text unchanged: no line break, no byte-order mark.
// Throws std::runtime_error (an I/O error) when the file cannot be written.
void WriteTextFile(const std::string& path, const std::string& text);

// (value - inMin) * (outMax - outMin) as a signed 32-bit product, divided by (inMax - inMin)
// in floating point, plus outMin, truncated toward zero. inMax must differ from inMin.
int MapRange(int value, int inMin, int inMax, int outMin, int outMax);

// min when value <= min (wins when both hold), else max when value >= max, else value.
int Clamp(int value, int min, int max);

// Bit `bit` (0 = least significant) of a 32-bit set turned on or off; other bits unchanged.
constexpr uint32_t SetBit(uint32_t value, int bit) { return value | (uint32_t{1} << bit); }
constexpr uint32_t ClearBit(uint32_t value, int bit) { return value & ~(uint32_t{1} << bit); }
// Whether the bit `index` places below the most significant one is on (index 0 = bit 31).
constexpr bool IsBitSetFromTop(uint32_t value, int index) { return ((value >> (31 - index)) & 1u) != 0; }

// Looks up the system's 64-bit millisecond tick counter once; false when there is none.
bool LoadTickCount64();
// Milliseconds from the counter found by LoadTickCount64 (a monotonic clock).
uint64_t TickCount64();

}  // namespace dravo
