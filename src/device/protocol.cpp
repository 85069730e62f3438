/*
 * Fills the command output report. Every command starts with a nine-byte frame: report id, length,
 * slot, code, data type, request id and object. A write also puts its payload after the eight-byte
 * header, followed by a check byte.
 */
#include "device/protocol.h"

#include <algorithm>

namespace dravo::protocol {

CommandBytes BuildCommand(uint8_t slot, uint8_t code, uint8_t dataType, uint8_t requestId, uint8_t object) {
    CommandBytes c;
    c.bytes[0] = kCommandReportId;
    c.bytes[1] = kCommandBaseLength;
    c.bytes[2] = slot;
    c.bytes[3] = code;
    c.bytes[4] = dataType;
    c.bytes[5] = requestId;
    c.bytes[6] = object;
    c.length = kCommandBaseLength;
    return c;
}

CommandBytes BuildWrite(uint8_t slot, uint8_t dataType, uint8_t object, std::span<const uint8_t> payload) {
    CommandBytes c = BuildCommand(slot, CmdWrite, dataType, RqNone, object);
    // The payload is cut to what fits in the 64-byte array after the base length, which is at most
    // 55 bytes. For example, a 4-byte payload gives n = 4, length 13, and the check byte at index
    // 12. An empty payload gets a check byte of 0.
    const size_t n = std::min<size_t>(payload.size(), c.bytes.size() - kCommandBaseLength);
    c.bytes[1] = static_cast<uint8_t>(n + kCommandBaseLength);
    c.bytes[7] = static_cast<uint8_t>(n);
    std::copy_n(payload.begin(), n, c.bytes.begin() + kCommandHeaderLength);
    c.bytes[kCommandHeaderLength + n] = n ? CheckByte(payload[0]) : 0;
    c.length = static_cast<uint8_t>(n + kCommandBaseLength);
    return c;
}

}  // namespace dravo::protocol
