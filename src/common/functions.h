#pragma once
// Small pure helpers shared by every subsystem.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include <QString>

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

// Looks up the system's 64-bit millisecond tick counter once; false when there is none.
bool LoadTickCount64();
// Milliseconds from the counter found by LoadTickCount64 (a monotonic clock).
uint64_t TickCount64();

// A 16-bit value as four hexadecimal digits, upper case ("04D8").
QString Hex4(quint16 v);

}  // namespace dravo
