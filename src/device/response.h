#pragma once
// The response envelope as the HID layer hands it over (report id split off): data type at
// dataOffset, request id at dataOffset + 1, payload from dataOffset + 2 to the end.
#include <cstdint>
#include <optional>
#include <span>

#include "device/protocol.h"

namespace dravo {

struct Response {
    uint8_t dataType = 0;
    uint8_t requestId = 0;
    std::span<const uint8_t> payload;
};

// Nothing when the bytes are too short to hold the data type and the request id.
inline std::optional<Response> ParseResponse(std::span<const uint8_t> data, int dataOffset) {
    if (dataOffset < 0 || data.size() < static_cast<size_t>(dataOffset) + 2) return std::nullopt;
    return Response{data[dataOffset], data[dataOffset + 1], data.subspan(static_cast<size_t>(dataOffset) + 2)};
}

inline bool IsShifterProduct(uint16_t productId) {
    for (uint16_t id : protocol::kShifterProductIds)
        if (id == productId) return true;
    return false;
}

}  // namespace dravo
