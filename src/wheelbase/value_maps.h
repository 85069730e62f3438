#pragma once
// List positions of the hardware settings and the device values they stand for, and the bit
// helpers used for the shifter's LED effect flags. Pure functions; -1 means "no valid index".
#include <array>
#include <cstdint>
#include <string_view>

namespace dravo {

inline constexpr int kNoIndex = -1;

inline constexpr std::array<std::string_view, 6> kPwmFreqTexts{
    "16.8 kHz", "8.4 kHz", "5.6 kHz", "4.2 kHz", "3.36 kHz", "2.8 kHz"};
inline constexpr std::array<int, 6> kPwmFreqValues{16800, 8400, 5600, 4200, 3360, 2800};

inline constexpr std::array<std::string_view, 7> kFfbFreqTexts{
    "1 kHz", "1.5 kHz", "2 kHz", "2.5 kHz", "3 kHz", "3.5 kHz", "4 kHz"};
inline constexpr std::array<int, 7> kFfbFreqValues{1000, 1500, 2000, 2500, 3000, 3500, 4000};

// The PWM period list shows these values as its entries.
inline constexpr std::array<int, 11> kPwmPeriodValues{9999, 4999, 2499, 1999, 1249, 999,
                                                      624,  499,  399,  249,  199};

inline constexpr std::array<std::string_view, 4> kPwmModeTexts{
    "None", "Signal +/-", "Signal & Dir", "Signal 0..50..100"};

// Index = controller byte - 1.
inline constexpr std::array<std::string_view, 5> kMotorControllerTexts{
    "PWM", "Internal DAC", "External DAC", "CAN", "CANopen"};

inline constexpr std::array<std::string_view, 2> kPidModeTexts{"Automatic", "Manual"};
inline constexpr std::array<std::string_view, 2> kControllerDirectionTexts{"Direct", "Reverse"};

namespace detail {
template <size_t N>
constexpr bool IndexIn(int index, const std::array<int, N>&) {
    return index >= 0 && static_cast<size_t>(index) < N;
}
template <size_t N>
constexpr int IndexOf(int value, const std::array<int, N>& values) {
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return kNoIndex;
}
}  // namespace detail

// Any other index gives 16800.
constexpr int IndexToPwmFreq(int index) {
    return detail::IndexIn(index, kPwmFreqValues) ? kPwmFreqValues[index] : 16800;
}
// Any frequency not in the list (16800 included) gives 0.
constexpr int PwmFreqToIndex(int freq) {
    const int i = detail::IndexOf(freq, kPwmFreqValues);
    return i == kNoIndex ? 0 : i;
}

// Any other index (kNoIndex included) gives 2500.
constexpr int IndexToFfbFreq(int index) {
    return detail::IndexIn(index, kFfbFreqValues) ? kFfbFreqValues[index] : 2500;
}
// A frequency not in the list gives kNoIndex.
constexpr int FfbFreqToIndex(int freq) { return detail::IndexOf(freq, kFfbFreqValues); }

// Any other index gives 0.
constexpr int IndexToPwmPeriod(int index) {
    return detail::IndexIn(index, kPwmPeriodValues) ? kPwmPeriodValues[index] : 0;
}
// A period not in the list gives kNoIndex.
constexpr int PwmPeriodToIndex(int period) { return detail::IndexOf(period, kPwmPeriodValues); }

// Indexes 0..3 give the same byte; any other index gives 0.
constexpr int IndexToPwmMode(int index) {
    return index >= 0 && index < static_cast<int>(kPwmModeTexts.size()) ? index : 0;
}

// Bit n of a 32-bit value, 0 = least significant; n is taken modulo 32 (its low five bits,
// so -1 is bit 31).
constexpr bool IsBitSet(uint32_t value, int n) {
    return ((value >> (static_cast<unsigned>(n) & 31u)) & 1u) != 0;
}
constexpr uint32_t SetBit(uint32_t value, int n) {
    return value | (uint32_t{1} << (static_cast<unsigned>(n) & 31u));
}
constexpr uint32_t ClearBit(uint32_t value, int n) {
    return value & ~(uint32_t{1} << (static_cast<unsigned>(n) & 31u));
}
// IsBitSet(value, 31 - n): n = 0 is the most significant bit.
constexpr bool IsBitSetFromTop(uint32_t value, int n) {
    return IsBitSet(value, static_cast<int>(31u - static_cast<unsigned>(n)));
}

}  // namespace dravo
