#pragma once
// Input report bytes as a device sends them: a record after optional leading bytes (a response's
// data type and request id), zero-padded to a 64-byte report without its report id.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace dravo::bench {

inline constexpr int kReportDataBytes = 63;

template <size_t N>
QByteArray Padded(const std::array<uint8_t, N>& bytes, std::initializer_list<uint8_t> head = {}) {
    QByteArray data;
    data.reserve(kReportDataBytes);
    for (uint8_t b : head) data.append(static_cast<char>(b));
    data.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    data.resize(kReportDataBytes, '\0');
    return data;
}

}  // namespace dravo::bench
