/*
 * Small standalone helpers: membership in an int table, writing a whole file, integer range
 * rescaling, clamping, a hex formatter and a monotonic millisecond tick.
 */
#include "common/functions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace dravo {

bool InArray(int value, std::span<const int> table) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

bool InArray(int value, std::initializer_list<int> table) {
    return InArray(value, std::span<const int>(table.begin(), table.size()));
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot create file \"" + path + "\"");
    // fwrite is skipped for empty text, so an empty string yields an empty file and no error.
    const size_t written = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), f);
    // fclose is checked because buffered bytes may fail to reach the file only when it is closed.
    const bool closed = std::fclose(f) == 0;
    if (written != text.size() || !closed) throw std::runtime_error("Cannot write file \"" + path + "\"");
}

int MapRange(int value, int inMin, int inMax, int outMin, int outMax) {
    // The product wraps like a 32-bit signed multiplication; do it in unsigned to stay defined.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(value - inMin) *
                                              static_cast<uint32_t>(outMax - outMin));
    // MapRange(50, 0, 100, 0, 255): product 12750, divided by 100 gives 127.5, plus 0 truncates to
    // 127; MapRange(-1, 0, 2, 0, 3): -3 / 2 = -1.5 gives -1.
    const double scaled = static_cast<double>(product) / static_cast<double>(inMax - inMin) + outMin;
    return static_cast<int>(scaled);  // truncation toward zero
}

int Clamp(int value, int min, int max) {
    // With min above max the first test wins: Clamp(5, 10, 0) gives 10.
    if (value <= min) return min;
    if (value >= max) return max;
    return value;
}

namespace {
bool g_tickCounterFound = false;
}

bool LoadTickCount64() {
    // std::chrono::steady_clock is the portable 64-bit monotonic counter.
    g_tickCounterFound = std::chrono::steady_clock::is_steady;
    return g_tickCounterFound;
}

uint64_t TickCount64() {
    using namespace std::chrono;
    // steady_clock's epoch is unspecified, so only differences between two values mean anything.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Hex4(0xAB) pads to "00ab" and upper-cases it to "00AB".
QString Hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace dravo
